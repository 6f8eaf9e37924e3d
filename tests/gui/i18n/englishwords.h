#pragma once
// What gives English away in a German window: the words of the English catalogue that the German
// catalogue never uses (so "Markdown", "OK" or "Hushleaf" do not count).

#include "core/i18n/umessages.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>

// Words of four letters or more, lower case.
inline QStringList WordsOf(const QString &text) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
  QStringList words;
  for (auto it = word.globalMatch(text); it.hasNext();)
    words << it.next().captured().toLower();
  return words;
}

// The English-only words of the catalogue files beside the program.
inline QSet<QString> EnglishOnlyWords() {
  auto words = [](const char *fileName) {
    TMessageList list;
    ParsePropertiesFile(LangDir() + fileName, list);
    QSet<QString> result;
    for (std::size_t i = 0; i < list.Count(); ++i)
      for (const QString &w : WordsOf(QString::fromStdString(list.Entry(i).second)))
        result.insert(w);
    return result;
  };
  const QSet<QString> german = words("Messages_de.properties");
  QSet<QString> english = words("Messages.properties");
  english.subtract(german);
  return english;
}

// The English-only words in text, joined for a failure message; empty when there are none.
inline QString EnglishIn(const QString &text, const QSet<QString> &englishOnly) {
  QStringList found;
  for (const QString &w : WordsOf(text))
    if (englishOnly.contains(w))
      found << w;
  return found.join(u' ');
}
