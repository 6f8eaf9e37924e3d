#pragma once
// Underlines the misspelt words of a line for the highlighter bridge, which hands over each line it
// colours with the pieces its highlighter calls code or links. The underline is a format range on
// top of the highlighter's, so the two never fight over a line.

#include "gui/spelling/uspellwords.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextLayout>

class TSpellChecker;

class TSpellUnderliner {
public:
  explicit TSpellUnderliner(TSpellChecker &checker);

  // Red wavy lines, in a tint that reads on the ground (dark or light).
  static QColor UnderlineColor(bool darkGround);
  void SetDarkGround(bool dark);

  // Appends a range for each misspelt word of line (a hyphenated word: for each misspelt part,
  // unless the whole is known).
  void AddUnderlines(const QString &line, const QList<TTextSpan> &skipped,
                     QList<QTextLayout::FormatRange> &ranges);
  // Whether a format is one of these underlines.
  static bool IsMisspelt(const QTextCharFormat &format);

  TSpellChecker &Checker() const { return FChecker; }

private:
  bool Known(const QString &line, TTextSpan word);

  TSpellChecker &FChecker;
  QTextCharFormat FFormat;
};
