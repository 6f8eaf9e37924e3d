#pragma once
// Which parts of a line of Markdown spell checking looks at. The highlighter says which pieces are
// code or links (skipped); the rest is cut into words here.

#include <QList>
#include <QString>
#include <QStringView>

// A piece of one line, in UTF-16 units.
struct TTextSpan {
  int Start = 0;
  int Length = 0;
  int End() const { return Start + Length; }
  friend bool operator==(const TTextSpan &, const TTextSpan &) = default;
};

// The words of line to check, left to right, outside the skipped pieces. A word is a run of
// letters, with an apostrophe or a hyphen between two letters kept inside ("don't", "E-Mail").
// Left out: runs with digits or an inner underscore (numbers, names in code), single letters,
// anything in a piece that looks like an address ("://", "@", "www.", a leading "/"), and the
// target of a [[link]] (the shown text after "|" is checked).
QList<TTextSpan> FindSpellWords(QStringView line, const QList<TTextSpan> &skipped);

// The parts of a hyphenated word between its hyphens.
QList<TTextSpan> HyphenParts(QStringView word);

// The form a dictionary is asked about: typographic apostrophes as "'".
QString SpellForm(QStringView word);
