/*
 * Keeps the user's own words as a set in memory and as a sorted text file. Load replaces the set
 * with the file's lines; Add changes the set first and then writes all of it out. Load must
 * therefore come before the first Add, or the words already in the file are dropped.
 */
#include "gui/spelling/upersonalwordlist.h"

#include "core/io/ufileio.h"
#include "core/settings/usettings.h"

#include <QStringList>

#include <algorithm>
#include <exception>

TPersonalWordList::TPersonalWordList(std::string fileName)
    : FFileName(fileName.empty() ? DefaultFileName() : std::move(fileName)) {}

std::string TPersonalWordList::DefaultFileName() {
  return GetConfigDir() + "/personal-dictionary.txt";
}

void TPersonalWordList::Load() {
  FWords.clear();
  std::string text;
  try {
    text = ReadWholeFile(FFileName);
  } catch (const std::exception &) {
    return; // no list yet, or one we cannot read: no personal words
  }
  const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (const QString &line : all.split(u'\n', Qt::SkipEmptyParts)) {
    const QString word = line.trimmed();
    if (!word.isEmpty())
      FWords.insert(word);
  }
}

void TPersonalWordList::Add(const QString &word) {
  const QString clean = word.trimmed();
  // A line feed inside would be read back as two words, since Load splits there.
  if (clean.isEmpty() || clean.contains(u'\n'))
    return;
  FWords.insert(clean);
  // A QSet has no fixed order; sorting gives the same file for the same words.
  QStringList sorted(FWords.begin(), FWords.end());
  std::sort(sorted.begin(), sorted.end());
  const QByteArray text = (sorted.join(u'\n') + u'\n').toUtf8();
  TReplaceOptions options;
  options.NewFileMode = 0600;
  options.KeepExistingMode = false; // a list someone opened up is made private again
  options.Operation = TFileOperation::Write;
  ReplaceFileAtomically(FFileName, std::string_view(text.constData(), text.size()), options);
}
