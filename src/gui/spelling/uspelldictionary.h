#pragma once
// One language's word list as the spell checker asks it. THunspellDictionary is the real one;
// tests give small lists of their own.

#include <QString>
#include <QStringList>

class ISpellDictionary {
public:
  virtual ~ISpellDictionary() = default;
  virtual bool Accepts(const QString &word) = 0;
  // Better spellings, the likeliest first.
  virtual QStringList Suggest(const QString &word) = 0;
};
