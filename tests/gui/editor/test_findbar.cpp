/*
 * Tests searching from the inside out: first TTextFinder on bare documents, then TFindBar on an
 * editor, then the bar's keys and focus in a real window. A finder gets its pattern from
 * SetPattern, and Find and ReplaceAll work with that. In the bar, setting the term selects a match
 * at once, while the count of all matches runs later from the event loop. Tests that need the
 * count therefore wait for it or call FinishCounting.
 */
#include "gui/editor/ufindbar.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/editor/utextfinder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Positions are offsets in the document, where a line break counts as one character. In "one\ntwo
// one" the second "one" therefore starts at 8.
TEST(TextFinder, FindsByTheOptionsAndGoesRoundTheEnd) {
  const struct {
    const char *Name;
    QString Text;
    QString Term;
    // The three flags are, in order, match case, whole words and regular expression; {} leaves
    // them all off.
    TFindOptions Options;
    // A forward match must start at or after this position. A backward one must end at or before
    // it: from 2 in "one two one" the first "one" covers 0 to 3 and does not count, so the search
    // wraps to 8.
    int From;
    bool Backward;
    int ExpectedStart; // -1: no match
    QString ExpectedText;
    bool ExpectedWrapped;
  } cases[] = {
      {"ignores case by default", "x Apple apple", "apple", {}, 0, false, 2, "Apple", false},
      {"match case", "x Apple apple", "apple", {true, false, false}, 0, false, 8, "apple", false},
      {"whole words skip a part of a word",
       "concat cat",
       "cat",
       {false, true, false},
       0,
       false,
       7,
       "cat",
       false},
      {"whole words know umlauts", "Ölig Öl", "öl", {false, true, false}, 0, false, 5, "Öl", false},
      {"whole words with a non-word edge",
       "a++ c++ c++d",
       "c++",
       {false, true, false},
       0,
       false,
       4,
       "c++",
       false},
      {"plain text is not a pattern", "a.c abc", "a.c", {}, 1, false, 0, "a.c", true},
      {"regular expression", "id 42 and 7", "\\d+", {false, false, true}, 0, false, 3, "42", false},
      {"next line", "one\ntwo one", "one", {}, 1, false, 8, "one", false},
      {"wraps forward", "one two one", "one", {}, 9, false, 0, "one", true},
      {"previous", "one two one", "one", {}, 8, true, 0, "one", false},
      {"wraps backward", "one two one", "one", {}, 2, true, 8, "one", true},
      {"the only match from inside itself", "xx needle", "needle", {}, 5, false, 3, "needle", true},
      {"no match", "one two", "three", {}, 0, false, -1, "", false},
      {"empty matches are no matches", "abc", "x*", {false, false, true}, 0, false, -1, "", false},
      {"a match never spans lines", "a\nb", "a\\sb", {false, false, true}, 0, false, -1, "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QTextDocument document(c.Text);
    TTextFinder finder;
    ASSERT_TRUE(finder.SetPattern(c.Term, c.Options));
    // Starting with the opposite of the expected value shows that Find really sets the flag, also
    // when it did not wrap.
    bool wrapped = !c.ExpectedWrapped;
    const QTextCursor found = finder.Find(document, c.From, c.Backward, &wrapped);
    // Without a match there is only a null cursor to check; the row's text and wrap flag are not
    // compared.
    if (c.ExpectedStart < 0) {
      EXPECT_TRUE(found.isNull());
      continue;
    }
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.selectionStart(), c.ExpectedStart);
    EXPECT_EQ(found.selectedText(), c.ExpectedText);
    EXPECT_EQ(wrapped, c.ExpectedWrapped);
  }
}

TEST(TextFinder, InvalidPatternIsReportedNotSearched) {
  QTextDocument document(QStringLiteral("a(b"));
  TTextFinder finder;
  EXPECT_FALSE(finder.SetPattern(QStringLiteral("a(b"), {false, false, true}));
  EXPECT_FALSE(finder.ErrorText().isEmpty());
  // The group is still open when the pattern ends, so the error is placed after its three
  // characters.
  EXPECT_EQ(finder.ErrorOffset(), 3);
  // The document holds exactly the text "a(b", so a finder that fell back to a plain search would
  // find it here.
  EXPECT_TRUE(finder.Find(document, 0, false).isNull());
  EXPECT_EQ(finder.ReplaceAll(document, QStringLiteral("x")), 0);
  EXPECT_EQ(document.toPlainText(), QStringLiteral("a(b"));
  // The same text as plain text is fine.
  EXPECT_TRUE(finder.SetPattern(QStringLiteral("a(b"), {}));
  // A pattern that is accepted clears the error of the one before.
  EXPECT_TRUE(finder.ErrorText().isEmpty());
  EXPECT_FALSE(finder.Find(document, 0, false).isNull());
}

TEST(TextFinder, ReplaceAllFillsInGroupsOnlyForRegularExpressions) {
  const struct {
    QString Term;
    TFindOptions Options;
    QString After;
    QString Expected;
    int Count;
  } cases[] = {
      {"(\\w+)@(\\w+)",
       {false, false, true},
       "\\2 at \\1 (\\0) \\\\",
       "b at a (a@b) \\ + d at c (c@d) \\\nx",
       2},
      {"(\\w+)@(\\w+)", {}, "\\1", "a@b + c@d\nx", 0},
      {"@", {}, "\\1", "a\\1b + c\\1d\nx", 2},
      {"+ ", {}, "\n", "a@b \nc@d\nx", 1},
  };
  // The document is built anew for each row, so no replacement sees the result of an earlier one.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Term.toStdString() + " -> " + c.After.toStdString());
    QTextDocument document(QStringLiteral("a@b + c@d\nx"));
    TTextFinder finder;
    ASSERT_TRUE(finder.SetPattern(c.Term, c.Options));
    EXPECT_EQ(finder.ReplaceAll(document, c.After), c.Count);
    EXPECT_EQ(document.toPlainText(), c.Expected);
  }
}

// Gives each test an editor with one find bar, and reaches the bar's fields by their object names.
class FindBarTest : public testing::Test {
protected:
  // Must stay above FBar: members are initialised in the order of declaration, and FBar is looked
  // up in this editor.
  THushleafEditor FEditor;
  TFindBar *FBar = FEditor.findChild<TFindBar *>();

  void SetUp() override {
    // A bar the editor already has is used as it is. One made here has the editor as its parent
    // and is deleted with it, so the fixture frees nothing.
    if (!FBar)
      FBar = new TFindBar(&FEditor);
  }
  QLineEdit *Term() const { return FBar->findChild<QLineEdit *>("FFindTerm"); }
  QLineEdit *Replacement() const { return FBar->findChild<QLineEdit *>("FReplaceTerm"); }
  QString Status() const { return FBar->findChild<QLabel *>("FFindStatus")->text(); }
  // Finds a box by its accessible name, compared exactly; nullptr when no box has that name.
  QCheckBox *Option(const char *accessibleKeyText) const {
    for (QCheckBox *box : FBar->findChildren<QCheckBox *>())
      if (box->accessibleName() == QString::fromUtf8(accessibleKeyText))
        return box;
    return nullptr;
  }
};

TEST_F(FindBarTest, CountsFromTheEventLoopAndFollowsEdits) {
  QString text;
  // Each line holds "needle" and "Needle". Case is ignored by default, so 20000 lines give 40000
  // matches.
  for (int i = 0; i < 20000; ++i)
    text += QStringLiteral("line %1 with a needle and a Needle\n").arg(i);
  FEditor.setPlainText(text);
  FBar->OpenFind();
  Term()->setText(QStringLiteral("needle"));
  // Typing the term never waits for the count.
  EXPECT_TRUE(FBar->Counting());
  // -1 means that the number is not known yet, as opposed to 0 for no match.
  EXPECT_EQ(FBar->MatchCount(), -1);
  // qWaitFor runs the event loop, in which the count makes its progress, for at most 20 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !FBar->Counting(); }, 20000));
  EXPECT_EQ(FBar->MatchCount(), 40000);
  EXPECT_EQ(FEditor.textCursor().selectedText(), QStringLiteral("needle"));

  FEditor.textCursor().insertText(QStringLiteral("needle"));
  EXPECT_TRUE(FBar->Counting());
  // Completes the count at once, without going back to the event loop.
  FBar->FinishCounting();
  EXPECT_EQ(FBar->MatchCount(), 40000); // the selected needle was typed over with a needle
  // This cursor is not the editor's own, so the bar must notice changes of the document and not
  // just typing at the caret.
  QTextCursor end(FEditor.document());
  end.movePosition(QTextCursor::End);
  end.insertText(QStringLiteral("needle"));
  FBar->FinishCounting();
  EXPECT_EQ(FBar->MatchCount(), 40001);
}

TEST_F(FindBarTest, F3AndShiftF3StepThroughMatchesRoundTheEnd) {
  FEditor.setPlainText(QStringLiteral("ab x ab\nab"));
  FBar->OpenFind();
  Term()->setText(QStringLiteral("ab"));
  EXPECT_EQ(FEditor.textCursor().selectionStart(), 0);
  std::vector<int> starts;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(Term(), Qt::Key_F3);
    starts.push_back(FEditor.textCursor().selectionStart());
  }
  // The matches start at 0, 5 and 8. Setting the term selected the one at 0, so four steps give 5,
  // 8, then round the end to 0, and 5 again.
  EXPECT_EQ(starts, (std::vector<int>{5, 8, 0, 5}));
  // These keys go to the editor and not to the term: F3 works from both. From 5 the two steps back
  // lead to 0 and then round the start to 8.
  QTest::keyClick(&FEditor, Qt::Key_F3, Qt::ShiftModifier);
  QTest::keyClick(&FEditor, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(FEditor.textCursor().selectionStart(), 8);
  FBar->FinishCounting();
  // The match at 8 is the third of three.
  EXPECT_TRUE(Status().contains(QStringLiteral("3")));
}

TEST_F(FindBarTest, InvalidRegularExpressionShowsAHint) {
  FEditor.setPlainText(QStringLiteral("a(b"));
  FBar->OpenFind();
  // The option is set before the term, so the term is read as a regular expression from the start.
  Option("Regular expression")->setChecked(true);
  Term()->setText(QStringLiteral("a(b"));
  EXPECT_FALSE(FBar->FindNext());
  EXPECT_FALSE(Status().isEmpty());
  // An invalid pattern leaves the count unknown; 0 would claim that a search had taken place.
  EXPECT_EQ(FBar->MatchCount(), -1);
  EXPECT_EQ(FBar->ReplaceAll(), 0);
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("a(b"));
  // With the bracket escaped the pattern is valid again, and the same bar goes on searching.
  Term()->setText(QStringLiteral("a\\(b"));
  EXPECT_TRUE(FBar->FindNext());
}

TEST_F(FindBarTest, ReplaceAllIsOneUndoStep) {
  const QString before = QStringLiteral("red fish\nblue fish, fish\n");
  FEditor.setPlainText(before);
  FBar->OpenReplace();
  Term()->setText(QStringLiteral("fish"));
  Replacement()->setText(QStringLiteral("cat"));
  EXPECT_EQ(FBar->ReplaceAll(), 3);
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("red cat\nblue cat, cat\n"));
  // The count already belongs to the changed text, in which no "fish" is left.
  EXPECT_EQ(FBar->MatchCount(), 0);
  FEditor.undo();
  EXPECT_EQ(FEditor.toPlainText(), before);
  // setPlainText starts with an empty history. After one undo nothing may remain, which shows that
  // the three replacements were a single step.
  EXPECT_FALSE(FEditor.document()->isUndoAvailable());
}

TEST_F(FindBarTest, ReplaceTakesTheSelectedMatchAndMovesOn) {
  FEditor.setPlainText(QStringLiteral("2024-01 and 2025-12"));
  FBar->OpenReplace();
  Option("Regular expression")->setChecked(true);
  // Setting the term selects "2024-01", the match that Enter replaces below.
  Term()->setText(QStringLiteral("(\\d+)-(\\d+)"));
  Replacement()->setText(QStringLiteral("\\2/\\1"));
  // Enter in the replacement replaces the selected match.
  QTest::keyClick(Replacement(), Qt::Key_Return);
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("01/2024 and 2025-12"));
  EXPECT_EQ(FEditor.textCursor().selectedText(), QStringLiteral("2025-12"));
  // A selection that is not a match is left alone: Replace only finds.
  QTextCursor cursor(FEditor.document());
  cursor.setPosition(0);
  // Selects "01", which is no match by itself because the pattern needs a hyphen.
  cursor.setPosition(2, QTextCursor::KeepAnchor);
  FEditor.setTextCursor(cursor);
  FBar->ReplaceCurrent();
  EXPECT_EQ(FEditor.toPlainText(), QStringLiteral("01/2024 and 2025-12"));
  EXPECT_EQ(FEditor.textCursor().selectedText(), QStringLiteral("2025-12"));
}

TEST_F(FindBarTest, OpeningAgainKeepsThePatternOverItsOwnMatch) {
  FEditor.setPlainText(QStringLiteral("v1.2 and v3.4"));
  FBar->OpenFind();
  Option("Regular expression")->setChecked(true);
  Term()->setText(QStringLiteral("v\\d"));
  // The selection "v1" is what the pattern found. Taking it over as the new term would lose the
  // pattern.
  ASSERT_EQ(FEditor.textCursor().selectedText(), QStringLiteral("v1"));
  FBar->OpenReplace();
  EXPECT_EQ(Term()->text(), QStringLiteral("v\\d"));
  // A selection of the user's own becomes the term, escaped for the regular expression.
  QTextCursor cursor(FEditor.document());
  cursor.setPosition(9);
  // 9 to 13 is "v3.4". Its dot has to be escaped, or it would stand for any character.
  cursor.setPosition(13, QTextCursor::KeepAnchor);
  FEditor.setTextCursor(cursor);
  FBar->OpenFind();
  EXPECT_EQ(Term()->text(), QStringLiteral("v3\\.4"));
}

// In a window whose own Ctrl+F action opens something else: the editor's Ctrl+F opens the bar,
// Esc closes it and gives the focus back; elsewhere Ctrl+F stays the window's.
TEST(FindBarKeys, CtrlFInTheEditorAndEscBack) {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *other = new QLineEdit(&window);
  auto *editor = new THushleafEditor(&window);
  layout->addWidget(other);
  layout->addWidget(editor);
  auto *bar = new TFindBar(editor);
  // Declared after the window, so it is destroyed first and leaves its parent; the window then
  // does not delete it a second time.
  QAction search(&window);
  search.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  window.addAction(&search);
  QSignalSpy searches(&search, &QAction::triggered);
  editor->setPlainText(QStringLiteral("alpha beta"));
  window.show();
  window.activateWindow();
  // Focus and shortcuts depend on the window being active, so nothing below would mean much
  // without it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  editor->setFocus();
  QTextCursor cursor(editor->document());
  cursor.setPosition(6);
  // 6 to 10 is "beta", which the bar takes over as its term.
  cursor.setPosition(10, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
  // The editor used the key itself, so the window's action must not have been triggered as well.
  EXPECT_EQ(searches.count(), 0);
  ASSERT_TRUE(bar->isVisible());
  auto *term = bar->findChild<QLineEdit *>("FFindTerm");
  EXPECT_EQ(term->text(), QStringLiteral("beta")); // the selection
  EXPECT_EQ(QApplication::focusWidget(), term);
  EXPECT_FALSE(bar->findChild<QLineEdit *>("FReplaceTerm")->isVisible());
  // Ctrl+H in the open bar adds the replacement field without closing it first.
  QTest::keyClick(term, Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(bar->findChild<QLineEdit *>("FReplaceTerm")->isVisible());

  // Tab goes round the bar and never reaches the editor, where it would replace the match.
  editor->setTextCursor(cursor);
  QTest::keyClick(term, Qt::Key_Tab);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("alpha beta"));
  EXPECT_NE(QApplication::focusWidget(), editor);
  // The focus went to another control in the bar, and the Backtab below brings it back to the
  // term.
  EXPECT_EQ(QApplication::focusWidget()->parentWidget(), bar);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), term);
  // Page Down in the term must not move the editor's caret, which would drop the selected match.
  QTest::keyClick(term, Qt::Key_PageDown);
  EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("beta"));

  QTest::keyClick(term, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), editor);

  other->setFocus();
  QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
  // The first trigger in this test: with the focus outside the editor the key belongs to the
  // window.
  EXPECT_EQ(searches.count(), 1);
  EXPECT_FALSE(bar->isVisible());

  // A disabled editor (notebook locked) closes the bar and forgets the term.
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar->isVisible());
  editor->setEnabled(false);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(term->text().isEmpty());
}

} // namespace
