/*
 * Answers spelling questions from the personal list and the dictionaries, and keeps the answers in
 * a hash keyed by the word as it was typed. What is asked is the word's SpellForm, so keys that
 * differ only in their apostrophes get the same verdict. AddToDictionary and Forget empty the
 * hash.
 */
#include "gui/spelling/uspellchecker.h"

#include "gui/spelling/uspellwords.h"

#include <algorithm>

namespace {
// Beyond this many remembered words, the oldest answers are not worth their memory.
constexpr qsizetype MaxAnswers = 200000;
} // namespace

TSpellChecker::TSpellChecker(std::vector<std::shared_ptr<ISpellDictionary>> dictionaries,
                             std::unique_ptr<TPersonalWordList> personal, QObject *parent)
    : QObject(parent), FDictionaries(std::move(dictionaries)), FPersonal(std::move(personal)) {}

TSpellChecker::~TSpellChecker() = default;

bool TSpellChecker::IsCorrect(QStringView word) {
  // A view of the caller's characters as the key: no copy for a word already answered.
  const QString key = QString::fromRawData(word.data(), word.size());
  if (const auto it = FAnswers.constFind(key); it != FAnswers.cend())
    return *it;
  const QString form = SpellForm(word);
  bool correct = FPersonal->Contains(form);
  for (const auto &dictionary : FDictionaries)
    correct = correct || dictionary->Accepts(form);
  if (FAnswers.size() >= MaxAnswers)
    FAnswers.clear();
  // toString makes a copy that owns its characters; key only points into the caller's buffer,
  // which may be gone at the next lookup.
  FAnswers.insert(word.toString(), correct);
  return correct;
}

QStringList TSpellChecker::Suggestions(const QString &word) {
  const QString form = SpellForm(word);
  std::vector<QStringList> lists;
  for (const auto &dictionary : FDictionaries)
    lists.push_back(dictionary->Suggest(form));
  QStringList result;
  // Takes rank 0 of each list, then rank 1 and so on: [a, b] and [a, c] give a, b, c.
  for (qsizetype rank = 0; result.size() < MaxSuggestions; ++rank) {
    bool any = false;
    for (const QStringList &list : lists) {
      if (rank >= list.size())
        continue;
      any = true;
      if (!result.contains(list[rank]) && result.size() < MaxSuggestions)
        result.append(list[rank]);
    }
    if (!any)
      break;
  }
  return result;
}

void TSpellChecker::AddToDictionary(const QString &word) {
  const QString form = SpellForm(word);
  FAnswers.clear();
  // Its destructor sends Changed on the way out even when Add throws, because the word is in the
  // set by then.
  struct TTellEditors {
    TSpellChecker *Checker;
    ~TTellEditors() { emit Checker->Changed(); }
  } tell{this};
  FPersonal->Add(form);
}

void TSpellChecker::Forget() {
  FAnswers.clear();
  FAnswers.squeeze();
}
