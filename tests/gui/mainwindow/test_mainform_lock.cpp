// Lock: Ctrl+L and the automatic lock hide the notebook and keep it only encrypted; the right
// password brings it back as it was, a wrong one says so; closing while locked saves the encrypted
// state as it is. Driven through the scripted seam and the lock's own password field.
#include "core/notebook/unotebookfile.h"
#include "mainformfixture.h"

#include "core/notebook/unotebookdocument.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/ulockwidget.h"
#include "gui/platform/uscreenlockwatch.h"
#include "gui/search/usearchform.h"
#include "gui/textcrypt/uencryptionform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

using namespace std::chrono_literals;

// Each test drives one real window through three stages: it fills or opens a notebook, locks it by
// shortcut, command, timer or desktop signal, and then unlocks it. Two states are told apart
// throughout: Form->IsLocked() means the window hides its content, Document().Locked() that the
// notebook is held only encrypted. The first can be true without the second.
class MainFormLock : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    Form->show();
    // Qt matches shortcuts against the active window, so Ctrl+L would go nowhere before this. A
    // failed ASSERT in SetUp also keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  QString PathOf(const std::string &name) const {
    return QString::fromStdString((Home.Path() / name).string());
  }
  // Opens a notebook file with two top-level entries, the second with a child.
  void OpenNotebook(const std::string &password) {
    {
      // A new model already has one top-level entry. Renaming it and adding two gives three titles
      // in all: First, Second, Child.
      TDataModel model;
      model.RenameNode(model.Root()->GetChild(0), "First");
      TEntryTreeNode *second = model.AddNode(nullptr, "Second");
      model.SetNodeContent(second, "second body");
      model.AddNode(second, "Child");
      SaveNotebookFile(model, PathOf("locked.hushleaf").toStdString(), TSecret(password));
    }
    // Both answers must be queued before the trigger, because the command asks for the file and
    // then its password while it runs.
    Seam.QueueOpenFile(PathOf("locked.hushleaf"));
    Seam.QueuePassword(QString::fromStdString(password));
    Action("ActionOpen")->trigger();
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(Form->FileName(), PathOf("locked.hushleaf"));
    // Drops the requests made by opening, so that a later check for an empty Asked() speaks of the
    // lock alone.
    ForgetAsked();
  }
  TLockWidget *LockWidget() const { return Form->findChild<TLockWidget *>(); }
  QLineEdit *LockField() const { return LockWidget()->findChild<QLineEdit *>("EditPassword"); }
  // Types password into the lock's field and presses Enter.
  void TypeUnlock(const QString &password) {
    // The keys go straight to the field, whichever widget has the focus. The unlock has finished
    // when Return has been handled, so callers check the result at once; any message it will show
    // needs its answer queued beforehand.
    QTest::keyClicks(LockField(), password);
    QTest::keyClick(LockField(), Qt::Key_Return);
  }
  // What the locked window must not show or hold.
  void ExpectNothingShown() {
    // Holds for both kinds of lock, encrypted or only hidden. Document().Locked() and the password
    // field differ between them, so the tests check those themselves.
    EXPECT_TRUE(Form->IsLocked());
    EXPECT_EQ(TopLevelNodes(), 0);
    EXPECT_TRUE(Editor()->toPlainText().isEmpty());
    // An empty editor is not enough: an undo step left behind could bring the text back.
    EXPECT_FALSE(Editor()->document()->isUndoAvailable());
    EXPECT_FALSE(Form->findChild<QSplitter *>("FSplitter")->isVisible());
    EXPECT_TRUE(LockWidget()->isVisible());
    for (const char *name : {"ActionNew", "ActionSave", "ActionSearch", "ActionTextEncryption",
                             "ActionLock", "ActionAddChild", "ActionPrint", "ActionPrintPreview"})
      EXPECT_FALSE(Action(name)->isEnabled()) << name;
    // Exit stays available so that the user can leave without knowing the password.
    EXPECT_TRUE(Action("ActionExit")->isEnabled());
  }
};

TEST_F(MainFormLock, TheCommandIsInTheFileMenuWithCtrlL) {
  EXPECT_EQ(Action("ActionLock")->text(), TranslateQ("menu.file.lock"));
  EXPECT_EQ(Action("ActionLock")->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
  EXPECT_TRUE(Form->findChild<QMenu *>("MenuFile")
                  ->actions()
                  .contains(Form->findChild<QAction *>("MenuFileLock")));
}

TEST_F(MainFormLock, LockKeepsOnlyTheEncryptedNotebookAndTheRightPasswordBringsItBack) {
  OpenNotebook("s3cret pw");
  // The nested entry is picked, not the first one, so that a restored selection can't be mistaken
  // for a default one.
  Form->SelectEntry(Root()->GetChild(1)->GetChild(0), false);
  QTest::keyClick(Form.get(), Qt::Key_L, Qt::ControlModifier);
  ExpectNothingShown();
  EXPECT_TRUE(Form->Document().Locked());
  // The password goes too; otherwise the notebook could be decrypted without anyone typing it.
  EXPECT_TRUE(Form->Document().Password().Empty());
  // The root itself stays usable while locked; only its children are gone.
  EXPECT_EQ(Root()->ChildCount(), 0);
  EXPECT_EQ(LockWidget()->findChild<QLabel *>("LabelNotebook")->text(), "locked.hushleaf");
  EXPECT_TRUE(LockField()->isVisible());
  // The notebook already has the password it was opened with, so locking has nothing to ask.
  EXPECT_TRUE(Asked().empty());

  // A wrong password says so; the user tries again.
  Seam.QueueMessage(TMsgAnswer::OK);
  TypeUnlock("wrong");
  // Stops the test here if there is no message, since the next line reads element 0.
  ASSERT_EQ(Messages(TMsgKind::Error).size(), 1u);
  EXPECT_EQ(Messages(TMsgKind::Error)[0].Text, TranslateQ("lock.wrongpassword"));
  EXPECT_TRUE(Form->IsLocked());
  EXPECT_TRUE(LockField()->text().isEmpty()) << "the typed password is wiped";

  // Works only because the field was emptied: with the first attempt left in it, the text would be
  // "wrongs3cret pw".
  TypeUnlock("s3cret pw");
  EXPECT_FALSE(Form->IsLocked());
  EXPECT_FALSE(Form->Document().Locked());
  EXPECT_EQ(TreeTitles(), (std::vector<std::string>{"First", "Second", "Child"}));
  ASSERT_NE(Form->CurrentEntry(), nullptr);
  EXPECT_EQ(Form->CurrentEntry()->Title, "Child") << "the selected entry is selected again";
  // Locking and unlocking alone don't count as a change.
  EXPECT_FALSE(Form->Modified());
  EXPECT_TRUE(Action("ActionSave")->isEnabled());
  EXPECT_TRUE(Form->findChild<QSplitter *>("FSplitter")->isVisible());
}

TEST_F(MainFormLock, UnsavedChangesSurviveTheLockAndClosingWhileLockedSavesThemEncrypted) {
  OpenNotebook("pw for close");
  Form->SelectEntry(Root()->GetChild(1), false);
  // Puts the typing after the existing body, giving "second body edited".
  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(Editor(), " edited");
  ASSERT_TRUE(Form->Modified());
  Action("ActionLock")->trigger();
  EXPECT_TRUE(Form->Modified()) << "the modified mark stays";
  TypeUnlock("pw for close");
  EXPECT_TRUE(Form->Modified());
  // The body was stored without a line end; text taken back from the editor ends in one.
  EXPECT_EQ(Form->CurrentEntry()->Content, "second body edited\n");

  // The second lock asks for no password either: the one typed to unlock serves again.
  Action("ActionLock")->trigger();
  ASSERT_TRUE(Form->IsLocked());
  // The close check saves the encrypted state as it is, without asking and without decrypting.
  EXPECT_TRUE(Form->close());
  EXPECT_TRUE(Asked().empty());
  // Read into a model of its own, so the check rests on the file alone: it must open with the old
  // password and hold the edit.
  TDataModel saved;
  LoadNotebookFile(saved, PathOf("locked.hushleaf").toStdString(), TSecret("pw for close"));
  EXPECT_EQ(saved.Root()->GetChild(1)->Content, "second body edited\n");
}

// Menus and tool bar alike show what can act: locked, nothing but Exit; unlocked, Undo and Redo
// only when there is something to undo or redo.
TEST_F(MainFormLock, LockedEveryCommandButExitIsGreyedInMenusAndToolBar) {
  OpenNotebook("pw");
  auto *toolBar = Form->findChild<QToolBar *>("FToolBar");
  // Collected before the lock, so the same action objects are looked at in each state.
  std::vector<QAction *> items; // every menu item (a submenu greyed as a whole), the tool bar's
  for (QAction *top : Form->menuBar()->actions())
    for (QAction *item : top->menu()->actions())
      if (!item->isSeparator())
        items.push_back(item);
  for (QAction *button : toolBar->actions())
    if (!button->isSeparator())
      items.push_back(button);
  // Keeps the loop below from passing because the lists were empty or nearly so.
  ASSERT_GT(items.size(), 30u);

  Action("ActionLock")->trigger();
  ASSERT_TRUE(Form->IsLocked());
  for (const QAction *item : items) {
    if (item->objectName() != "MenuFileExit" && item->objectName() != "ActionExit") {
      EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    }
  }
  EXPECT_TRUE(Form->findChild<QAction *>("MenuFileExit")->isEnabled());

  TypeUnlock("pw");
  ASSERT_FALSE(Form->IsLocked());
  // Nothing has been typed yet, so these stay greyed even though the other commands are back.
  for (const char *name : {"MenuEditUndo", "MenuEditRedo", "ActionUndo", "ActionRedo"})
    EXPECT_FALSE(Form->findChild<QAction *>(name)->isEnabled()) << name;
  for (const char *name : {"MenuFileNew", "MenuFileSave", "MenuNodeAddChild", "MenuToolsSearch",
                           "ActionPreview", "MenuFileLock"})
    EXPECT_TRUE(Form->findChild<QAction *>(name)->isEnabled()) << name;
  // One typed character makes one step. Undoing it empties the undo side and fills the redo side,
  // so the two commands swap states.
  QTest::keyClicks(Editor(), "x");
  EXPECT_TRUE(Form->findChild<QAction *>("MenuEditUndo")->isEnabled());
  EXPECT_FALSE(Form->findChild<QAction *>("MenuEditRedo")->isEnabled());
  Action("ActionUndo")->trigger();
  EXPECT_FALSE(Form->findChild<QAction *>("MenuEditUndo")->isEnabled());
  EXPECT_TRUE(Form->findChild<QAction *>("MenuEditRedo")->isEnabled());
}

// A new notebook nobody has changed has nothing to lock: no password is asked, and the status bar
// says why nothing happened.
TEST_F(MainFormLock, LockOnANewUnchangedNotebookSaysWhyNothingHappens) {
  for (const char *language : {"en", "de"}) {
    SCOPED_TRACE(language);
    LoadLanguage(language);
    // The old window goes before Start() makes one under the language just loaded.
    Form.reset();
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::keyClick(Form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(Form->IsLocked());
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(Form->statusBar()->currentMessage(), TranslateQ("status.lock.nothing"));
    // Needed beside the comparison above: two empty strings would be equal as well.
    EXPECT_FALSE(Form->statusBar()->currentMessage().isEmpty());
  }
  LoadLanguage("en");
}

TEST_F(MainFormLock, AnUntitledNotebookWithoutAPasswordGetsOneFirst) {
  Editor()->setFocus();
  QTest::keyClicks(Editor(), "worth hiding");
  // No value stands for Cancel in the password dialog.
  Seam.QueueNewPassword(std::nullopt);
  Action("ActionLock")->trigger();
  EXPECT_FALSE(Form->IsLocked()) << "Cancel keeps it unlocked";
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Title, TranslateQ("lock.password.title"));

  // The cancelled attempt set no password, so the command asks again and needs a new answer.
  Seam.QueueNewPassword(QStringLiteral("new lock pw"));
  Action("ActionLock")->trigger();
  ExpectNothingShown();
  EXPECT_TRUE(Form->Document().Locked());
  // There is no file name to show, so the lock uses the title for untitled notebooks.
  EXPECT_EQ(LockWidget()->findChild<QLabel *>("LabelNotebook")->text(),
            TranslateQ("window.title.untitled"));
  TypeUnlock("new lock pw");
  EXPECT_FALSE(Form->IsLocked());
  EXPECT_TRUE(Form->Modified()) << "the notebook now has a password to be saved with";
  EXPECT_EQ(Form->Document().Password().View(), "new lock pw");
}

TEST_F(MainFormLock, TheAutomaticLockEncryptsWhenItCanAndOtherwiseOnlyHides) {
  // Untitled, no password: hidden only, and Unlock alone brings it back.
  TMainFormTestAccess::SetAutoLockInterval(*Form, 20ms);
  // Returns as soon as the window locks; the 10000 ms are only the upper limit.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->IsLocked(); }, 10000));
  ExpectNothingShown();
  // Without a password there is nothing to encrypt with, so the document itself stays unlocked and
  // no password field is offered.
  EXPECT_FALSE(Form->Document().Locked());
  EXPECT_FALSE(LockField()->isVisible());
  // Zero turns the automatic lock off; at 20 ms it could lock the window again around the click.
  TMainFormTestAccess::SetAutoLockInterval(*Form, 0ms);
  QTest::mouseClick(LockWidget()->findChild<QPushButton *>("ButtonUnlock"), Qt::LeftButton);
  EXPECT_FALSE(Form->IsLocked());
  EXPECT_EQ(TreeTitles().size(), 1u);

  // With a password: encrypted.
  OpenNotebook("auto pw");
  TMainFormTestAccess::SetAutoLockInterval(*Form, 20ms);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->IsLocked(); }, 10000));
  EXPECT_TRUE(Form->Document().Locked());
  TypeUnlock("auto pw");
  EXPECT_FALSE(Form->IsLocked());
  EXPECT_EQ(TreeTitles().size(), 3u);
}

TEST_F(MainFormLock, TheAutomaticLockClosesTheSearchWindowWithItsResults) {
  OpenNotebook("search pw");
  int hits = 0;
  // The search window is modal, so the trigger below doesn't return while it is open. These steps
  // are scheduled first and run inside its event loop.
  QTimer::singleShot(0, [this, &hits] {
    auto *search = qobject_cast<TSearchForm *>(QApplication::activeModalWidget());
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search->findChild<QLineEdit *>("EditSearch"), "second");
    search->FinishSearch(); // the user waits for the list
    hits = search->findChild<QListWidget *>("ListResults")->count();
    // The user leaves the search window open and walks away.
    TMainFormTestAccess::SetAutoLockInterval(*Form, 20ms);
  });
  // Nothing in the test closes the search window, so coming back from this call already shows that
  // the automatic lock did.
  Action("ActionSearch")->trigger();
  // Only the entry "Second" with its body "second body" matches, and it is listed once.
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Form->findChild<TSearchForm *>(), nullptr) << "the window and its results are gone";
  // The search window may close before the main window has locked, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->IsLocked(); }, 10000));
  ExpectNothingShown();
  EXPECT_TRUE(Form->Document().Locked());
  TypeUnlock("search pw");
  EXPECT_FALSE(Form->IsLocked());
  EXPECT_EQ(TreeTitles().size(), 3u);
}

TEST_F(MainFormLock, TheAutomaticLockFollowsTheSetting) {
  EXPECT_EQ(TMainFormTestAccess::AutoLockInterval(*Form), std::chrono::milliseconds(15min));
  SetLockIdleMinutes(0);
  // A new form is started so that it takes up the changed setting; 0 minutes becomes an interval
  // of 0 ms.
  Form.reset();
  Start();
  EXPECT_EQ(TMainFormTestAccess::AutoLockInterval(*Form), 0ms);
}

TEST_F(MainFormLock, TheDesktopsScreenLockLocksTheWindow) {
  auto *watch = Form->findChild<TScreenLockWatch *>();
  ASSERT_NE(watch, nullptr);
  // The watch is called directly in place of the desktop. This notebook is new and unchanged:
  // Ctrl+L would only show a status message, but the screen lock hides it all the same.
  watch->ScreenSaverActiveChanged(false);
  EXPECT_FALSE(Form->IsLocked()) << "the screen saver ending is no reason";
  watch->ScreenSaverActiveChanged(true);
  EXPECT_TRUE(Form->IsLocked());
  // No password is set, so the button alone unlocks. The window must be open again for
  // SessionLock() to prove anything.
  QTest::mouseClick(LockWidget()->findChild<QPushButton *>("ButtonUnlock"), Qt::LeftButton);
  watch->SessionLock();
  EXPECT_TRUE(Form->IsLocked());
}

TEST_F(MainFormLock, AnOpenTextWindowIsLockedWithTheNotebookAndComesBackWithIt) {
  OpenNotebook("text pw");
  Action("ActionTextEncryption")->trigger();
  auto *text = Form->findChild<TEncryptionForm *>();
  ASSERT_NE(text, nullptr);
  auto *textEditor = text->findChild<QPlainTextEdit *>("FEditor");
  QTest::keyClicks(textEditor, "private text");
  // The text must be unsaved before the lock for the check after unlocking to mean something.
  ASSERT_FALSE(text->Saved());

  // Ctrl+L works from the text window as well: its user should not have to find the main window.
  text->activateWindow();
  // Activation is up to the window system and may come later, and the shortcut depends on it.
  ASSERT_TRUE(QTest::qWaitFor([text] { return QApplication::activeWindow() == text; }));
  QTest::keyClick(textEditor, Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(Form->IsLocked());
  EXPECT_TRUE(text->IsLocked());
  EXPECT_FALSE(text->isVisible());
  EXPECT_TRUE(text->EditorText().isEmpty());
  EXPECT_FALSE(textEditor->document()->isUndoAvailable());

  // The text window has no unlocking of its own here: the password typed in the main window brings
  // both back.
  TypeUnlock("text pw");
  EXPECT_FALSE(text->IsLocked());
  EXPECT_TRUE(text->isVisible());
  EXPECT_EQ(text->EditorText(), "private text");
  EXPECT_FALSE(text->Saved()) << "still unsaved";

  // Closing while locked: the window cannot offer to save what it does not hold, so it asks
  // before the text goes.
  Action("ActionLock")->trigger();
  Seam.QueueMessage(TMsgAnswer::No);
  // close() returns false when the window refuses, so No keeps the locked text.
  EXPECT_FALSE(text->close());
  ASSERT_EQ(Messages(TMsgKind::Warning).size(), 1u);
  EXPECT_EQ(Messages(TMsgKind::Warning)[0].Text, TranslateQ("lock.text.discard"));
  Seam.QueueMessage(TMsgAnswer::Yes);
  EXPECT_TRUE(text->close());
}

} // namespace
