/*
 * Reads and writes the chosen spelling languages as one settings string and announces each write
 * through a shared signal object.
 */
#include "gui/spelling/uspellsettings.h"

#include "core/settings/usettings.h"
#include "gui/mainwindow/mainform.h"

namespace {
const std::string Key = "spell.languages";
// Not a known code, so GetSpellLanguages finds nothing in it, whereas an empty value would fall
// back to the interface language.
const QString None = QStringLiteral("none");
} // namespace

QStringList SpellLanguageCodes() {
  return {QStringLiteral("en"), QStringLiteral("de")};
}

QStringList GetSpellLanguages() {
  QString value = QString::fromStdString(GetStoredValue(Key)).trimmed();
  if (value.isEmpty())
    value = QString::fromStdString(ResolveLanguage(GetLanguage()));
  const QStringList chosen = value.split(u',', Qt::SkipEmptyParts);
  QStringList languages;
  // Walking the known codes in the outer loop gives a fixed order without repeats: "de, en,de"
  // becomes en, de.
  for (const QString &code : SpellLanguageCodes())
    for (const QString &piece : chosen)
      if (piece.trimmed() == code && !languages.contains(code))
        languages.append(code);
  return languages;
}

void SetSpellLanguages(const QStringList &languages) {
  const QString value = languages.isEmpty() ? None : languages.join(u',');
  SetStoredValues({{Key, value.toStdString()}});
  emit SpellSettingsChanged().Changed();
}

TSpellSettingsSignal &SpellSettingsChanged() {
  static TSpellSettingsSignal signal;
  return signal;
}
