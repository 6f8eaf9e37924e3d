/*
 * Turns the misspelt words of one line into format ranges with a wavy underline, and marks the
 * format with a property of its own so that IsMisspelt can tell these ranges from other formats
 * later. AddUnderlines cuts the line with FindSpellWords and asks the checker through Known; it
 * only appends, so ranges already in the list stay.
 */
#include "gui/spelling/uspellunderliner.h"

#include "gui/spelling/uspellchecker.h"

namespace {
constexpr int MisspeltProperty = QTextFormat::UserProperty + 0x5e11;
} // namespace

TSpellUnderliner::TSpellUnderliner(TSpellChecker &checker) : FChecker(checker) {
  FFormat.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  FFormat.setProperty(MisspeltProperty, true);
  SetDarkGround(false);
}

QColor TSpellUnderliner::UnderlineColor(bool darkGround) {
  return darkGround ? QColor(0xff, 0x6b, 0x6b) : QColor(0xcc, 0x00, 0x00);
}

void TSpellUnderliner::SetDarkGround(bool dark) {
  // Ranges hold a copy of the format, so those appended before keep their old colour.
  FFormat.setUnderlineColor(UnderlineColor(dark));
}

bool TSpellUnderliner::IsMisspelt(const QTextCharFormat &format) {
  return format.boolProperty(MisspeltProperty);
}

// A word is also known with the full stop after it, as dictionaries list abbreviations ("usw.").
bool TSpellUnderliner::Known(const QString &line, TTextSpan word) {
  const QStringView view = QStringView(line).sliced(word.Start, word.Length);
  if (FChecker.IsCorrect(view))
    return true;
  return word.End() < line.size() && line[word.End()] == u'.' &&
         FChecker.IsCorrect(QStringView(line).sliced(word.Start, word.Length + 1));
}

void TSpellUnderliner::AddUnderlines(const QString &line, const QList<TTextSpan> &skipped,
                                     QList<QTextLayout::FormatRange> &ranges) {
  for (const TTextSpan &word : FindSpellWords(line, skipped)) {
    if (Known(line, word))
      continue;
    const QList<TTextSpan> parts = HyphenParts(QStringView(line).sliced(word.Start, word.Length));
    if (parts.size() < 2) {
      ranges.append({word.Start, word.Length, FFormat});
      continue;
    }
    for (const TTextSpan &part : parts) {
      // Part positions count from the word: in a word at 10, a part at 4 starts at 14 in the line.
      const TTextSpan inLine{word.Start + part.Start, part.Length};
      // A single letter, like the first part of "E-Mail", is left alone.
      if (part.Length >= 2 && !Known(line, inLine))
        ranges.append({inLine.Start, inLine.Length, FFormat});
    }
  }
}
