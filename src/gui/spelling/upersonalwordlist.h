#pragma once
// The words the user added to the dictionary: "personal-dictionary.txt" in the configuration
// folder, one word per line in UTF-8, readable by the user alone (0600). Nothing else of a note
// is ever written there.

#include <QSet>
#include <QString>

#include <string>

class TPersonalWordList {
public:
  // fileName empty: the file in the configuration folder.
  explicit TPersonalWordList(std::string fileName = std::string());

  static std::string DefaultFileName();
  const std::string &FileName() const { return FFileName; }

  // Reads the file; a missing or unreadable one gives an empty list.
  void Load();
  bool Contains(const QString &word) const { return FWords.contains(word); }
  // Adds the word and writes the whole file again. Raises EFileError when it cannot be written;
  // the word then counts for this run only.
  void Add(const QString &word);

private:
  std::string FFileName;
  QSet<QString> FWords;
};
