#pragma once
// The spell checking part of the settings window: a check box for each language. A language whose
// dictionary is not installed says so and cannot be ticked; a choice stored for it is kept.

#include <QWidget>

class QCheckBox;
class QLabel;

class TSpellLanguageChoice : public QWidget {
  Q_OBJECT
public:
  explicit TSpellLanguageChoice(QWidget *parent);

  // Ticks the stored languages.
  void Load();
  // Stores the ticked languages (and the stored ones that are not installed), when they differ
  // from what is in force: until the user picks, the interface language stays the default.
  void Store();

  QCheckBox *Box(const QString &language) const;

private:
  QLabel *FLabel;
  QList<QCheckBox *> FBoxes; // in the order of SpellLanguageCodes()
};
