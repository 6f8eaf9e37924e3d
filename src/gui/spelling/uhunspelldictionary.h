#pragma once
// A Hunspell dictionary of the system ("en" is en_US, "de" is de_DE), as the packages
// hunspell-en-us and hunspell-de-de install it.

#include "gui/spelling/uspelldictionary.h"

#include <memory>

class Hunspell;

class THunspellDictionary : public ISpellDictionary {
public:
  ~THunspellDictionary() override;

  // The dictionary of a language code, or null when it is not installed (or not readable).
  static std::unique_ptr<THunspellDictionary> Open(const QString &language);
  static bool Installed(const QString &language);
  // Where dictionaries are looked for, in order; tests point it elsewhere. Empty: the system's.
  static void SetFolders(const QStringList &folders);

  bool Accepts(const QString &word) override;
  QStringList Suggest(const QString &word) override;

private:
  THunspellDictionary() = default;
  // The files of a language without their ending (".aff", ".dic"), or "" when missing.
  static QString FileBase(const QString &language);
  QByteArray Encode(const QString &word, bool &ok) const;
  QString Decode(const std::string &bytes) const;

  std::unique_ptr<Hunspell> FHunspell;
  bool FLatin1 = false; // the dictionary's files are in ISO 8859-1, not UTF-8
};
