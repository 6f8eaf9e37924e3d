#pragma once
// TTextFinder: what the find bar looks for in a text document, and the finding and replacing
// itself. A match never spans a line break and is never empty: a pattern that matches nothing but
// empty text finds nothing.

#include <QRegularExpression>
#include <QString>
#include <QTextCursor>

class QTextDocument;

struct TFindOptions {
  bool MatchCase = false;
  bool WholeWords = false;
  bool RegularExpression = false;
};

class TTextFinder {
public:
  // False when the pattern is not a valid regular expression (ErrorText() says why) or empty.
  bool SetPattern(const QString &text, TFindOptions options);
  bool Valid() const { return FValid; }
  // The regular expression's own complaint with its offset; empty when the pattern is valid.
  QString ErrorText() const { return FError; }
  int ErrorOffset() const { return FErrorOffset; }

  // The next match starting at or after position (backward: the last one ending before it),
  // going round the document's end once. A null cursor when there is none; wrapped tells
  // whether the search went round.
  QTextCursor Find(const QTextDocument &document, int position, bool backward,
                   bool *wrapped = nullptr) const;
  // Whether the cursor's selection is exactly one match; match receives it.
  bool IsMatch(const QTextCursor &cursor, QRegularExpressionMatch *match = nullptr) const;
  // The text that replaces match: after as typed, or with a regular expression \0..\9 standing
  // for the captured groups and \\ for a backslash.
  QString Replacement(const QRegularExpressionMatch &match, const QString &after) const;
  // Matches in one line.
  int CountIn(const QString &line) const;
  // Replaces every match in the document as one undo step; the number replaced.
  int ReplaceAll(QTextDocument &document, const QString &after) const;

private:
  // Non-empty matches in line, starting from offset.
  QRegularExpressionMatchIterator Matches(const QString &line, int offset = 0) const;

  QRegularExpression FExpression;
  bool FValid = false;
  bool FRegular = false;
  QString FError;
  int FErrorOffset = -1;
};
