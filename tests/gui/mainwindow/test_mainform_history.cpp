// The window's history of an entry: the versions listed newest first under "Current", the
// differences marked line by line, a version restored as one undo step, the history cleared, and
// the window gone when the notebook locks.
#include "mainformfixture.h"

#include "core/notebook/uentryhistory.h"
#include "gui/history/uhistorycommands.h"
#include "gui/history/uhistorywindow.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

namespace {

// Drives the history window of one entry through the form's own actions, and checks both what the
// window shows and what the model holds. SetUp writes the entry and its two versions straight into
// the model, so the notebook still counts as unmodified, then rebuilds the tree and selects the
// entry. The tests open the window with Open, read it through Row and Differences, and queue the
// answer to a question in Seam before the click that raises it. Window() is asked afresh each
// time, because a closed window is deleted only later.
class MainFormHistory : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    Entry = Root()->GetChild(0);
    Entry->Title = "Shopping";
    Entry->Content = "milk\nbread\nbutter\ncheese\n";
    // Oldest first, as a save records them.
    Entry->History = {TEntryVersion(Saved1, "Groceries", "milk\neggs\n"),
                      TEntryVersion(Saved2, "Shopping", "milk\nbread\neggs\n")};
    // The writes above bypass the form, so the tree is rebuilt before the entry is selected and
    // shown.
    Form->BuildTree();
    Form->SelectEntry(Entry, false);
  }
  THistoryCommands *Commands() const { return Form->findChild<THistoryCommands *>(); }
  THistoryWindow *Window() const { return Commands()->Window(); }
  // The action returns with the window still open, so a test can go on to click in it. Window() is
  // null once a closed window has been deleted.
  THistoryWindow *Open() {
    Action("ActionHistory")->trigger();
    return Window();
  }
  // Needs an open window and an existing row: topLevelItem gives null past the end, so check the
  // row count first.
  std::string Row(int row) const {
    const QTreeWidgetItem *item = Window()->List()->topLevelItem(row);
    return (item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString();
  }
  std::string Differences() const { return Window()->Differences()->toPlainText().toStdString(); }
  // Formats with the default locale and the local time zone, so the expected text holds on a
  // machine with other settings.
  static std::string Time(std::int64_t saved) {
    return QLocale()
        .toString(QDateTime::fromSecsSinceEpoch(saved).toLocalTime(), QLocale::ShortFormat)
        .toStdString();
  }
  static std::string Size(int bytes) { return QLocale().formattedDataSize(bytes).toStdString(); }

  // The two times are 90000 seconds, or 25 hours, apart, so their rows differ even in a short
  // format without seconds.
  static constexpr std::int64_t Saved1 = 1700000000, Saved2 = 1700090000;
  TEntryTreeNode *Entry = nullptr;
};

TEST_F(MainFormHistory, ListsTheVersionsNewestFirstUnderCurrent) {
  ASSERT_TRUE(Action("ActionHistory")->isEnabled());
  ASSERT_TRUE(Open());
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_TRUE(Window()->isModal());
  ASSERT_EQ(Window()->List()->topLevelItemCount(), 3);
  // Sizes count the stored text with its line breaks: 5 + 6 + 7 + 7 = 25 for the current text, 16
  // and 10 for the versions.
  EXPECT_EQ(Row(0), "Current|Shopping|" + Size(25));
  EXPECT_EQ(Row(1), Time(Saved2) + "|Shopping|" + Size(16));
  EXPECT_EQ(Row(2), Time(Saved1) + "|Groceries|" + Size(10));
  // "Current" is no version to restore.
  EXPECT_EQ(Window()->SelectedVersion(), -1);
  EXPECT_FALSE(Window()->RestoreButton()->isEnabled());
  EXPECT_TRUE(Window()->ClearButton()->isEnabled());
  // Every control says what it is.
  for (QWidget *control :
       std::initializer_list<QWidget *>{Window()->List(), Window()->Differences(),
                                        Window()->RestoreButton(), Window()->ClearButton()})
    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();

  // Esc closes it.
  QTest::keyClick(Window()->List(), Qt::Key_Escape);
  // The window may be deleted or merely hidden when the key press returns; both count as closed.
  EXPECT_TRUE(!Window() || !Window()->isVisible());
}

TEST_F(MainFormHistory, MarksTheLinesThatChangedFromEachVersionToTheNext) {
  ASSERT_TRUE(Open());
  // Current against the newest version.
  EXPECT_EQ(Differences(), "  milk\n  bread\n- eggs\n+ butter\n+ cheese");
  // Both sides of this comparison are titled "Shopping", so there is no title change to show.
  EXPECT_TRUE(Window()->findChild<QLabel *>("FHistoryTitleChange")->isHidden());
  // The oldest against the one after it, with the title that changed between them.
  Window()->List()->setCurrentItem(Window()->List()->topLevelItem(2));
  EXPECT_EQ(Differences(), "  milk\n+ bread\n  eggs");
  const auto *titleChange = Window()->findChild<QLabel *>("FHistoryTitleChange");
  EXPECT_FALSE(titleChange->isHidden());
  EXPECT_EQ(titleChange->text().toStdString(),
            TranslateFmt("history.titlechange", {"Groceries", "Shopping"}));
  // Marked by colour too, and read-only in a fixed-pitch font.
  const QTextDocument *document = Window()->Differences()->document();
  // Block 1 is the added "+ bread" and block 0 the unchanged "  milk".
  EXPECT_NE(document->findBlockByNumber(1).blockFormat().background(),
            document->findBlockByNumber(0).blockFormat().background());
  EXPECT_TRUE(Window()->Differences()->isReadOnly());
  // QFontInfo tells which font was really found. A machine without a fixed-pitch font still passes
  // if the widget asked for one.
  EXPECT_TRUE(QFontInfo(Window()->Differences()->font()).fixedPitch() ||
              Window()->Differences()->font().styleHint() == QFont::Monospace);
}

TEST_F(MainFormHistory, RestoringIsOneUndoStep) {
  // Typing not yet in the model is the text that Undo brings back.
  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(Editor(), "jam");
  ASSERT_TRUE(Open());
  // Opening the window brings the typed text into the model first: 25 bytes and the three of "jam"
  // make 28.
  EXPECT_EQ(Row(0), "Current|Shopping|" + Size(28));
  Window()->List()->setCurrentItem(Window()->List()->topLevelItem(2));
  // The number is an index into History, which runs oldest first while the rows run newest first:
  // with two versions, row 2 is index 0 and row 1 is index 1.
  EXPECT_EQ(Window()->SelectedVersion(), 0);
  ASSERT_TRUE(Window()->RestoreButton()->isEnabled());
  Window()->RestoreButton()->click();
  EXPECT_TRUE(!Window() || !Window()->isVisible());
  EXPECT_EQ(Entry->Title, "Groceries");
  EXPECT_EQ(Entry->Content, "milk\neggs\n");
  // The editor's plain text lacks the line break that ends the entry's content, which is also why
  // "jam" typed at the end lands after "cheese".
  EXPECT_EQ(Editor()->toPlainText().toStdString(), "milk\neggs");
  EXPECT_EQ(Node(Entry).data().toString().toStdString(), "Groceries");
  EXPECT_EQ(SelectedEntry(), Entry);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Entry->History.size(), 2U) << "a restore records no version of its own";

  Action("ActionUndo")->trigger();
  EXPECT_EQ(Entry->Title, "Shopping");
  Form->Document().Model(); // the editor's text reaches the entry when someone reads it
  EXPECT_EQ(Entry->Content, "milk\nbread\nbutter\ncheesejam\n");
  EXPECT_EQ(Node(Entry).data().toString().toStdString(), "Shopping");
  // The typing before it is the step before.
  Action("ActionUndo")->trigger();
  Form->Document().Model();
  EXPECT_EQ(Entry->Content, "milk\nbread\nbutter\ncheese\n");
  // Undoing both steps leads back to the unmodified state, so the restore and the typing must be
  // exactly two steps.
  EXPECT_FALSE(Form->Modified());

  // The first redo brings back the typing, the second the restore.
  Action("ActionRedo")->trigger();
  Action("ActionRedo")->trigger();
  EXPECT_EQ(Entry->Title, "Groceries");
  EXPECT_EQ(Entry->Content, "milk\neggs\n");
}

TEST_F(MainFormHistory, ClearingAnEntryOrTheNotebookEmptiesTheListAfterTheUserConfirms) {
  // Added directly to the model, outside the undo steps, so that Modified() can still be false
  // after the answer No below.
  TEntryTreeNode *other = Form->Model()->AddNode(nullptr, "Other");
  other->Content = "now\n";
  other->History = {TEntryVersion(Saved1, "Other", "old\n")};
  Form->BuildTree();
  Form->SelectEntry(Entry, false);
  ASSERT_TRUE(Open());
  Seam.QueueMessage(TMsgAnswer::No);
  Window()->ClearButton()->click();
  EXPECT_EQ(Entry->History.size(), 2U) << "No keeps it";
  EXPECT_FALSE(Form->Modified());
  Seam.QueueMessage(TMsgAnswer::Yes);
  Window()->ClearButton()->click();
  ASSERT_FALSE(Asked().empty());
  EXPECT_EQ(Asked().back().Text, TranslateQ("dialog.clearhistory.entry.message"));
  EXPECT_EQ(Asked().back().DefaultButton, TMsgDefault::No);
  EXPECT_TRUE(Entry->History.empty());
  EXPECT_EQ(other->History.size(), 1U) << "only this entry's";
  EXPECT_EQ(Window()->List()->topLevelItemCount(), 1);
  EXPECT_FALSE(Window()->ClearButton()->isEnabled());
  EXPECT_TRUE(Form->Modified()) << "the next save writes it";
  Window()->reject();
  // Runs the pending deleteLater at once, since no event loop does it during the test. Without it
  // Window() could still return the closed window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Window(), nullptr);

  Seam.QueueMessage(TMsgAnswer::Yes);
  Action("ActionClearNotebookHistory")->trigger();
  EXPECT_EQ(Asked().back().Text, TranslateQ("dialog.clearhistory.notebook.message"));
  EXPECT_TRUE(other->History.empty());
  Form->SelectEntry(other, false);
  ASSERT_TRUE(Open());
  EXPECT_EQ(Window()->List()->topLevelItemCount(), 1);
  EXPECT_EQ(Row(0), "Current|Other|" + Size(4));
  // With no version to compare against, the current lines appear as unchanged, not as added.
  EXPECT_EQ(Differences(), "  now");
}

TEST_F(MainFormHistory, TheWindowClosesWhenTheNotebookLocks) {
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  QTest::keyClicks(Editor(), "x"); // an untouched new notebook has nothing to lock
  ASSERT_TRUE(Open());
  // A QPointer turns null when its object is destroyed, so it can be tested after the lock, where
  // a plain pointer would dangle.
  QPointer<THistoryWindow> window = Window();
  // Locking this new notebook asks for a password, so the answer must be waiting before the action
  // runs.
  Seam.QueueNewPassword(QStringLiteral("history lock"));
  Action("ActionLock")->trigger();
  ASSERT_TRUE(Form->IsLocked());
  EXPECT_TRUE(!window || !window->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "its texts go with it";
  EXPECT_FALSE(Action("ActionHistory")->isEnabled());
  EXPECT_FALSE(Action("ActionClearNotebookHistory")->isEnabled());
}

} // namespace
