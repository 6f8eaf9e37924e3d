#pragma once
// Accessible names and descriptions from the catalogue, for controls that no label names.

#include "gui/i18n/umessagesqt.h"

#include <QWidget>

// descriptionKey may be null: the control then has a name only.
inline void SetAccessibleTexts(QWidget *widget, const char *nameKey, const char *descriptionKey) {
  widget->setAccessibleName(TranslateQ(nameKey));
  if (descriptionKey)
    widget->setAccessibleDescription(TranslateQ(descriptionKey));
}
