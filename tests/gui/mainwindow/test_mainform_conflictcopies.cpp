// The conflict copies sync programs leave beside the open notebook: merged in when the notebook
// opens or a copy appears, saved, and kept with the backups; a copy under another password asks
// for it; one that cannot be read stays; unsaved changes make the merge wait for the save.
#include "core/notebook/uconflictcopies.h"
#include "core/notebook/unotebookfile.h"
#include "mainformfixture.h"

#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class MainFormConflictCopies : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // A notebook file of top-level entries given as title and body pairs.
  static void Write(const std::string &fileName,
                    const std::vector<std::pair<std::string, std::string>> &entries,
                    const std::string &password = "secret") {
    TDataModel model;
    model.Clear();
    for (const auto &[title, body] : entries)
      model.AddNode(nullptr, title)->Content = body;
    SaveNotebookFile(model, fileName, TSecret(password));
  }
  static std::vector<std::string> FileEntries(const std::string &fileName) {
    TDataModel model;
    LoadNotebookFile(model, fileName, TSecret("secret"));
    std::vector<std::string> result;
    for (int i = 0; i < model.Root()->ChildCount(); ++i)
      result.push_back(model.Root()->GetChild(i)->Title + "=" + model.Root()->GetChild(i)->Content);
    return result;
  }
  // Opens the notebook; copyPassword answers the question for a copy's own password.
  void Open(std::optional<std::optional<QString>> copyPassword = std::nullopt) {
    Seam.QueueOpenFile(QString::fromStdString(Notebook));
    Seam.QueuePassword("secret");
    if (copyPassword)
      Seam.QueuePassword(*copyPassword);
    Action("ActionOpen")->trigger();
    ASSERT_EQ(Form->FileName().toStdString(), Notebook);
  }
  // The copies kept with the backups.
  std::vector<std::string> Kept() const {
    std::vector<std::string> kept;
    const std::string prefix = NotebookCopyKey(Notebook) + ".conflict.";
    if (fs::exists(DefaultBackupFolder()))
      for (const auto &entry : fs::directory_iterator(DefaultBackupFolder()))
        if (entry.path().filename().string().starts_with(prefix))
          kept.push_back(entry.path().string());
    return kept;
  }
  QString Status() const { return Form->statusBar()->currentMessage(); }

  const std::string Notebook = (Home.Path() / "notes.hushleaf").string();
  const std::string Syncthing =
      (Home.Path() / "notes.sync-conflict-20240102-030405-ABCDEFG.hushleaf").string();
  const std::string Nextcloud =
      (Home.Path() / "notes (conflicted copy 2024-01-02 030405).hushleaf").string();
  const std::string Dropbox =
      (Home.Path() / "notes (Ann's conflicted copy 2024-01-02).hushleaf").string();
};

TEST_F(MainFormConflictCopies, OpeningMergesEveryCopySavesAndKeepsTheCopiesWithTheBackups) {
  Write(Notebook, {{"A", "a"}, {"B", "b"}});
  Write(Syncthing, {{"A", "a"}, {"B", "b"}, {"C", "from syncthing"}});
  Write(Nextcloud, {{"A", "changed"}, {"B", "b"}});
  // Another notebook's copy is none of this one's.
  const std::string other =
      (Home.Path() / "other (conflicted copy 2024-01-02 030405).hushleaf").string();
  Write(other, {{"X", "x"}});
  Open();
  QTRY_VERIFY(FindConflictCopies(Notebook).empty());

  const std::vector<std::string> merged = {"A=a", "A (changed elsewhere)=changed", "B=b",
                                           "C=from syncthing"};
  EXPECT_EQ(FileEntries(Notebook), merged);
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->Model()->Root()->ChildCount(), 4);
  EXPECT_EQ(Kept().size(), 2u);
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(Status().contains("2 conflict copies")) << Status().toStdString();
  EXPECT_TRUE(Status().contains("1 entry differed")) << Status().toStdString();
  // The version the merge replaced is a backup, as before every save.
  ASSERT_EQ(ListBackups(DefaultBackupFolder(), Notebook).size(), 1u);
  TDataModel before;
  LoadNotebookFile(before, ListBackups(DefaultBackupFolder(), Notebook)[0].Path, TSecret("secret"));
  EXPECT_EQ(before.Root()->ChildCount(), 2);
}

TEST_F(MainFormConflictCopies, ACopyWithNothingNewIsKeptWithoutWritingTheNotebook) {
  Write(Notebook, {{"A", "a"}, {"B", "b"}});
  Write(Syncthing, {{"A", "a"}, {"B", "b"}});
  const std::string before = ReadWholeFile(Notebook);
  Open();
  QTRY_VERIFY(!fs::exists(Syncthing));
  EXPECT_EQ(ReadWholeFile(Notebook), before);
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Kept().size(), 1u);
  EXPECT_TRUE(Status().contains("held nothing new")) << Status().toStdString();
}

TEST_F(MainFormConflictCopies, ACopyUnderAnotherPasswordAsksAndOneThatCannotBeReadStays) {
  Write(Notebook, {{"A", "a"}});
  Write(Dropbox, {{"A", "a"}, {"D", "from dropbox"}}, "other");
  WriteWholeFile(Syncthing, "damaged");
  Open(QString("other"));
  QTRY_VERIFY(!fs::exists(Dropbox));
  // The copy's own password was asked for by its name.
  const TDialogRequest &asked = Seam.LastRequest();
  EXPECT_EQ(asked.Kind, TDialogRequestKind::AskPassword);
  EXPECT_TRUE(asked.PasswordFile.endsWith(QString::fromStdString(fs::path(Dropbox).filename())))
      << asked.PasswordFile.toStdString();
  EXPECT_EQ(FileEntries(Notebook), (std::vector<std::string>{"A=a", "D=from dropbox"}));
  EXPECT_EQ(ReadWholeFile(Syncthing), "damaged");
  EXPECT_TRUE(Status().contains("cannot be read")) << Status().toStdString();
  // The damaged copy is told once: a change in the folder does not bring it up again.
  Form->statusBar()->clearMessage();
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  const auto *check = Form->findChild<QTimer *>("FConflictCopyCheck");
  ASSERT_TRUE(check);
  QTRY_VERIFY(!check->isActive());
  EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
}

TEST_F(MainFormConflictCopies, APasswordNotGivenLeavesCopyAndNotebookAsTheyWere) {
  Write(Notebook, {{"A", "a"}});
  Write(Syncthing, {{"A", "a"}, {"S", "s"}}, "other");
  const std::string copyBytes = ReadWholeFile(Syncthing);
  const std::string notebookBytes = ReadWholeFile(Notebook);
  Open(std::optional<QString>());
  QTRY_VERIFY(Status().contains("another password"));
  EXPECT_EQ(ReadWholeFile(Notebook), notebookBytes);
  EXPECT_EQ(ReadWholeFile(Syncthing), copyBytes);
  EXPECT_FALSE(Form->Modified());
  EXPECT_TRUE(Kept().empty());
}

TEST_F(MainFormConflictCopies, ACopyAppearingBesideUnsavedChangesWaitsForTheSave) {
  Write(Notebook, {{"A", "a"}});
  Open();
  ForgetAsked();
  // Unsaved changes, as typing makes them.
  Editor()->setFocus();
  QTest::keyClicks(Editor(), "typed ");
  ASSERT_TRUE(Form->Modified());
  Write(Syncthing, {{"A", "a"}, {"S", "from the copy"}});
  TMainFormTestAccess::CheckFileOnDisk(*Form);
  QTRY_VERIFY(Status().contains("once the notebook is saved"));
  EXPECT_TRUE(fs::exists(Syncthing));

  Action("ActionSave")->trigger();
  QTRY_VERIFY(!fs::exists(Syncthing));
  // Both files' "A" hold the same text, so the copy's pairs with ours (the newest version both
  // know): one "A" with what was typed, and the copy's new entry.
  EXPECT_EQ(FileEntries(Notebook), (std::vector<std::string>{"A=typed a\n", "S=from the copy"}));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Kept().size(), 1u);
}

} // namespace
