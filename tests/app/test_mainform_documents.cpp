// Document commands: New, Open, Save, Save As, Set Password, the save question and the close
// check, driven through the scripted seam against real notebook files.
#include "mainformfixture.h"

#include <QApplication>
#include <QTest>

#include <filesystem>

namespace {

// Drives the main form's document commands and checks what each leaves behind. A test first queues
// its answers in Seam, then runs a command or closes the form, because a question without a queued
// answer fails the test. Afterwards it looks at three places: the form's own state, the questions
// recorded in Seam.Calls, and the written file. The file is read back through a separate
// TDataModel, so the check does not lean on what the form holds in memory. SetUp shows the window
// and waits until it is active, which the checks on the focused widget depend on.
class MainFormDocuments : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // Only joins the name to the test's home folder and creates nothing. A name such as
  // "missing/b.hushleaf" therefore points into a folder that does not exist, which is how the
  // tests make a write fail.
  QString PathOf(const std::string &name) const {
    return QString::fromStdString((Home.Path() / name).string());
  }
  // A notebook file with one top-level entry of the given title.
  QString WriteNotebook(const std::string &name, const std::string &password,
                        const std::string &title) {
    // A new model already has one top-level entry, so renaming that one gives a file with exactly
    // one title. The form's own model is not involved.
    TDataModel model;
    model.Password = password;
    model.RenameNode(model.Root()->GetChild(0), title);
    model.SaveToFile(PathOf(name).toStdString());
    return PathOf(name);
  }
  // The top-level titles of a notebook file opened with password; empty when it does not open.
  static std::vector<std::string> TitlesIn(const QString &fileName, const std::string &password) {
    TDataModel model;
    model.Password = password;
    // A wrong password and a file that is not there both end as an empty list. A test that expects
    // a password to be refused should also open the same file with the right one, or a missing
    // file would pass as well.
    try {
      model.LoadFromFile(fileName.toStdString());
    } catch (const std::exception &) {
      return {};
    }
    return ChildTitles(model.Root());
  }
  // One edit, as the user types it.
  void Edit() {
    // ASSERT_TRUE leaves only this helper when it fails; the calling test runs on with the failure
    // recorded.
    Editor()->setFocus();
    QTest::keyClick(Editor(), Qt::Key_Z);
    ASSERT_TRUE(Form->Modified());
  }
  // Gives the current notebook a file and a password, and a first entry titled title.
  QString SaveAsNamed(const std::string &name, const std::string &title = "Named") {
    // The rename comes before the save so that the title reaches the file. The checks below are
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    Form->Model()->RenameNode(Root()->GetChild(0), title);
    Seam.SaveNames.push_back(PathOf(name));
    Seam.NewPasswords.push_back("secret");
    Form->ActionSaveAsExecute();
    EXPECT_EQ(Form->FileName(), PathOf(name));
    EXPECT_FALSE(Form->Modified());
    // Drops the two dialogs of this save, so that a test counting calls afterwards sees only those
    // of its own command.
    Seam.Calls.clear();
    return PathOf(name);
  }
  // The newest file comes first in this list, and the tests compare the order too.
  std::vector<std::string> Recent() const { return GetRecentFiles(); }

  // The window title of a notebook without a file; an unsaved change appends " *" to it.
  const std::string Untitled = "Untitled - Hushleaf";
};

TEST_F(MainFormDocuments, NewOnAnUnchangedNotebookAsksNothing) {
  // Kept for comparing addresses only. After New the node may be gone, so nothing is read through
  // this pointer.
  TEntryTreeNode *old = Root()->GetChild(0);
  // Added through the model and not by typing, so the form must not count it as an edit: no
  // question follows. It also makes two entries, and the count of 1 after New proves that the old
  // tree was replaced.
  Form->Model()->AddNode(nullptr, "Extra");
  Form->ActionNewExecute();
  EXPECT_TRUE(Seam.Calls.empty());
  ASSERT_EQ(Root()->ChildCount(), 1);
  EXPECT_NE(Form->CurrentEntry(), old);
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
  EXPECT_EQ(Root()->GetChild(0)->Title, Translate("tree.defaultnode"));
  EXPECT_EQ(QApplication::focusWidget(), Editor());
  EXPECT_TRUE(Form->Model()->Password.empty());
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled);
}

TEST_F(MainFormDocuments, NewOnAChangedNotebookFollowsTheAnswer) {
  Edit();
  Seam.Answers.push_back(TMsgAnswer::Cancel);
  Form->ActionNewExecute();
  ASSERT_EQ(Seam.Calls.size(), 1u);
  EXPECT_EQ(Seam.Calls[0].Kind, TMsgKind::Confirmation);
  EXPECT_EQ(Seam.Calls[0].Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(Seam.Calls[0].Title.toStdString(), Translate("dialog.save.title"));
  EXPECT_EQ(Seam.Calls[0].Text.toStdString(), Translate("dialog.save.message"));
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled + " *");

  // The cancelled round left the letter typed by Edit in place. No now discards it, which the
  // default content of the first entry confirms.
  Seam.Answers.push_back(TMsgAnswer::No);
  Form->ActionNewExecute();
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Root()->GetChild(0)->Content, Translate("tree.defaultcontent"));
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled);
}

// Yes whose save does not take place keeps the notebook, as Cancel does.
TEST_F(MainFormDocuments, NewAfterYesWithoutASaveKeepsTheNotebook) {
  Edit();
  TEntryTreeNode *entry = Form->CurrentEntry();
  // A copy, because the loop has to compare the entry with its text from before the first attempt.
  const std::string body = entry->Content;
  // The file dialog cancelled; then the password dialog cancelled; then the write failing.
  Seam.Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes, TMsgAnswer::Yes};
  // Each round gets one question further. Round 1 stops at the file dialog and takes no password,
  // round 2 stops at the password, and round 3 has both but its folder is missing. That makes
  // three file names but only two passwords.
  Seam.SaveNames = {std::nullopt, PathOf("a.hushleaf"), PathOf("missing/b.hushleaf")};
  Seam.NewPasswords = {std::nullopt, "pw"};
  for (int i = 0; i < 3; ++i) {
    Form->ActionNewExecute();
    EXPECT_EQ(Form->CurrentEntry(), entry);
    EXPECT_EQ(entry->Content, body);
    EXPECT_TRUE(Form->Modified());
  }
  // An extra question would already have failed in the seam, and a skipped one would leave its
  // answer queued. Together these show that each round went exactly as far as planned.
  EXPECT_TRUE(Seam.AllUsed());
  EXPECT_EQ(Seam.MessagesOfKind(TMsgKind::Error).size(), 1u); // the failed write says why
}

TEST_F(MainFormDocuments, NewAfterYesSavesThenStartsAFreshNotebook) {
  Edit();
  Seam.Answers.push_back(TMsgAnswer::Yes);
  Seam.SaveNames.push_back(PathOf("kept.hushleaf"));
  Seam.NewPasswords.push_back("pw");
  Form->ActionNewExecute();
  // Edit changes the text and not the title, so the saved entry still has the default one.
  EXPECT_EQ(TitlesIn(PathOf("kept.hushleaf"), "pw"),
            (std::vector<std::string>{Translate("tree.defaultnode")}));
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled);
}

TEST_F(MainFormDocuments, OpenReplacesTheNotebookOnlyOnSuccess) {
  const QString file = WriteNotebook("diary.hushleaf", "right", "Diary");
  Edit();
  const std::string title = Form->windowTitle().toStdString();
  TEntryTreeNode *entry = Form->CurrentEntry();

  // The save question answered No, then: file dialog cancelled; password cancelled; an empty
  // password; a wrong password.
  Seam.Answers = {TMsgAnswer::No, TMsgAnswer::No, TMsgAnswer::No, TMsgAnswer::No};
  // Four rounds use four file names but three passwords, since the first ends at the file dialog.
  // The seam reports the empty password as cancelled, so only "wrong" gets as far as loading the
  // file.
  Seam.OpenNames = {std::nullopt, file, file, file};
  Seam.Passwords = {std::nullopt, "", "wrong"};
  for (int i = 0; i < 4; ++i) {
    Form->ActionOpenExecute();
    EXPECT_EQ(Form->CurrentEntry(), entry);
    // Answering No to the save question does not clear the flag by itself; that waits until
    // another notebook has really been loaded.
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(Form->windowTitle().toStdString(), title);
    EXPECT_TRUE(Form->FileName().isEmpty());
  }
  EXPECT_TRUE(Seam.AllUsed());
  const auto errors = Seam.MessagesOfKind(TMsgKind::Error);
  ASSERT_EQ(errors.size(), 1u); // only the wrong password
  // Only the text before the placeholder is compared, because the rest is filled in at run time. A
  // translation without "{0}" is compared whole, as find then returns npos and substr takes
  // everything.
  const std::string loadError = Translate("dialog.error.load");
  EXPECT_EQ(errors[0].Text.toStdString().substr(0, loadError.find("{0}")),
            loadError.substr(0, loadError.find("{0}")));
  // The refused password must not stay in the notebook that is still open, or a later save could
  // use it.
  EXPECT_EQ(Form->Model()->Password, "");
  EXPECT_TRUE(Recent().empty());

  Seam.Answers.push_back(TMsgAnswer::No);
  Seam.OpenNames.push_back(file);
  Seam.Passwords.push_back("right");
  Form->ActionOpenExecute();
  EXPECT_EQ(Form->FileName(), file);
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->Model()->Password, "right");
  EXPECT_EQ(Form->CurrentEntry()->Title, "Diary");
  EXPECT_EQ(QApplication::focusWidget(), Editor());
  EXPECT_EQ(Form->windowTitle(), "diary.hushleaf - Hushleaf");
  EXPECT_EQ(Recent(), (std::vector<std::string>{file.toStdString()}));
  // The password prompt is the last call recorded, so a successful open shows no message box after
  // it.
  EXPECT_EQ(Seam.Calls.back().What, TSeamCall::Password);
  EXPECT_EQ(Seam.Calls.back().Title.toStdString(), Translate("password.decrypt.title"));
  EXPECT_EQ(Seam.Calls.back().Text.toStdString(), Translate("password.decrypt.label"));
}

TEST_F(MainFormDocuments, OpenOnAnUnchangedNotebookAsksNoSaveQuestion) {
  const QString file = WriteNotebook("plain.hushleaf", "pw", "Plain");
  Seam.OpenNames.push_back(file);
  Seam.Passwords.push_back("pw");
  Form->ActionOpenExecute();
  // Exactly the file dialog and the password prompt; a save question would have come as a third
  // call.
  ASSERT_EQ(Seam.Calls.size(), 2u);
  EXPECT_EQ(Seam.Calls[0].What, TSeamCall::OpenDialog);
  EXPECT_EQ(Seam.Calls[0].FileOptions.DefaultExtension, "hushleaf");
  EXPECT_EQ(Seam.Calls[0].FileOptions.Filter, "Hushleaf Files (*.hushleaf);;All Files (*)");
  EXPECT_EQ(Form->CurrentEntry()->Title, "Plain");
}

TEST_F(MainFormDocuments, SaveOnAnUntitledNotebookRunsSaveAs) {
  Edit();
  Seam.SaveNames.push_back(PathOf("first.hushleaf"));
  Seam.NewPasswords.push_back("pw");
  Form->ActionSaveExecute();
  ASSERT_EQ(Seam.Calls.size(), 2u);
  EXPECT_EQ(Seam.Calls[0].What, TSeamCall::SaveDialog);
  EXPECT_EQ(Seam.Calls[0].FileOptions.DefaultExtension, "hushleaf");
  EXPECT_EQ(Seam.Calls[0].FileOptions.Filter, "Hushleaf Files (*.hushleaf);;All Files (*)");
  EXPECT_EQ(Seam.Calls[1].What, TSeamCall::NewPassword);
  EXPECT_EQ(Seam.Calls[1].Title.toStdString(), Translate("password.encrypt.title"));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "first.hushleaf - Hushleaf");
  EXPECT_EQ(Recent(), (std::vector<std::string>{PathOf("first.hushleaf").toStdString()}));
  EXPECT_EQ(TitlesIn(PathOf("first.hushleaf"), "pw").size(), 1u);
  // The line changed by Edit is marked Saved after the write, not left as an unsaved change.
  EXPECT_EQ(Editor()->LineChange(0), THushleafEditor::TLineChange::Saved);
}

TEST_F(MainFormDocuments, SaveOnANamedNotebookWritesWithoutAnyDialog) {
  const QString file = SaveAsNamed("named.hushleaf");
  // The second title proves that the save writes the current tree. Edit is still needed to set the
  // modified flag, which the save must then clear.
  Form->Model()->AddNode(nullptr, "Later");
  Edit();
  Form->ActionSaveExecute();
  EXPECT_TRUE(Seam.Calls.empty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(TitlesIn(file, "secret"), (std::vector<std::string>{"Named", "Later"}));
}

TEST_F(MainFormDocuments, SaveAsAlwaysAsksForANewPasswordAndLaterSavesUseIt) {
  SaveAsNamed("one.hushleaf");
  // Cancelling the password keeps the file name and the old password.
  Seam.SaveNames.push_back(PathOf("two.hushleaf"));
  Seam.NewPasswords.push_back(std::nullopt);
  Form->ActionSaveAsExecute();
  EXPECT_EQ(Form->FileName(), PathOf("one.hushleaf"));
  EXPECT_EQ(Form->Model()->Password, "secret");

  Seam.SaveNames.push_back(PathOf("two.hushleaf"));
  Seam.NewPasswords.push_back("other");
  Form->ActionSaveAsExecute();
  EXPECT_EQ(Form->FileName(), PathOf("two.hushleaf"));
  // The old password must not open the new file. The next check opens the same file with the new
  // one, so the empty list here cannot come from a missing file.
  EXPECT_TRUE(TitlesIn(PathOf("two.hushleaf"), "secret").empty());
  EXPECT_EQ(TitlesIn(PathOf("two.hushleaf"), "other"), (std::vector<std::string>{"Named"}));
  Form->Model()->AddNode(nullptr, "More");
  Edit();
  Form->ActionSaveExecute();
  EXPECT_EQ(TitlesIn(PathOf("two.hushleaf"), "other"), (std::vector<std::string>{"Named", "More"}));
  // The later save comes first, and two.hushleaf appears once although it was saved twice.
  EXPECT_EQ(Recent(), (std::vector<std::string>{PathOf("two.hushleaf").toStdString(),
                                                PathOf("one.hushleaf").toStdString()}));
}

TEST_F(MainFormDocuments, FailedWriteKeepsNameFlagAndTitle) {
  const QString file = SaveAsNamed("kept.hushleaf");
  Edit();
  // The folder does not exist, so the command gets through both dialogs and fails only at the
  // write.
  Seam.SaveNames.push_back(PathOf("no folder/x.hushleaf"));
  Seam.NewPasswords.push_back("new");
  Form->ActionSaveAsExecute();
  const auto errors = Seam.MessagesOfKind(TMsgKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  const std::string saveError = Translate("dialog.error.save");
  EXPECT_EQ(errors[0].Text.toStdString().substr(0, saveError.find("{0}")),
            saveError.substr(0, saveError.find("{0}")));
  EXPECT_EQ(errors[0].Title, "");
  EXPECT_EQ(Form->FileName(), file);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "kept.hushleaf - Hushleaf *");
  EXPECT_EQ(Form->Model()->Password, "new"); // the password entered stays
}

TEST_F(MainFormDocuments, SetPasswordRewritesANamedNotebookAndSaysSo) {
  const QString file = SaveAsNamed("pw.hushleaf");
  Edit();
  Seam.NewPasswords.push_back("changed");
  Form->ActionSetPasswordExecute();
  // The first call is the set-password dialog, the second the success message. No file dialog
  // appears, because the notebook already has a file. The message has only an OK button, so it
  // needs no scripted answer.
  ASSERT_EQ(Seam.Calls.size(), 2u);
  EXPECT_EQ(Seam.Calls[1].Kind, TMsgKind::Information);
  EXPECT_EQ(Seam.Calls[1].Title.toStdString(), Translate("dialog.success.title"));
  EXPECT_EQ(Seam.Calls[1].Text.toStdString(), Translate("dialog.success.password"));
  EXPECT_EQ(Form->windowTitle(), "pw.hushleaf - Hushleaf");
  EXPECT_EQ(TitlesIn(file, "changed"), (std::vector<std::string>{"Named"}));
}

TEST_F(MainFormDocuments, SetPasswordOnAnUntitledNotebook) {
  // Cancelled: nothing. Then the save dialog cancelled: the password stays, the notebook is
  // modified and still untitled.
  Seam.NewPasswords = {std::nullopt, "first"};
  Seam.SaveNames = {std::nullopt};
  Form->ActionSetPasswordExecute();
  EXPECT_FALSE(Form->Modified());
  Form->ActionSetPasswordExecute();
  EXPECT_EQ(Form->Model()->Password, "first");
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Form->FileName().isEmpty());

  // The password kept from the cancelled attempt does not shorten the next one: the command asks
  // for a password and a file again, and the file opens with "second".
  Seam.NewPasswords.push_back("second");
  Seam.SaveNames.push_back(PathOf("set.hushleaf"));
  Form->ActionSetPasswordExecute();
  EXPECT_EQ(Form->FileName(), PathOf("set.hushleaf"));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(TitlesIn(PathOf("set.hushleaf"), "second").size(), 1u);
  EXPECT_TRUE(Seam.AllUsed());
}

using MainFormClose = MainFormDocuments;

TEST_F(MainFormClose, UnchangedNotebookClosesWithoutAsking) {
  EXPECT_TRUE(Form->close());
  EXPECT_TRUE(Seam.Calls.empty());
}

TEST_F(MainFormClose, NamedNotebookWithPasswordIsSavedWithoutAsking) {
  const QString file = SaveAsNamed("auto.hushleaf");
  Form->Model()->AddNode(nullptr, "Unsaved");
  Edit();
  // With a file name and a password at hand, closing has nothing left to ask and saves by itself.
  // The form object outlives its closed window, so its flag can still be read.
  EXPECT_TRUE(Form->close());
  EXPECT_TRUE(Seam.Calls.empty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(TitlesIn(file, "secret"), (std::vector<std::string>{"Named", "Unsaved"}));
}

TEST_F(MainFormClose, FailedAutomaticSaveAsksWhetherToQuit) {
  std::filesystem::create_directory(Home.Path() / "folder");
  SaveAsNamed("folder/auto.hushleaf");
  // Removing the folder after the first save leaves the form with a file name and password it can
  // no longer write to, so the automatic save must fail.
  std::filesystem::remove_all(Home.Path() / "folder");
  Edit();
  // One answer is enough for two boxes: the error box has only OK and is answered by the seam, so
  // No goes to the question whether to quit.
  Seam.Answers = {TMsgAnswer::No};
  EXPECT_FALSE(Form->close());
  ASSERT_EQ(Seam.Calls.size(), 2u);
  EXPECT_EQ(Seam.Calls[0].Kind, TMsgKind::Error);
  EXPECT_EQ(Seam.Calls[0].Title.toStdString(), Translate("dialog.error.title"));
  const std::string autosave = Translate("dialog.error.autosave");
  EXPECT_EQ(Seam.Calls[0].Text.toStdString().substr(0, autosave.find("{0}")),
            autosave.substr(0, autosave.find("{0}")));
  EXPECT_EQ(Seam.Calls[1].Kind, TMsgKind::Warning);
  EXPECT_EQ(Seam.Calls[1].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(Seam.Calls[1].Title.toStdString(), Translate("dialog.confirmexit.title"));
  EXPECT_EQ(Seam.Calls[1].Text.toStdString(), Translate("dialog.confirmexit.message"));
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "auto.hushleaf - Hushleaf *");

  Seam.Answers = {TMsgAnswer::Yes};
  EXPECT_TRUE(Form->close());
  // Quitting after the failed save gives up the changes. The flag stays set because nothing was
  // written.
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormClose, ChangedUntitledNotebookGetsTheSaveQuestion) {
  Edit();
  // Cancel; Yes with the file dialog cancelled (no save: stays open); No closes.
  Seam.Answers = {TMsgAnswer::Cancel, TMsgAnswer::Yes, TMsgAnswer::No};
  // Only the second close, answered Yes, reaches the file dialog. Cancelling there ends the
  // attempt before a password is asked for, so none is scripted.
  Seam.SaveNames = {std::nullopt};
  EXPECT_FALSE(Form->close());
  EXPECT_FALSE(Form->close());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Form->close());
  EXPECT_TRUE(Seam.AllUsed());
}

TEST_F(MainFormClose, YesWithASuccessfulSaveCloses) {
  Edit();
  Seam.Answers = {TMsgAnswer::Yes};
  Seam.SaveNames = {PathOf("closing.hushleaf")};
  Seam.NewPasswords = {"pw"};
  EXPECT_TRUE(Form->close());
  EXPECT_EQ(TitlesIn(PathOf("closing.hushleaf"), "pw").size(), 1u);
}

using MainFormCommandLine = TMainFormTest;

TEST_F(MainFormCommandLine, FirstArgumentIsOpenedBeforeTheWindowShows) {
  // This fixture does not call Start in SetUp. The file and the password have to be ready first,
  // because the notebook is opened within Start.
  TDataModel model;
  model.Password = "pw";
  model.RenameNode(model.Root()->GetChild(0), "From disk");
  const std::string file = (Home.Path() / "start.hushleaf").string();
  model.SaveToFile(file);
  Seam.Passwords.push_back("pw");
  // The second argument names a file that was never written. Only one password is scripted, so an
  // attempt to open it as well would show up as a failure or a different title.
  Start({QString::fromStdString(file), QString::fromStdString(file + ".other")});
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->FileName().toStdString(), file);
  EXPECT_EQ(Form->CurrentEntry()->Title, "From disk");
  EXPECT_EQ(Form->windowTitle(), "start.hushleaf - Hushleaf");
  EXPECT_TRUE(Seam.AllUsed());
}

TEST_F(MainFormCommandLine, WrongPasswordKeepsTheNewNotebook) {
  TDataModel model;
  model.Password = "pw";
  const std::string file = (Home.Path() / "start.hushleaf").string();
  model.SaveToFile(file);
  Seam.Passwords.push_back("nope");
  Start({QString::fromStdString(file)});
  // The load error is shown once, and the form is left with an untitled notebook whose first entry
  // is selected, as after a start without arguments.
  EXPECT_EQ(Seam.MessagesOfKind(TMsgKind::Error).size(), 1u);
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
}

} // namespace
