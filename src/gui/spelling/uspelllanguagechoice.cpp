/*
 * Shows one check box per language code and moves the choice between the boxes and the spelling
 * settings. Box, Load and Store match box to code by index, so SpellLanguageCodes() must keep its
 * order and length while the widget lives. Load has to run before Store, or Store takes the
 * unticked boxes for the user's choice.
 */
#include "gui/spelling/uspelllanguagechoice.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/spelling/uhunspelldictionary.h"
#include "gui/spelling/uspellsettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const char *NameKey(const QString &language) {
  return language == u"de" ? "settings.language.german" : "settings.language.english";
}

} // namespace

TSpellLanguageChoice::TSpellLanguageChoice(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SpellLanguages"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  FLabel = new QLabel(TranslateQ("settings.spelling"), this);
  FLabel->setObjectName(QStringLiteral("LabelSpelling"));
  layout->addWidget(FLabel);
  for (const QString &language : SpellLanguageCodes()) {
    const QString name = TranslateQ(NameKey(language));
    const bool installed = THunspellDictionary::Installed(language);
    auto *box =
        new QCheckBox(installed ? name : TranslateFmtQ("settings.spelling.missing", name), this);
    box->setObjectName(QStringLiteral("CheckSpell_") + language);
    box->setAccessibleName(TranslateFmtQ("settings.spelling.name", name));
    box->setEnabled(installed);
    layout->addWidget(box);
    FBoxes.append(box);
  }
  if (!FBoxes.isEmpty())
    FLabel->setBuddy(FBoxes.first());
  setLayout(layout);
}

QCheckBox *TSpellLanguageChoice::Box(const QString &language) const {
  // An unknown code gives index -1, for which value() returns null.
  return FBoxes.value(SpellLanguageCodes().indexOf(language));
}

void TSpellLanguageChoice::Load() {
  const QStringList chosen = GetSpellLanguages();
  const QStringList codes = SpellLanguageCodes();
  // A disabled box is ticked too when its language is stored, so Store finds it and keeps that
  // choice.
  for (int i = 0; i < FBoxes.size(); ++i)
    FBoxes[i]->setChecked(chosen.contains(codes[i]));
}

void TSpellLanguageChoice::Store() {
  const QStringList codes = SpellLanguageCodes();
  QStringList chosen;
  for (int i = 0; i < FBoxes.size(); ++i)
    if (FBoxes[i]->isChecked())
      chosen.append(codes[i]);
  // Both lists are in code order, so a difference here is a different choice and not another
  // order.
  if (chosen != GetSpellLanguages())
    SetSpellLanguages(chosen);
}
