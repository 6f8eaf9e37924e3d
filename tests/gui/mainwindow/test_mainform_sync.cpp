// A notebook file that another program changes while the window has it open: watched, checked
// before each save, reloaded or merged, never overwritten silently; and the copies kept beside it
// (backups, the recovery copy), driven through the scripted seam against real files.
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookxml.h"
#include "mainformfixture.h"

#include "core/io/uioseam.h"
#include "core/settings/usettings.h"
#include "gui/mainwindow/ulockwidget.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class MainFormSync : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  std::string PathOf(const std::string &name) const { return (Home.Path() / name).string(); }
  // A notebook of top-level entries "A", "B", "C" (bodies "a", "b", "c") with the password
  // "secret", opened in the window: unmodified, with "A" selected.
  std::string SaveNamed(const std::string &name) {
    TDataModel model;
    model.RenameNode(model.Root()->GetChild(0), "A");
    model.Root()->GetChild(0)->Content = "a";
    model.AddNode(nullptr, "B")->Content = "b";
    model.AddNode(nullptr, "C")->Content = "c";
    SaveNotebookFile(model, PathOf(name), TSecret("secret"));
    Seam.QueueOpenFile(QString::fromStdString(PathOf(name)));
    Seam.QueuePassword("secret");
    Action("ActionOpen")->trigger();
    EXPECT_EQ(Form->FileName().toStdString(), PathOf(name));
    EXPECT_FALSE(Form->Modified());
    EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
    ForgetAsked();
    return PathOf(name);
  }
  // Another program rewrites the file (replacing it, as every writer of ours does): change gets
  // the notebook as it is in the file.
  static void OtherProgramWrites(const std::string &fileName,
                                 const std::function<void(TDataModel &)> &change,
                                 const std::string &password = "secret") {
    TDataModel model;
    LoadNotebookFile(model, fileName, TSecret(password));
    change(model);
    SaveNotebookFile(model, fileName, TSecret(password));
  }
  // Title and body of each top-level entry of a notebook file.
  static std::vector<std::string> FileEntries(const std::string &fileName) {
    TDataModel model;
    LoadNotebookFile(model, fileName, TSecret("secret"));
    return Entries(model.Root());
  }
  static std::vector<std::string> Entries(const TEntryTreeNode *root) {
    std::vector<std::string> result;
    for (int i = 0; i < root->ChildCount(); ++i) {
      std::string body = root->GetChild(i)->Content;
      // The editor ends a body it wrote with a line break.
      if (!body.empty() && body.back() == '\n')
        body.pop_back();
      result.push_back(root->GetChild(i)->Title + "=" + body);
    }
    return result;
  }
  // Types text at the start of the selected entry's body, as the user does.
  void Type(const QString &text) {
    Editor()->setFocus();
    QTest::keyClicks(Editor(), text);
    ASSERT_TRUE(Form->Modified());
  }
  QString Status() const { return Form->statusBar()->currentMessage(); }
  std::vector<TDialogRequest> Choices() const {
    std::vector<TDialogRequest> result;
    for (const TDialogRequest &r : Asked())
      if (r.Kind == TDialogRequestKind::AskChoice)
        result.push_back(r);
    return result;
  }
  static mode_t ModeOf(const std::string &path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
};

TEST_F(MainFormSync, ASaveAfterAChangeOnDiskAsksAndMergeKeepsBothSides) {
  const std::string file = SaveNamed("n.hushleaf");
  Type("x"); // ours: "A" = "xa"
  OtherProgramWrites(file, [](TDataModel &m) {
    m.Root()->GetChild(1)->Content = "b2";
    m.AddNode(nullptr, "D")->Content = "d";
  });
  const std::vector<std::string> theirs = FileEntries(file);

  Seam.QueueChoice(0);
  Action("ActionSave")->trigger();
  const auto asked = Choices();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, TranslateQ("dialog.changed.title"));
  EXPECT_TRUE(asked[0].Text.contains("n.hushleaf"));
  EXPECT_EQ(asked[0].Choices,
            QStringList({TranslateQ("dialog.changed.merge"), TranslateQ("dialog.changed.saveas"),
                         TranslateQ("button.cancel")}));
  EXPECT_EQ(asked[0].DefaultChoice, 0);
  EXPECT_EQ(asked[0].EscapeChoice, 2);
  // The merge is shown and not written: the file is still the other program's.
  EXPECT_EQ(FileEntries(file), theirs);
  EXPECT_TRUE(Form->Modified());
  const std::vector<std::string> merged{"A=xa", "B=b2", "C=c", "D=d"};
  EXPECT_EQ(Entries(Root()), merged);
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
  EXPECT_EQ(Editor()->toPlainText(), "xa");
  EXPECT_TRUE(Status().startsWith(TextBefore0("status.file.merged[other]")));

  // The user saves the merge: no question now, and both sides are in the file.
  ForgetAsked();
  Action("ActionSave")->trigger();
  EXPECT_TRUE(Asked().empty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(FileEntries(file), merged);
}

TEST_F(MainFormSync, EditsOfTheSameEntryOnBothSidesAreKeptSideBySide) {
  const std::string file = SaveNamed("n.hushleaf");
  Type("x");
  OtherProgramWrites(file, [](TDataModel &m) { m.Root()->GetChild(0)->Content = "theirs"; });
  Seam.QueueChoice(0);
  Action("ActionSave")->trigger();
  const std::string marked = TranslateFmt("merge.conflict.theirs", {"A"});
  EXPECT_EQ(Entries(Root()), (std::vector<std::string>{"A=xa", marked + "=theirs", "B=b", "C=c"}));
}

TEST_F(MainFormSync, CancelAndSaveAsLeaveTheOtherProgramsFileAlone) {
  const std::string file = SaveNamed("n.hushleaf");
  Type("x");
  OtherProgramWrites(file, [](TDataModel &m) { m.AddNode(nullptr, "D"); });
  const std::vector<std::string> theirs = FileEntries(file);

  // Cancel: nothing written, the window's changes stay unsaved.
  Seam.QueueChoice(2);
  Action("ActionSave")->trigger();
  EXPECT_EQ(FileEntries(file), theirs);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Entries(Root()), (std::vector<std::string>{"A=xa", "B=b", "C=c"}));

  // The automatic save on closing asks the same and, cancelled, keeps the window open.
  Seam.QueueChoice(2);
  EXPECT_FALSE(Form->close());
  EXPECT_EQ(FileEntries(file), theirs);

  // Save As: our version goes to the other file, theirs stays in the first.
  const std::string other = PathOf("mine.hushleaf");
  Seam.QueueChoice(1);
  Seam.QueueSaveFile(QString::fromStdString(other));
  Seam.QueueNewPassword("secret");
  Action("ActionSave")->trigger();
  EXPECT_EQ(FileEntries(file), theirs);
  EXPECT_EQ(FileEntries(other), (std::vector<std::string>{"A=xa", "B=b", "C=c"}));
  EXPECT_EQ(Form->FileName().toStdString(), other);
  EXPECT_FALSE(Form->Modified());
}

// Another program writes the file in place after the window's check and before its save takes
// the lock (here: as it asks for the lock). The save finds that under the lock, writes nothing, and
// asks the same question as any save that finds the file changed.
TEST_F(MainFormSync, AChangeBetweenTheCheckAndTheSaveIsCaughtUnderTheLock) {
  const std::string file = SaveNamed("n.hushleaf");
  Type("x");
  const std::string theirsFile = PathOf("theirs.hushleaf");
  fs::copy_file(file, theirsFile);
  OtherProgramWrites(theirsFile, [](TDataModel &m) { m.AddNode(nullptr, "D"); });
  const std::string theirs = ReadWholeFile(theirsFile);
  bool written = false;
  SetIoSeam([&](TIoStep step, const std::string &path) {
    if (step == TIoStep::Lock && path == file && !written) {
      written = true;
      std::ofstream(file, std::ios::binary | std::ios::trunc) << theirs;
    }
    return 0;
  });
  Seam.QueueChoice(2); // Cancel
  Action("ActionSave")->trigger();
  SetIoSeam({});
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadWholeFile(file), theirs);
  EXPECT_TRUE(Form->Modified());
  ASSERT_EQ(Choices().size(), 1u);
  EXPECT_EQ(Choices()[0].Title, TranslateQ("dialog.changed.title"));
  EXPECT_EQ(Entries(Root()), (std::vector<std::string>{"A=xa", "B=b", "C=c"}));
}

TEST_F(MainFormSync, AnUnmodifiedNotebookIsReloadedKeepingTheSelectedEntry) {
  const std::string file = SaveNamed("n.hushleaf");
  Form->SelectEntry(Root()->GetChild(2), false); // "C"
  // The other program puts an entry before "C" and changes it.
  OtherProgramWrites(file, [](TDataModel &m) {
    TEntryTreeNode *added = m.AddNode(nullptr, "New");
    added->Content = "n";
    m.MoveNode(added, nullptr, 0);
    m.Root()->GetChild(3)->Content = "c2";
  });
  // The watcher notices the replaced file.
  auto *delay = Form->findChild<QTimer *>("FWatchDelay");
  ASSERT_TRUE(delay);
  ASSERT_TRUE(QTest::qWaitFor([&] { return delay->isActive(); }, 10000));
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  EXPECT_TRUE(Asked().empty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Entries(Root()), (std::vector<std::string>{"New=n", "A=a", "B=b", "C=c2"}));
  ASSERT_EQ(Form->CurrentEntry(), Root()->GetChild(3)) << Form->CurrentEntry()->Title;
  EXPECT_EQ(Editor()->toPlainText(), "c2");
  EXPECT_EQ(Status(), TranslateQ("status.file.reloaded"));

  // The watch follows the file that replaced the watched one: a second change is seen too.
  delay->stop();
  OtherProgramWrites(file, [](TDataModel &m) { m.Root()->GetChild(3)->Content = "c3"; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return delay->isActive(); }, 10000));
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  EXPECT_EQ(Editor()->toPlainText(), "c3");

  // A modified notebook is not reloaded: the status bar says the file changed.
  Type("y");
  OtherProgramWrites(file, [](TDataModel &m) { m.Root()->GetChild(3)->Content = "c4"; });
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  EXPECT_EQ(Editor()->toPlainText(), "yc3");
  EXPECT_EQ(Status(), TranslateQ("status.file.changed"));
}

TEST_F(MainFormSync, AReloadUnderAnotherPasswordAsksForIt) {
  const std::string file = SaveNamed("n.hushleaf");
  TDataModel model;
  LoadNotebookFile(model, file, TSecret("secret"));
  model.RenameNode(model.Root()->GetChild(0), "Other");
  SaveNotebookFile(model, file, TSecret("changed"));
  Seam.QueuePassword("wrong");
  Seam.QueuePassword("changed");
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[1].PasswordFailure, TranslateQ("password.decrypt.wrong"));
  EXPECT_EQ(Root()->GetChild(0)->Title, "Other");
  EXPECT_EQ(std::string(Form->Document().Password().View()), "changed");
  EXPECT_EQ(Status(), TranslateQ("status.file.reloaded.password"));
  // The next save keeps the password given elsewhere.
  Type("x");
  Action("ActionSave")->trigger();
  TDataModel saved;
  LoadNotebookFile(saved, file, TSecret("changed"));
  EXPECT_EQ(Entries(saved.Root())[0], "Other=xa");
}

// The password is changed elsewhere while the window has unsaved changes: the save merges, asking
// for the file's password, and from then on the window saves, and keeps its recovery copy, under
// that password; the old one opens neither.
TEST_F(MainFormSync, AMergeUnderAnotherPasswordKeepsThatPassword) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string copy = TMainFormTestAccess::RecoveryCopy(*Form, file);
  Type("x");
  OtherProgramWrites(
      file, [](TDataModel &m) { m.AddNode(nullptr, "D")->Content = "d"; }, "secret");
  {
    TDataModel model;
    LoadNotebookFile(model, file, TSecret("secret"));
    SaveNotebookFile(model, file, TSecret("changed"));
  }
  Seam.QueueChoice(0);           // Merge
  Seam.QueuePassword("changed"); // the file's password
  Action("ActionSave")->trigger();
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(std::string(Form->Document().Password().View()), "changed");
  EXPECT_EQ(Status(), TranslatePluralQ("status.file.merged.password", 0));

  TMainFormTestAccess::PauseAfterTyping(*Form);
  ASSERT_TRUE(fs::exists(copy));
  TDataModel recovered;
  EXPECT_THROW(LoadNotebookFile(recovered, copy, TSecret("secret")), ELoadError);
  LoadNotebookFile(recovered, copy, TSecret("changed"));
  EXPECT_EQ(Entries(recovered.Root()), (std::vector<std::string>{"A=xa", "B=b", "C=c", "D=d"}));

  ForgetAsked();
  Action("ActionSave")->trigger();
  EXPECT_TRUE(Asked().empty());
  EXPECT_FALSE(Form->Modified());
  TDataModel saved;
  EXPECT_THROW(LoadNotebookFile(saved, file, TSecret("secret")), ELoadError);
  LoadNotebookFile(saved, file, TSecret("changed"));
  EXPECT_EQ(Entries(saved.Root()), (std::vector<std::string>{"A=xa", "B=b", "C=c", "D=d"}));
}

TEST_F(MainFormSync, ADeletedFileIsReportedAndTheSaveCreatesItAgain) {
  const std::string file = SaveNamed("n.hushleaf");
  Type("x");
  fs::remove(file);
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  EXPECT_EQ(Status(), TranslateQ("status.file.missing"));
  Action("ActionSave")->trigger();
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(FileEntries(file), (std::vector<std::string>{"A=xa", "B=b", "C=c"}));
  EXPECT_EQ(Status(), TranslateQ("status.file.recreated"));
}

// A save would split a file with several names (hard links): the window asks first, naming the
// count, and Cancel leaves the file, both names and the unsaved changes as they are.
TEST_F(MainFormSync, ASaveThatWouldSplitHardLinksAsksFirst) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string other = PathOf("other-name.hushleaf");
  fs::create_hard_link(file, other);
  const std::string before = ReadWholeFile(file);
  Type("x");
  Seam.QueueChoice(1); // Cancel
  Action("ActionSave")->trigger();
  ASSERT_EQ(Choices().size(), 1u);
  EXPECT_EQ(Choices()[0].Title, TranslateQ("dialog.hardlinks.title"));
  EXPECT_EQ(Choices()[0].Text,
            QString::fromStdString(TranslateFmt("dialog.hardlinks.message", {"n.hushleaf", "2"})));
  EXPECT_EQ(Choices()[0].EscapeChoice, 1);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(ReadWholeFile(file), before);
  EXPECT_EQ(fs::hard_link_count(file), 2u);

  ForgetAsked();
  Seam.QueueChoice(0); // Save anyway
  Action("ActionSave")->trigger();
  EXPECT_EQ(Choices().size(), 1u);
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(FileEntries(file)[0], "A=xa");
  EXPECT_EQ(ReadWholeFile(other), before);
  // One name now: the next save does not ask.
  ForgetAsked();
  Type("y");
  Action("ActionSave")->trigger();
  EXPECT_TRUE(Choices().empty());
  EXPECT_EQ(FileEntries(file)[0], "A=xya");
}

// ---- backups ----

TEST_F(MainFormSync, EachSaveKeepsTheReplacedFileAndRestoreOpensOne) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string folder = (Home.Path() / ".local/share/Hushleaf/backups").string();
  Type("1");
  Action("ActionSave")->trigger();
  Type("2");
  Action("ActionSave")->trigger();
  const std::vector<TBackupInfo> backups = ListBackups(folder, file);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(ModeOf(folder), 0700u);
  for (const TBackupInfo &backup : backups)
    EXPECT_EQ(ModeOf(backup.Path), 0600u);
  // Newest first: the file as it was before the last save.
  EXPECT_EQ(FileEntries(backups[0].Path)[0], "A=1a");
  EXPECT_EQ(FileEntries(backups[1].Path)[0], "A=a");

  Seam.QueueItem(1);
  Action("ActionRestoreBackup")->trigger();
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::ChooseItem);
  EXPECT_EQ(Asked()[0].Choices.size(), 2);
  EXPECT_EQ(Entries(Root())[0], "A=a");
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->FileName().toStdString(), file);
  EXPECT_EQ(FileEntries(file)[0], "A=12a"); // shown, not written
  // The status bar says how to take it back and that closing keeps it.
  EXPECT_TRUE(
      Status().contains(Action("ActionUndo")->shortcut().toString(QKeySequence::NativeText)));
  EXPECT_EQ(
      Status(),
      QString::fromStdString(TranslateFmt(
          "status.backup.restored",
          {Asked()[0].Choices[1].toStdString(),
           Action("ActionUndo")->shortcut().toString(QKeySequence::NativeText).toStdString()})));
}

// Restoring is one step of the undo history: undone, the notebook as it was comes back with the
// very entries the steps before it refer to, and they can be undone in turn.
TEST_F(MainFormSync, ARestoredBackupIsOneStepToUndo) {
  const std::string file = SaveNamed("n.hushleaf");
  Type("1");
  Action("ActionSave")->trigger();
  TEntryTreeNode *a = Root()->GetChild(0);
  Type("2"); // unsaved: the restore asks first, and No keeps it for the undo to bring back
  Seam.QueueMessage(TMsgAnswer::No);
  Seam.QueueItem(0);
  Action("ActionRestoreBackup")->trigger();
  EXPECT_EQ(Entries(Root())[0], "A=a");
  EXPECT_TRUE(Form->Modified());

  QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_EQ(Root()->GetChild(0), a);
  EXPECT_EQ(Entries(Root())[0], "A=12a");
  EXPECT_TRUE(Form->Modified());
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier); // the typing before it
  EXPECT_EQ(Entries(Root())[0], "A=1a");
  EXPECT_FALSE(Form->Modified()); // the saved notebook again
  QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Entries(Root())[0], "A=a");
  EXPECT_FALSE(Action("ActionRedo")->isEnabled());
  // Closing saves the restored notebook, as any change of a named one.
  ASSERT_TRUE(Form->close());
  EXPECT_EQ(FileEntries(file)[0], "A=a");
}

// A backup from before a password change: the prompt says which backup it is and why it asks,
// and names none of the program's own files.
TEST_F(MainFormSync, ABackupUnderAnOlderPasswordSaysWhichBackupAsks) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string folder = (Home.Path() / ".local/share/Hushleaf/backups").string();
  Type("1");
  Action("ActionSave")->trigger();
  const std::vector<TBackupInfo> backups = ListBackups(folder, file);
  ASSERT_EQ(backups.size(), 1u);
  TDataModel older;
  LoadNotebookFile(older, backups[0].Path, TSecret("secret"));
  SaveNotebookFile(older, backups[0].Path, TSecret("older"));

  Seam.QueueItem(0);
  Seam.QueuePassword("older");
  Action("ActionRestoreBackup")->trigger();
  ASSERT_EQ(Asked().size(), 2u);
  const QString date = Asked()[0].Choices[0];
  EXPECT_EQ(Asked()[1].Kind, TDialogRequestKind::AskPassword);
  EXPECT_EQ(Asked()[1].Prompt.toStdString(),
            TranslateFmt("password.decrypt.backup", {"n.hushleaf", date.toStdString()}));
  EXPECT_TRUE(Asked()[1].PasswordFile.isEmpty());
  EXPECT_FALSE(Asked()[1].Prompt.contains(QStringLiteral("backups")));
  EXPECT_EQ(Entries(Root())[0], "A=a");
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormSync, AFailedBackupStopsTheSaveWithAMessage) {
  const std::string file = SaveNamed("n.hushleaf");
  // Something that is not a folder where the backups go.
  fs::create_directories(Home.Path() / ".local/share/Hushleaf");
  WriteWholeFile((Home.Path() / ".local/share/Hushleaf/backups").string(), "x");
  Type("x");
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionSave")->trigger();
  const auto errors = Messages(TMsgKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].Text.startsWith(TextBefore0("dialog.error.backup")));
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(FileEntries(file)[0], "A=a");
}

TEST_F(MainFormSync, NoBackupsWhenTheSettingIsZero) {
  SetBackupCount(0);
  Form.reset(); // a window reads the setting as it starts
  Start();
  const std::string file = SaveNamed("n.hushleaf");
  Type("x");
  Action("ActionSave")->trigger();
  EXPECT_TRUE(ListBackups((Home.Path() / ".local/share/Hushleaf/backups").string(), file).empty());
}

// ---- recovery copy ----

TEST_F(MainFormSync, ARecoveryCopyIsEncryptedAndOfferedAfterACrash) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string copy = TMainFormTestAccess::RecoveryCopy(*Form, file);
  Type("unsaved words ");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(ModeOf(copy), 0600u);
  EXPECT_EQ(ReadWholeFile(copy).find("unsaved"), std::string::npos);
  EXPECT_EQ(FileEntries(copy)[0], "A=unsaved words a");

  // The program ends without saving or asking: the window goes without a close.
  Form.reset();
  Start();
  Seam.QueueOpenFile(QString::fromStdString(file));
  Seam.QueuePassword("secret");
  Seam.QueueChoice(0);
  Action("ActionOpen")->trigger();
  const auto asked = Choices();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, TranslateQ("dialog.recovery.title"));
  EXPECT_EQ(asked[0].DefaultChoice, 0);
  EXPECT_EQ(Entries(Root())[0], "A=unsaved words a");
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(FileEntries(file)[0], "A=a");

  // The restoring window keeps the changes in a copy of its own, which replaces the one it took.
  EXPECT_FALSE(fs::exists(copy));
  const std::string own = TMainFormTestAccess::RecoveryCopy(*Form, file);
  EXPECT_NE(own, copy);
  EXPECT_EQ(FileEntries(own)[0], "A=unsaved words a");

  // Saving writes the changes and the copy goes.
  Action("ActionSave")->trigger();
  EXPECT_FALSE(fs::exists(own));
  EXPECT_EQ(FileEntries(file)[0], "A=unsaved words a");
}

// Two windows on one notebook: each keeps its own recovery copy, and a save in one removes only
// its own. After both ended without saving, every copy left (also the single copy an earlier
// version kept) is offered in turn; those restored are merged, so no window's changes are lost.
TEST_F(MainFormSync, EachWindowKeepsItsOwnRecoveryCopyAndEveryCopyIsOffered) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string folder = (Home.Path() / ".local/state/Hushleaf/recovery").string();
  auto second = std::make_unique<TMainForm>(&Seam, QStringList());
  second->show();
  Seam.QueueOpenFile(QString::fromStdString(file));
  Seam.QueuePassword("secret");
  second->findChild<QAction *>("ActionOpen")->trigger();
  ASSERT_EQ(second->FileName().toStdString(), file);
  auto *secondEditor = second->findChild<THushleafEditor *>("FEditor");
  secondEditor->setFocus();
  QTest::keyClicks(secondEditor, QStringLiteral("second "));
  TMainFormTestAccess::PauseAfterTyping(*second);
  const std::string secondCopy = TMainFormTestAccess::RecoveryCopy(*second, file);
  ASSERT_TRUE(fs::exists(secondCopy));

  // The first window saves something else: the second window's copy stays.
  Form->SelectEntry(Root()->GetChild(1), false);
  Type("first ");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  const std::string firstCopy = TMainFormTestAccess::RecoveryCopy(*Form, file);
  ASSERT_NE(firstCopy, secondCopy);
  ASSERT_TRUE(fs::exists(firstCopy));
  Action("ActionSave")->trigger();
  EXPECT_FALSE(fs::exists(firstCopy));
  ASSERT_TRUE(fs::exists(secondCopy));

  // Both end without saving; a copy under the single name of earlier versions is there too.
  Type("again ");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  ASSERT_TRUE(fs::exists(firstCopy));
  Form.reset();
  second.reset();
  {
    TDataModel model;
    LoadNotebookFile(model, file, TSecret("secret"));
    model.AddNode(nullptr, "Old")->Content = "old";
    WriteRecoveryCopy(folder, file, std::string(8, '0') + std::string(8, '1'),
                      NotebookToXml(*model.Root()), TSecret("secret"));
    fs::rename(RecoveryCopyPath(folder, file, std::string(8, '0') + std::string(8, '1')),
               RecoveryCopyPath(folder, file, ""));
  }
  const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(10);
  fs::last_write_time(firstCopy, later);
  fs::last_write_time(secondCopy, later + std::chrono::seconds(1));
  EXPECT_EQ(FindNewerRecoveryCopies(folder, file),
            (std::vector<std::string>{secondCopy, firstCopy, RecoveryCopyPath(folder, file, "")}));

  Start();
  Seam.QueueOpenFile(QString::fromStdString(file));
  Seam.QueuePassword("secret");
  Seam.QueueChoice(0); // the second window's copy: restore
  Seam.QueueChoice(0); // the first window's: restore, merged in
  Seam.QueueChoice(1); // the old single copy: discard
  Action("ActionOpen")->trigger();
  const auto asked = Choices();
  ASSERT_EQ(asked.size(), 3u);
  for (std::size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(asked[i].Text,
              QString::fromStdString(TranslateFmt("dialog.recovery.message.several",
                                                  {"n.hushleaf", std::to_string(i + 1), "3"})));
  // The second window's copy still has "B" as before the first window's save: against the file,
  // both changed it, so both texts stay side by side.
  const std::string marked = TranslateFmt("merge.conflict.theirs", {"B"});
  EXPECT_EQ(Entries(Root()),
            (std::vector<std::string>{"A=second a", "B=b", marked + "=first again b", "C=c"}));
  EXPECT_TRUE(Form->Modified());
  // All three are gone: two taken into this window's own copy, one discarded. That copy belongs
  // to a running window: no other window offers it.
  EXPECT_FALSE(fs::exists(firstCopy));
  EXPECT_FALSE(fs::exists(secondCopy));
  EXPECT_TRUE(fs::exists(TMainFormTestAccess::RecoveryCopy(*Form, file)));
  EXPECT_TRUE(FindNewerRecoveryCopies(folder, file).empty());
  // Once the window is gone without saving, it is offered.
  Form.reset();
  EXPECT_EQ(FindNewerRecoveryCopies(folder, file).size(), 1u);
}

// A recovery copy that does not open is named as such: the notebook itself opened fine. The copy
// stays for another attempt.
TEST_F(MainFormSync, ADamagedRecoveryCopyIsNamedAndKept) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string folder = (Home.Path() / ".local/state/Hushleaf/recovery").string();
  const std::string copy = RecoveryCopyPath(folder, file, "0123456789abcdef");
  fs::create_directories(folder);
  const std::string bytes = ReadWholeFile(file);
  WriteWholeFile(copy, bytes.substr(0, bytes.size() / 2));
  fs::last_write_time(copy, fs::last_write_time(file) + std::chrono::seconds(10));
  Seam.QueueOpenFile(QString::fromStdString(file));
  Seam.QueuePassword("secret");
  Seam.QueueChoice(0);
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionOpen")->trigger();
  const auto errors = Messages(TMsgKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  const QString expected = QString::fromStdString(
      TranslateFmt("dialog.error.recoverycopy", {"n.hushleaf", copy, "\x01"}));
  EXPECT_TRUE(errors[0].Text.startsWith(expected.left(expected.indexOf(u'\x01'))))
      << errors[0].Text.toStdString();
  EXPECT_FALSE(errors[0].Text.startsWith(TextBefore0("dialog.error.load")));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Entries(Root())[0], "A=a");
  EXPECT_TRUE(fs::exists(copy));
}

// A notebook named at start-up is on screen first; its recent-files entry and the question about a
// recovery copy follow the window's first paint.
TEST_F(MainFormSync, ANotebookNamedAtStartIsShownBeforeItsRecoveryCopyIsOffered) {
  const std::string file = SaveNamed("n.hushleaf");
  Type("unsaved words ");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  ASSERT_TRUE(fs::exists(TMainFormTestAccess::RecoveryCopy(*Form, file)));
  Form.reset();
  const std::string other = (Home.Path() / "other.hushleaf").string();
  WriteWholeFile(other, "x");
  AddRecentFile(other);

  Seam.QueuePassword("secret");
  Seam.QueueChoice(0);
  Start({QString::fromStdString(file)});
  EXPECT_EQ(Entries(Root())[0], "A=a");
  EXPECT_FALSE(Form->Modified());
  EXPECT_TRUE(Choices().empty());
  EXPECT_EQ(GetRecentFiles().front(), other);

  Form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Choices().empty(); }, 10000));
  EXPECT_EQ(Choices()[0].Title, TranslateQ("dialog.recovery.title"));
  EXPECT_EQ(Entries(Root())[0], "A=unsaved words a");
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(GetRecentFiles().front(), file);
}

// Node commands go through the history, not through typing: they too bring the recovery copy, and
// undoing back to what the file holds drops it.
TEST_F(MainFormSync, ANodeCommandSchedulesTheRecoveryCopyAndUndoingItDropsTheCopy) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string copy = TMainFormTestAccess::RecoveryCopy(*Form, file);
  auto *timer = Form->findChild<QTimer *>("FRecoveryTimer");
  ASSERT_NE(timer, nullptr);
  ASSERT_FALSE(timer->isActive());
  Seam.QueueText(QStringLiteral("Child"));
  Action("ActionAddChild")->trigger();
  ASSERT_TRUE(Form->Modified());
  EXPECT_TRUE(timer->isActive());
  TMainFormTestAccess::PauseAfterTyping(*Form);
  ASSERT_TRUE(fs::exists(copy));
  Tree()->setFocus();
  Action("ActionUndo")->trigger();
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(fs::exists(copy));
}

// Locking forgets the password the recovery copy is encrypted with: a pending copy is written
// first. Closing while locked with the file changed elsewhere cannot merge; it offers Save As or
// Cancel, and the check the lock put off runs after the unlock.
TEST_F(MainFormSync, LockingWritesThePendingRecoveryCopyAndALockedCloseDoesNotMerge) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string copy = TMainFormTestAccess::RecoveryCopy(*Form, file);
  Type("z");
  ASSERT_FALSE(fs::exists(copy));
  Action("ActionLock")->trigger();
  ASSERT_TRUE(Form->IsLocked());
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(FileEntries(copy)[0], "A=za");

  OtherProgramWrites(file, [](TDataModel &m) { m.AddNode(nullptr, "D")->Content = "d"; });
  const std::vector<std::string> theirs = FileEntries(file);
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  EXPECT_TRUE(Asked().empty());

  Seam.QueueChoice(1); // Cancel
  EXPECT_FALSE(Form->close());
  const auto asked = Choices();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Choices,
            QStringList({TranslateQ("dialog.changed.saveas"), TranslateQ("button.cancel")}));
  EXPECT_EQ(asked[0].EscapeChoice, 1);
  EXPECT_EQ(FileEntries(file), theirs);
  EXPECT_TRUE(Form->IsLocked());

  auto *field = Form->findChild<TLockWidget *>()->findChild<QLineEdit *>("EditPassword");
  QTest::keyClicks(field, QStringLiteral("secret"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_FALSE(Form->IsLocked());
  EXPECT_EQ(Entries(Root())[0], "A=za");
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  EXPECT_EQ(Status(), TranslateQ("status.file.changed"));
}

// An untitled notebook's recovery copy is encrypted under a random key that only the key store
// holds; after a crash a window starting untitled offers it, and saving removes copy and key.
TEST_F(MainFormSync, AnUntitledNotebooksCopyIsEncryptedUnderAKeyInTheStore) {
  KeyStore->Answers = true;
  Form.reset();
  Start();
  Type("untitled words ");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  const std::string copy = TMainFormTestAccess::RecoveryCopy(*Form, "");
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(ModeOf(copy), 0600u);
  EXPECT_EQ(ReadWholeFile(copy).find("untitled words"), std::string::npos);
  ASSERT_EQ(KeyStore->Keys.size(), 1u);
  const std::string key = KeyStore->Keys.begin()->second;
  EXPECT_EQ(key.size(), 64u);
  EXPECT_NE(ReadWholeFile(copy).find("-----BEGIN"), std::string::npos) << "armored";
  TDataModel model;
  LoadNotebookFile(model, copy, TSecret(key));
  const std::string typed = Entries(model.Root())[0];
  EXPECT_NE(typed.find("=untitled words "), std::string::npos) << typed;
  // The key is nowhere under the recovery folder, nor in the settings.
  for (const auto &entry : fs::recursive_directory_iterator(Home.Path())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(ReadWholeFile(entry.path().string()).find(key), std::string::npos) << entry.path();
    }
  }

  // A crash; the next window starts untitled and offers the copy.
  Form.reset();
  Seam.QueueChoice(0);
  Start();
  ASSERT_EQ(Choices().size(), 1u);
  EXPECT_EQ(Choices()[0].Text,
            TranslateFmtQ("dialog.recovery.message", TranslateQ("window.title.untitled")));
  EXPECT_EQ(Entries(Root())[0], typed);
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Form->FileName().isEmpty());
  // Taken into this window's own copy and key; the old ones are gone.
  EXPECT_FALSE(fs::exists(copy));
  const std::string own = TMainFormTestAccess::RecoveryCopy(*Form, "");
  EXPECT_TRUE(fs::exists(own));
  ASSERT_EQ(KeyStore->Keys.size(), 1u);
  EXPECT_NE(KeyStore->Keys.begin()->second, key);

  // Saved under a name: the untitled copy and its key go.
  Seam.QueueSaveFile(QString::fromStdString(PathOf("saved.hushleaf")));
  Seam.QueueNewPassword("secret");
  Action("ActionSave")->trigger();
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(KeyStore->Keys.empty());
}

// No key store answers: the status bar says once that the new notebook is unprotected, and no
// copy is written at all.
TEST_F(MainFormSync, WithoutAKeyStoreAnUntitledNotebookIsSaidToBeUnprotectedOnce) {
  Form.reset();
  Start();
  Type("x");
  EXPECT_EQ(Status(), TranslateQ("status.recovery.untitled.unprotected"));
  TMainFormTestAccess::PauseAfterTyping(*Form);
  Form->statusBar()->showMessage("other");
  Type("y");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  EXPECT_EQ(Status(), "other");
  const fs::path folder = Home.Path() / ".local/state/Hushleaf/recovery";
  EXPECT_FALSE(fs::exists(folder) && !fs::is_empty(folder));
}

TEST_F(MainFormSync, DiscardRemovesTheRecoveryCopyAndUntitledNotebooksGetNone) {
  const std::string file = SaveNamed("n.hushleaf");
  const std::string folder = (Home.Path() / ".local/state/Hushleaf/recovery").string();
  Type("x");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  const std::string copy = TMainFormTestAccess::RecoveryCopy(*Form, file);
  ASSERT_TRUE(fs::exists(copy));
  Form.reset();
  Start();
  Seam.QueueOpenFile(QString::fromStdString(file));
  Seam.QueuePassword("secret");
  Seam.QueueChoice(1);
  Action("ActionOpen")->trigger();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Entries(Root())[0], "A=a");

  // New: an untitled notebook has no key, so nothing is written.
  Action("ActionNew")->trigger();
  Type("y");
  TMainFormTestAccess::PauseAfterTyping(*Form);
  EXPECT_FALSE(fs::exists(folder) && !fs::is_empty(folder));
}

} // namespace
