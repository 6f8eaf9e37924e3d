// TTextFinder: one regular expression for every kind of search (plain text escaped), matched line
// by line.
#include "gui/editor/utextfinder.h"

#include <QTextBlock>
#include <QTextDocument>

bool TTextFinder::SetPattern(const QString &text, TFindOptions options) {
  FRegular = options.RegularExpression;
  // Plain text is escaped so that a.b finds those three characters, not "axb". With whole words,
  // the pattern is put in a non-capturing group: in cat|dog both look-arounds then apply to both
  // alternatives, and \1 in a replacement still means the user's own first group.
  QString pattern = FRegular ? text : QRegularExpression::escape(text);
  // Look-arounds instead of \b: a term that starts or ends with a non-word character still
  // needs a word boundary only where it has a word character.
  if (options.WholeWords)
    pattern = QStringLiteral("(?<!\\w)(?:") + pattern + QStringLiteral(")(?!\\w)");
  // Lets \w, \d and case-insensitive matching go by Unicode properties, so an accented letter
  // counts as part of a word.
  QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
  if (!options.MatchCase)
    flags |= QRegularExpression::CaseInsensitiveOption;
  FExpression = QRegularExpression(pattern, flags);
  FError.clear();
  FErrorOffset = -1;
  if (!FExpression.isValid()) {
    FError = FExpression.errorString();
    FErrorOffset = static_cast<int>(FExpression.patternErrorOffset());
  }
  // The typed text is tested, not the pattern, because whole words wraps even empty text in
  // look-arounds. Empty text leaves the finder invalid with no error message.
  FValid = !text.isEmpty() && FExpression.isValid();
  return FValid;
}

QRegularExpressionMatchIterator TTextFinder::Matches(const QString &line, int offset) const {
  return FExpression.globalMatch(line, offset);
}

// Searches the part of the starting line on the asked side of position, then goes line by line,
// jumping once to the other end of the document. The starting line is looked at a second time, in
// full, so that a match on its other side is found too.
QTextCursor TTextFinder::Find(const QTextDocument &document, int position, bool backward,
                              bool *wrapped) const {
  if (wrapped)
    *wrapped = false;
  if (!FValid)
    return {};
  const QTextBlock start = document.findBlock(position);
  auto select = [](const QTextBlock &block, const QRegularExpressionMatch &m) {
    QTextCursor cursor(block);
    // Match offsets count from the start of the line, cursor positions from the start of the
    // document. Both directions leave the cursor at the match's end, so a caller repeating a
    // backward search has to pass the selection's start or it gets the same match again.
    cursor.setPosition(block.position() + static_cast<int>(m.capturedStart()));
    cursor.setPosition(block.position() + static_cast<int>(m.capturedEnd()),
                       QTextCursor::KeepAnchor);
    return cursor;
  };
  // limit: forward, matches starting at or after it; backward, matches ending at or before it
  // (-1: the whole line).
  auto findIn = [&](const QTextBlock &block, int limit) -> QTextCursor {
    const QString line = block.text();
    // A forward search starts at the limit but still lets look-behinds see the text before it. A
    // backward search has to read from the start of the line, since matches come out left to
    // right.
    QRegularExpressionMatchIterator it = Matches(line, backward || limit < 0 ? 0 : limit);
    QRegularExpressionMatch last;
    while (it.hasNext()) {
      QRegularExpressionMatch m = it.next();
      if (m.capturedLength() == 0)
        continue;
      if (!backward)
        return select(block, m);
      // Matches do not overlap and their ends only grow, so the first one past the limit ends the
      // search. With matches ending at 3, 8 and 12 and a limit of 8, the second is kept.
      if (limit >= 0 && m.capturedEnd() > limit)
        break;
      last = m;
    }
    return backward && last.hasMatch() ? select(block, last) : QTextCursor();
  };
  QTextBlock block = start;
  QTextCursor found = findIn(block, position - block.position());
  bool round = false;
  while (found.isNull()) {
    block = backward ? block.previous() : block.next();
    if (!block.isValid()) {
      if (round)
        return {};
      round = true;
      block = backward ? document.lastBlock() : document.firstBlock();
    }
    found = findIn(block, -1);
    // Back at the starting line with nothing found, the whole document has been searched. Without
    // this test a missing term would loop for ever.
    if (block == start && found.isNull())
      return {};
    if (block == start)
      break;
  }
  if (wrapped)
    *wrapped = round;
  return found;
}

bool TTextFinder::IsMatch(const QTextCursor &cursor, QRegularExpressionMatch *match) const {
  if (!FValid || !cursor.hasSelection())
    return false;
  const QTextBlock block = cursor.document()->findBlock(cursor.selectionStart());
  const int offset = cursor.selectionStart() - block.position();
  // A selection over several lines fails the length comparison below, as a match stays inside one
  // line. The comparison is with the match the expression prefers at this offset: a|ab does not
  // accept a selected "ab".
  const int length = cursor.selectionEnd() - cursor.selectionStart();
  // Matched in the whole line, so that look-behinds see what comes before.
  QRegularExpressionMatch m =
      FExpression.match(block.text(), offset, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch() || m.capturedLength() != length || length == 0)
    return false;
  if (match)
    *match = m;
  return true;
}

QString TTextFinder::Replacement(const QRegularExpressionMatch &match, const QString &after) const {
  if (!FRegular)
    return after;
  QString text;
  // With (\d+)-(\d+) matched on 10-25, \2/\1 gives 25/10. One digit is read, so \12 is group 1
  // followed by a 2. A group that took no part gives empty text, and a backslash before anything
  // else, or at the very end, stays as typed.
  for (qsizetype i = 0; i < after.size(); ++i) {
    if (after[i] == u'\\' && i + 1 < after.size()) {
      const QChar next = after[i + 1];
      if (next.isDigit() && next.digitValue() <= 9) {
        text += match.captured(next.digitValue());
        ++i;
        continue;
      }
      if (next == u'\\') {
        text += next;
        ++i;
        continue;
      }
    }
    text += after[i];
  }
  return text;
}

int TTextFinder::CountIn(const QString &line) const {
  if (!FValid)
    return 0;
  // Empty matches are left out: a* counts one match in "baab".
  int count = 0;
  QRegularExpressionMatchIterator it = Matches(line);
  while (it.hasNext())
    if (it.next().capturedLength() > 0)
      ++count;
  return count;
}

int TTextFinder::ReplaceAll(QTextDocument &document, const QString &after) const {
  if (!FValid)
    return 0;
  int count = 0;
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  // A changed line is written back in one piece: far fewer edits than one per match.
  for (QTextBlock block = document.firstBlock(); block.isValid();) {
    const QString line = block.text();
    QString changed;
    // End of the last match taken over from line. In "aXbX" with X replaced by "--", it goes from
    // 0 to 2 to 4 while changed grows to "a--b--".
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = Matches(line);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      if (m.capturedLength() == 0)
        continue;
      changed += QStringView(line).mid(copied, m.capturedStart() - copied);
      changed += Replacement(m, after);
      copied = m.capturedEnd();
      ++count;
    }
    // A counted match has at least one character and so ends at 1 or later; 0 means that the line
    // had none and can stay untouched.
    if (copied == 0) {
      block = block.next();
      continue;
    }
    changed += QStringView(line).mid(copied);
    cursor.setPosition(block.position());
    // The block's length includes its separator, which has to stay outside the selection or the
    // next line would be joined to this one.
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    // Leaves the cursor behind the inserted text. The loop goes on after that point, so new text
    // is not searched again and replacing a with aa comes to an end.
    cursor.insertText(changed);
    // A replacement may hold a line break: go on after the last line it made.
    block = document.findBlock(cursor.position()).next();
  }
  cursor.endEditBlock();
  return count;
}
