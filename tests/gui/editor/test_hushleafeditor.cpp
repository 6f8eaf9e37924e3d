/*
 * Checks the editor mostly by sending it real key presses and reading back its lines, change
 * markers and undo history. SetTextClearingMarkers begins nearly every case, since it replaces the
 * text and starts with no markers and no history. A long text is then still arriving from the
 * event loop when the call returns, and reading or typing completes it. The last tests cover the
 * choice of a fixed-pitch font and the size and colours of the gutter.
 */
#include "gui/editor/ufixedfont.h"
#include "gui/editor/uhushleafeditor.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

using TChange = THushleafEditor::TLineChange;

// Holds a new editor for each test. Within a test the table rows share it, so each row sets its
// own text first.
class EditorTest : public testing::Test {
protected:
  THushleafEditor FEditor;

  // Puts the caret at (line, column), both 0-based.
  void MoveTo(int line, int column) {
    // A cursor made from a block stands at the block's start, so adding the column gives the
    // position in the document. The column is not limited to the line: one that is too large ends
    // up in a later line.
    QTextCursor cursor(FEditor.document()->findBlockByNumber(line));
    cursor.setPosition(cursor.position() + column);
    FEditor.setTextCursor(cursor);
  }
  QString Line(int line) const { return FEditor.document()->findBlockByNumber(line).text(); }
  // One entry for each line, so comparing the result with a list also checks the number of lines.
  std::vector<TChange> Changes() const {
    std::vector<TChange> changes;
    for (int i = 0; i < FEditor.blockCount(); ++i)
      changes.push_back(FEditor.LineChange(i));
    return changes;
  }
};

TEST_F(EditorTest, TabInsertsSpaces) {
  // With "foo    bar  baz" above, words start at columns 0, 7 and 12. From column 3 Tab adds 4
  // blanks to reach 7, and from column 8 it adds 4 to reach 12. Under "a b" no word starts after
  // column 3, so 5 blanks lead to the tab stop at 8. Exactly on a stop, as after "abcdefgh", it
  // goes on to the next one at 16.
  const struct {
    QString Text; // the caret goes to the end of the last line
    QString ExpectedLastLine;
  } cases[] = {
      {QStringLiteral("ab"), QStringLiteral("ab      ")}, // next tab stop (8)
      {QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh        ")},
      // Smart tab: to the next word start of the nearest non-blank line above.
      {QStringLiteral("foo    bar  baz\n\n"), QStringLiteral("       ")},
      {QStringLiteral("foo    bar  baz\n\nfoo"), QStringLiteral("foo    ")},
      {QStringLiteral("foo    bar  baz\nfoo    b"), QStringLiteral("foo    b    ")},
      // Past the last word above: plain tab stop.
      {QStringLiteral("a b\nxyz"), QStringLiteral("xyz     ")},
  };
  for (const auto &c : cases) {
    // The final line break of a text opens no line of its own, so "...baz\n\n" ends in one empty
    // line, where the caret then stands.
    FEditor.SetTextClearingMarkers(c.Text);
    FEditor.moveCursor(QTextCursor::End);
    QTest::keyClick(&FEditor, Qt::Key_Tab);
    EXPECT_EQ(Line(FEditor.blockCount() - 1), c.ExpectedLastLine) << c.Text.toStdString();
    EXPECT_FALSE(FEditor.toPlainText().contains(u'\t'));
  }
}

TEST_F(EditorTest, EnterIndentsLikeTheLineAndTrimsTheLineItLeaves) {
  // Column is where Enter is pressed. "  ab  cd" is split at 6: the first line loses its trailing
  // blanks, and the second gets the indent of two before "cd".
  const struct {
    QString Text;
    int Column;
    QString FirstLine, SecondLine;
  } cases[] = {
      {QStringLiteral("    indented"), 12, QStringLiteral("    indented"), QStringLiteral("    x")},
      {QStringLiteral("\t- item   "), 10, QStringLiteral("\t- item"), QStringLiteral("\tx")},
      {QStringLiteral("  ab  cd"), 6, QStringLiteral("  ab"), QStringLiteral("  xcd")},
      // Caret inside the indentation: only the blanks before it carry over.
      {QStringLiteral("      deep"), 2, QString(), QStringLiteral("  x    deep")},
      {QStringLiteral("none"), 4, QStringLiteral("none"), QStringLiteral("x")},
  };
  for (const auto &c : cases) {
    FEditor.SetTextClearingMarkers(c.Text);
    MoveTo(0, c.Column);
    QTest::keyClick(&FEditor, Qt::Key_Return);
    // The typed "x" shows where Enter left the caret: behind the copied indent and before the text
    // that moved down.
    QTest::keyClicks(&FEditor, QStringLiteral("x"));
    EXPECT_EQ(Line(0), c.FirstLine) << c.Text.toStdString();
    EXPECT_EQ(Line(1), c.SecondLine) << c.Text.toStdString();
  }
  // The line break with its indent and trimming is one undo step.
  FEditor.SetTextClearingMarkers(QStringLiteral("  ab  "));
  // The caret stands behind the trailing blanks, which Enter trims. One undo must bring them back
  // together with the joined line.
  FEditor.moveCursor(QTextCursor::End);
  QTest::keyClick(&FEditor, Qt::Key_Return);
  FEditor.undo();
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("  ab  "));
}

TEST_F(EditorTest, TypingIsUndoneAsOneGroup) {
  FEditor.SetTextClearingMarkers(QStringLiteral("start"));
  FEditor.moveCursor(QTextCursor::End);
  // Eleven key presses, which a single undo takes back together.
  QTest::keyClicks(&FEditor, QStringLiteral(" more words"));
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("start more words"));
  FEditor.undo();
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("start"));
  // Loading a text starts a fresh history: nothing to undo into the previous entry.
  FEditor.SetTextClearingMarkers(QStringLiteral("other"));
  EXPECT_FALSE(FEditor.document()->isUndoAvailable());
}

TEST_F(EditorTest, ChangeMarkersFollowEditsAndSaves) {
  FEditor.SetTextClearingMarkers(QStringLiteral("one\ntwo\nthree"));
  EXPECT_EQ(Changes(), (std::vector<TChange>{TChange::None, TChange::None, TChange::None}));

  MoveTo(1, 3);
  QTest::keyClicks(&FEditor, QStringLiteral("!"));
  EXPECT_EQ(Changes(), (std::vector<TChange>{TChange::None, TChange::Modified, TChange::None}));

  // Saving turns modified lines into saved ones; lines that were never touched stay unmarked.
  FEditor.MarkSaved();
  EXPECT_EQ(Changes(), (std::vector<TChange>{TChange::None, TChange::Saved, TChange::None}));

  // Typing on after the save: that line is modified again; the new line is modified too.
  MoveTo(2, 5);
  QTest::keyClicks(&FEditor, QStringLiteral("?"));
  QTest::keyClick(&FEditor, Qt::Key_Return);
  QTest::keyClicks(&FEditor, QStringLiteral("four"));
  EXPECT_EQ(Changes(), (std::vector<TChange>{TChange::None, TChange::Saved, TChange::Modified,
                                             TChange::Modified}));
  MoveTo(1, 0);
  QTest::keyClicks(&FEditor, QStringLiteral("x"));
  // A saved line that is edited again goes back to modified.
  EXPECT_EQ(FEditor.LineChange(1), TChange::Modified);

  // Setting a text clears every marker.
  FEditor.SetTextClearingMarkers(QStringLiteral("a\nb"));
  EXPECT_EQ(Changes(), (std::vector<TChange>{TChange::None, TChange::None}));
}

TEST_F(EditorTest, ChangeMarkersIgnoreHighlightingAndCursorMoves) {
  // The caret ends up before "(", whose partner is in the same line, so the brackets get
  // highlighted. That changes the look and not the text, and must mark nothing.
  FEditor.SetTextClearingMarkers(QStringLiteral("(a)\n*b*"));
  FEditor.moveCursor(QTextCursor::End);
  MoveTo(0, 0); // bracket highlight kicks in
  EXPECT_EQ(Changes(), (std::vector<TChange>{TChange::None, TChange::None}));
}

TEST_F(EditorTest, SetsAndReadsTheTextAsLines) {
  // A line break ends a line and does not open another: "a" and "a\n" are both one line and read
  // back as "a\n". Only the empty text reads back without a line break. All three kinds of line
  // break come back as "\n".
  const struct {
    QString In;
    int Lines;
    QString Out;
  } cases[] = {
      {QString(), 1, QString()},
      {QStringLiteral("a"), 1, QStringLiteral("a\n")},
      {QStringLiteral("a\r\nb\rc\n"), 3, QStringLiteral("a\nb\nc\n")},
      {QStringLiteral("a\n\n"), 2, QStringLiteral("a\n\n")},
      {QStringLiteral("non\u00A0breaking"), 1, QStringLiteral("non\u00A0breaking\n")},
  };
  for (const auto &c : cases) {
    FEditor.SetTextClearingMarkers(c.In);
    EXPECT_EQ(FEditor.blockCount(), c.Lines) << c.In.toStdString();
    // LinesText must keep the no-break space, which Qt's toPlainText turns into an ordinary blank.
    EXPECT_EQ(FEditor.LinesText(), c.Out) << c.In.toStdString();
  }
  FEditor.SetTextClearingMarkers(QString());
  QTest::keyClicks(&FEditor, QStringLiteral("a"));
  QTest::keyClick(&FEditor, Qt::Key_Return);
  // Enter, unlike a final line break in a loaded text, does open a second line. It is empty and
  // gets its own line break when read.
  EXPECT_EQ(FEditor.LinesText(), QStringLiteral("a\n\n"));
}

// A long text arrives in parts from the event loop; in the end the editor holds exactly the text,
// as freshly set: no edit was heard, no line is marked, nothing to undo. Whoever reads it or types
// before the end gets all of it. The gutter has its final width from the first part on (a change
// of width would lay out again all that was appended).
TEST_F(EditorTest, LongTextArrivesInPartsAndEndsAsOneFreshText) {
  QString text;
  // Three times the size of a part, so that several parts are needed and the loading can be
  // watched from outside.
  for (int i = 0; text.size() < 3 * THushleafEditor::PartChars; ++i)
    text += QStringLiteral("line %1 with some words, \u00FC and \u6771\u4EAC\r\n").arg(i);
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  int completed = 0, edits = 0;
  QObject::connect(&FEditor, &THushleafEditor::TextComplete, [&] { ++completed; });
  QObject::connect(&FEditor, &QPlainTextEdit::textChanged, [&] { ++edits; });

  FEditor.SetTextClearingMarkers(text);
  ASSERT_TRUE(FEditor.Loading());
  // At most one part may be there when the call returns.
  EXPECT_LT(FEditor.toPlainText().size(), THushleafEditor::PartChars + 1);
  ASSERT_LT(FEditor.blockCount(), 1000) << "the first part must have fewer digits than the whole";
  // Line numbers have at most three digits now and at least four at the end, so an equal width
  // shows that the gutter was sized for the whole text in advance.
  const int gutterWidth = FEditor.GutterWidth();
  // The first part may have been heard as a change; from here on only the later parts count.
  edits = 0;
  while (FEditor.Loading()) {
    QCoreApplication::processEvents();
    EXPECT_EQ(FEditor.GutterWidth(), gutterWidth);
  }
  ASSERT_GE(FEditor.blockCount(), 1000);
  // TextComplete comes once for the whole text and not once for each part.
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(FEditor.LinesText(), lines);
  EXPECT_FALSE(FEditor.document()->isUndoAvailable());
  EXPECT_EQ(Changes(), std::vector<TChange>(FEditor.blockCount(), TChange::None));

  FEditor.SetTextClearingMarkers(text);
  EXPECT_EQ(FEditor.LinesText(), lines) << "read before the last part";
  // Reading the lines brought in the rest, so loading is over without any turn of the event loop.
  EXPECT_FALSE(FEditor.Loading());

  FEditor.SetTextClearingMarkers(text);
  MoveTo(0, 0);
  QTest::keyClicks(&FEditor, QStringLiteral("x"));
  EXPECT_FALSE(FEditor.Loading());
  EXPECT_EQ(FEditor.LinesText(), QStringLiteral("x") + lines);
  // Only the typed "x" is undone. The parts that arrived because of the typing must not be in the
  // history.
  FEditor.undo();
  EXPECT_EQ(FEditor.LinesText(), lines);

  FEditor.SetTextClearingMarkers(text);
  // A new text set during loading drops what was still to come of the old one.
  FEditor.SetTextClearingMarkers(QStringLiteral("short"));
  EXPECT_FALSE(FEditor.Loading());
  // Gives a left-over part of the long text the chance to arrive, which would show in the next
  // check.
  QCoreApplication::processEvents();
  EXPECT_EQ(FEditor.LinesText(), QStringLiteral("short\n"));
  EXPECT_LT(FEditor.GutterWidth(), gutterWidth);
  // Breaking off a load must leave undo switched on for the new text.
  EXPECT_TRUE(FEditor.document()->isUndoRedoEnabled());
}

TEST_F(EditorTest, DisabledEditorTakesNoInput) {
  FEditor.SetTextClearingMarkers(QString());
  FEditor.setEnabled(false);
  QTest::keyClicks(&FEditor, QStringLiteral("abc"));
  QTest::keyClick(&FEditor, Qt::Key_Return);
  QTest::keyClick(&FEditor, Qt::Key_Tab);
  EXPECT_TRUE(FEditor.toPlainText().isEmpty());
  FEditor.setEnabled(true);
  // The same keys now work, so it was the disabled state that held them back before.
  QTest::keyClicks(&FEditor, QStringLiteral("abc"));
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("abc"));
}

TEST_F(EditorTest, MatchingBracketsAreBoldAndKeepTheirColours) {
  const struct {
    QString Text;
    int Caret;
    // Positions in the order the editor lists them: first the bracket at the caret, then its
    // partner. In "f(a[b])" the round pair is at 1 and 6, so caret 1 gives {1, 6} and caret 7
    // gives {6, 1}.
    std::vector<int> Bold;
  } cases[] = {
      {QStringLiteral("f(a[b])"), 1, {1, 6}},   // before "("
      {QStringLiteral("f(a[b])"), 7, {6, 1}},   // after ")"
      {QStringLiteral("f(a[b])"), 3, {3, 5}},   // before "["
      {QStringLiteral("{\n  x\n}"), 0, {0, 6}}, // across lines
      {QStringLiteral("f(a[b]"), 1, {}},        // unmatched
      {QStringLiteral("plain"), 2, {}},
  };
  for (const auto &c : cases) {
    FEditor.SetTextClearingMarkers(c.Text);
    QTextCursor cursor(FEditor.document());
    cursor.setPosition(c.Caret);
    FEditor.setTextCursor(cursor);
    const auto selections = FEditor.extraSelections();
    std::vector<int> bold;
    for (const auto &s : selections) {
      EXPECT_EQ(s.format.fontWeight(), QFont::Bold);
      // A format without colours lets those of the highlighter show through.
      EXPECT_FALSE(s.format.hasProperty(QTextFormat::ForegroundBrush));
      EXPECT_FALSE(s.format.hasProperty(QTextFormat::BackgroundBrush));
      // Each selection covers just the bracket and not the text between the two.
      EXPECT_EQ(s.cursor.selectionEnd() - s.cursor.selectionStart(), 1);
      bold.push_back(s.cursor.selectionStart());
    }
    EXPECT_EQ(bold, c.Bold) << c.Text.toStdString() << " caret " << c.Caret;
  }
}

// What the user sees of a fixed-pitch font is columns that line up, whatever Qt's flag says.
TEST(EditorFont, ConsolasWhenListedElseAFontWhoseGlyphsHaveEqualAdvances) {
  const QFont systemFixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Consolas is taken because the list names it, whether or not it is installed here.
  EXPECT_EQ(ChooseFixedPitchFont({"Arial", "Consolas"}, systemFixed).family(), "Consolas");

  // A proportional font standing in for a desktop whose "monospace" is not: the choice falls back
  // to an installed family that really is monospaced.
  const QStringList families = QFontDatabase::families();
  // Takes the first installed family with unequal advances. If there is none, found stays false
  // and the fallback cannot be tried.
  QFont proportional;
  bool found = false;
  for (const QString &family : families) {
    proportional = QFont(family);
    if (!HasEqualAdvances(proportional)) {
      found = true;
      break;
    }
  }
  if (found) {
    const QFont chosen = ChooseFixedPitchFont(families, proportional);
    EXPECT_TRUE(HasEqualAdvances(chosen)) << chosen.family().toStdString();
  }

  THushleafEditor editor;
  EXPECT_EQ(editor.font().pixelSize(), 13);
  EXPECT_TRUE(HasEqualAdvances(editor.font())) << editor.font().family().toStdString();
  // Skipped only at the end, so the checks of the editor's own font have run in either case.
  if (!found)
    GTEST_SKIP() << "every installed font is monospaced: the fallback was not exercised";
}

TEST(EditorGutter, NumbersHaveAtLeastTwoDigits) {
  THushleafEditor editor;
  editor.SetTextClearingMarkers(QStringLiteral("1"));
  // The width for one line is the measure: 98 lines need two digits and must not widen it, while
  // 101 lines need three and must.
  const int narrow = editor.LineNumberWidth();
  editor.SetTextClearingMarkers(QString(98, u'\n'));
  EXPECT_EQ(editor.blockCount(), 98);
  EXPECT_EQ(editor.LineNumberWidth(), narrow);
  editor.SetTextClearingMarkers(QString(101, u'\n'));
  EXPECT_GT(editor.LineNumberWidth(), narrow);
  EXPECT_EQ(editor.GutterWidth(), 24 + editor.LineNumberWidth() + 4 + 2);
  // The text area starts exactly where the gutter ends, so the two do not overlap.
  EXPECT_EQ(editor.viewport()->geometry().left() - editor.contentsRect().left(),
            editor.GutterWidth());
}

TEST(EditorGutter, PaintsTheMarkerColours) {
  THushleafEditor editor;
  editor.resize(300, 200);
  editor.SetTextClearingMarkers(QStringLiteral("one\ntwo"));
  QTextCursor cursor(editor.document()->findBlockByNumber(1));
  editor.setTextCursor(cursor);
  // Marks the second line as modified, which gives the gutter something to paint there.
  QTest::keyClicks(&editor, QStringLiteral("x"));
  editor.show();
  // One pixel past the line numbers, inside the strip that shows the markers.
  const int markerX = editor.contentsRect().left() + 24 + editor.LineNumberWidth() + 1;
  const QRect second = editor.cursorRect();
  // Grabs the editor anew on each call, so the second check sees what MarkSaved changed.
  auto markerAt = [&](int y) { return editor.grab().toImage().pixelColor(markerX, y); };
  // cursorRect counts from the top of the viewport, while the grabbed image starts at the top of
  // the widget, so the offset of the contents is added. The middle of the caret lies well inside
  // the second line.
  const int y = editor.contentsRect().top() + second.center().y();
  EXPECT_EQ(markerAt(y), QColor(252, 233, 0));
  editor.MarkSaved();
  EXPECT_EQ(markerAt(y), THushleafEditor::SavedLineColor);
}

} // namespace
