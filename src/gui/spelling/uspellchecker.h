#pragma once
// TSpellChecker: whether a word is spelt right in any of the chosen languages or is one of the
// user's own words, and how else it might be spelt. Answers are remembered, so a word typed again
// (or a line coloured again) costs a lookup; Forget() drops them when the text they came from goes.

#include "gui/spelling/upersonalwordlist.h"
#include "gui/spelling/uspelldictionary.h"

#include <QHash>
#include <QObject>

#include <memory>
#include <vector>

class TSpellChecker : public QObject {
  Q_OBJECT
public:
  TSpellChecker(std::vector<std::shared_ptr<ISpellDictionary>> dictionaries,
                std::unique_ptr<TPersonalWordList> personal, QObject *parent = nullptr);
  ~TSpellChecker() override;

  static constexpr int MaxSuggestions = 8;

  bool IsCorrect(QStringView word);
  // Suggestions of every language, without repeats, the first of each language first.
  QStringList Suggestions(const QString &word);
  // Puts the word on the personal list (saved at once; raises EFileError when that fails, the word
  // then counts for this run) and tells the editors.
  void AddToDictionary(const QString &word);
  // Drops the remembered answers (they name words of a text).
  void Forget();

  TPersonalWordList &PersonalWords() { return *FPersonal; }

signals:
  // The answer for some word changed: underlines must be looked at again.
  void Changed();

private:
  std::vector<std::shared_ptr<ISpellDictionary>> FDictionaries;
  std::unique_ptr<TPersonalWordList> FPersonal;
  QHash<QString, bool> FAnswers;
};
