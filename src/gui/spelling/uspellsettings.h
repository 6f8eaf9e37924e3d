#pragma once
// The languages spell checking uses, under the settings key "spell.languages": language codes
// joined by "," ("en", "de", "en,de"), or "none" for no spell checking. Without the key (or with
// an empty value) the interface language is checked.

#include <QObject>
#include <QStringList>

// The codes spell checking knows, in the order the settings window shows them.
QStringList SpellLanguageCodes();
// The chosen languages (known codes only, in the order above).
QStringList GetSpellLanguages();
// Stores the choice and tells everyone who listens (SpellSettingsChanged()).
void SetSpellLanguages(const QStringList &languages);

// Says when the choice changed, so open editors follow it at once.
class TSpellSettingsSignal : public QObject {
  Q_OBJECT
signals:
  void Changed();
};
TSpellSettingsSignal &SpellSettingsChanged();
