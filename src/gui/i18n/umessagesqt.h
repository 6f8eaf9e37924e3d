#pragma once
// Catalogue lookups for the windows, returning QString.

#include "core/i18n/umessages.h"

#include <QString>
#include <QStringList>

inline QString TranslateQ(const char *key) {
  return QString::fromStdString(Translate(key));
}

inline QString TranslateFmtQ(const char *key, const QString &value) {
  return QString::fromStdString(TranslateFmt(key, {value.toStdString()}));
}
