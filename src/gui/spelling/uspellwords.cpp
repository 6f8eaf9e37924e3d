#include "gui/spelling/uspellwords.h"

#include <vector>

namespace {

constexpr int MaxWordLength = 64; // longer runs are data, not words

bool IsApostrophe(QChar c) {
  return c == u'\'' || c == u'\u2019';
}
bool IsHyphen(QChar c) {
  return c == u'-' || c == u'\u2010';
}
bool IsWordLetter(QChar c) {
  return c.isLetter() || c.isMark();
}
bool IsWordPart(QChar c) {
  return IsWordLetter(c) || c.isDigit() || c == u'_';
}

// Marks the target of every [[link]] in line: from "[[" up to "|" or "]]".
void MarkLinkTargets(QStringView line, std::vector<bool> &skip) {
  const qsizetype length = line.size();
  for (qsizetype at = line.indexOf(u"[["); at >= 0; at = line.indexOf(u"[[", at)) {
    const qsizetype close = line.indexOf(u"]]", at + 2);
    if (close < 0)
      return;
    const qsizetype bar = line.left(close).indexOf(u'|', at + 2);
    const qsizetype targetEnd = bar >= 0 ? bar : close;
    for (qsizetype i = at; i < targetEnd && i < length; ++i)
      skip[i] = true;
    at = close + 2;
  }
}

// Whether a piece of text between blanks is an address or a path rather than words.
bool LooksLikeAddress(QStringView piece) {
  return piece.contains(u"://") || piece.contains(u'@') ||
         piece.startsWith(u"www.", Qt::CaseInsensitive) || piece.startsWith(u'/') ||
         piece.startsWith(u"~/");
}

// Cuts one piece (no blanks, nothing skipped) into words, appending them with offset added.
void AddWords(QStringView piece, int offset, QList<TTextSpan> &words) {
  const qsizetype length = piece.size();
  qsizetype i = 0;
  while (i < length) {
    if (!IsWordPart(piece[i])) {
      ++i;
      continue;
    }
    // A run of letters, digits and underscores, joined by apostrophes and hyphens between letters.
    qsizetype end = i;
    for (;;) {
      while (end < length && IsWordPart(piece[end]))
        ++end;
      if (end + 1 < length && (IsApostrophe(piece[end]) || IsHyphen(piece[end])) &&
          IsWordLetter(piece[end - 1]) && IsWordLetter(piece[end + 1])) {
        ++end;
        continue;
      }
      break;
    }
    // Underscores around a word are emphasis; inside one they make a name.
    qsizetype start = i;
    qsizetype stop = end;
    while (start < stop && piece[start] == u'_')
      ++start;
    while (stop > start && piece[stop - 1] == u'_')
      --stop;
    int letters = 0;
    bool plain = true;
    for (qsizetype k = start; k < stop && plain; ++k) {
      plain = !piece[k].isDigit() && piece[k] != u'_';
      letters += IsWordLetter(piece[k]) ? 1 : 0;
    }
    if (plain && letters >= 2 && stop - start <= MaxWordLength)
      words.append({offset + static_cast<int>(start), static_cast<int>(stop - start)});
    i = end;
  }
}

} // namespace

QList<TTextSpan> FindSpellWords(QStringView line, const QList<TTextSpan> &skipped) {
  const qsizetype length = line.size();
  std::vector<bool> skip(static_cast<std::size_t>(length), false);
  for (const TTextSpan &span : skipped)
    for (qsizetype i = std::max(0, span.Start); i < span.End() && i < length; ++i)
      skip[i] = true;
  MarkLinkTargets(line, skip);

  QList<TTextSpan> words;
  qsizetype i = 0;
  while (i < length) {
    if (skip[i] || line[i].isSpace()) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < length && !skip[end] && !line[end].isSpace())
      ++end;
    const QStringView piece = line.sliced(i, end - i);
    if (!LooksLikeAddress(piece))
      AddWords(piece, static_cast<int>(i), words);
    i = end;
  }
  return words;
}

QList<TTextSpan> HyphenParts(QStringView word) {
  QList<TTextSpan> parts;
  int start = 0;
  for (int i = 0; i <= word.size(); ++i) {
    if (i == word.size() || IsHyphen(word[i])) {
      if (i > start)
        parts.append({start, i - start});
      start = i + 1;
    }
  }
  return parts;
}

QString SpellForm(QStringView word) {
  QString form = word.toString();
  form.replace(u'\u2019', u'\'');
  return form;
}
