#pragma once
// Catalogue lookups for the windows, returning QString.

#include "core/i18n/umessages.h"

#include <QString>
#include <QStringList>

inline QString TranslateQ(const char *key) {
  return QString::fromStdString(Translate(key));
}

inline QString TranslateFmtQ(const char *key, const QString &value) {
  return QString::fromStdString(TranslateFmt(key, {value.toStdString()}));
}

// A counted text with its count as {0}, in the form the interface language gives that count.
inline QString TranslatePluralQ(const char *key, long long count) {
  return QString::fromStdString(TranslatePlural(key, count, {std::to_string(count)}));
}

// A caption as plain text (for hints and screen readers): without its accelerator marker ("&"
// before a letter; "&&" stands for "&") and without a trailing ellipsis.
inline QString WithoutAccelerator(const QString &caption) {
  QString text;
  text.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size())
      ++i;
    text += caption[i];
  }
  if (text.endsWith(QStringLiteral("...")))
    text.chop(3);
  return text;
}
