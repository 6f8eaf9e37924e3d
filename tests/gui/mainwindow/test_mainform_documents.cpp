// Document commands: New, Open, Save, Save As, Set Password, the save question and the close
// check, driven through the scripted seam against real notebook files.
#include "core/notebook/unotebookfile.h"
#include "mainformfixture.h"

#include "core/crypto/uhushleafcrypto.h"

#include <QApplication>
#include <QStatusBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Each test here queues its answers in Seam first, then triggers an action and checks three
// things: what was asked, the state of the form, and the files on disk. The answers have to be
// queued before the trigger, in the order the dialogs will come up, because the action runs
// through its dialogs before trigger() returns.
class MainFormDocuments : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    Form->show();
    // Several tests compare QApplication::focusWidget() with the editor, and that needs an active
    // window. The wait therefore belongs in the setup, and a window that does not become active
    // fails the test here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // The name may include a folder, as in "missing/b.hushleaf". Nothing is created here, so a
  // folder that does not exist makes a later write fail, and some tests rely on that.
  QString PathOf(const std::string &name) const {
    return QString::fromStdString((Home.Path() / name).string());
  }
  // A notebook file with one top-level entry of the given title.
  QString WriteNotebook(const std::string &name, const std::string &password,
                        const std::string &title) {
    TDataModel model;
    // A fresh model already holds one top-level entry. Renaming it, instead of adding another,
    // leaves the file with exactly one title.
    model.RenameNode(model.Root()->GetChild(0), title);
    SaveNotebookFile(model, PathOf(name).toStdString(), TSecret(password));
    return PathOf(name);
  }
  // The top-level titles of a notebook file opened with password; empty when it does not open.
  static std::vector<std::string> TitlesIn(const QString &fileName, const std::string &password) {
    TDataModel model;
    // Whatever the load throws as a std::exception becomes an empty list, so a wrong password and
    // an absent file look the same to the caller. A test that expects an empty list should also
    // show that the file opens with the right password.
    try {
      LoadNotebookFile(model, fileName.toStdString(), TSecret(password));
    } catch (const std::exception &) {
      return {};
    }
    return ChildTitles(model.Root());
  }
  // One edit, as the user types it.
  void Edit() {
    Editor()->setFocus();
    QTest::keyClick(Editor(), Qt::Key_Z);
    // A failed ASSERT returns from this helper only. The calling test goes on, now with a notebook
    // that is not modified, so its later failures may follow from this one.
    ASSERT_TRUE(Form->Modified());
  }
  // Gives the current notebook a file and a password, and a first entry titled title.
  QString SaveAsNamed(const std::string &name, const std::string &title = "Named") {
    Form->Model()->RenameNode(Root()->GetChild(0), title);
    // Save As asks for the file first and the password second, so the answers are queued in that
    // order. "secret" is the password that tests using this helper later pass to TitlesIn.
    Seam.QueueSaveFile(PathOf(name));
    Seam.QueueNewPassword("secret");
    Action("ActionSaveAs")->trigger();
    // These are EXPECT and not ASSERT because the function returns a value, and the ASSERT macros
    // compile only in functions returning void.
    EXPECT_EQ(Form->FileName(), PathOf(name));
    EXPECT_FALSE(Form->Modified());
    // Drops the two dialogs of this preparation, so that a test can count Asked() from zero for
    // its own actions.
    ForgetAsked();
    return PathOf(name);
  }
  std::vector<std::string> Recent() const { return GetRecentFiles(); }
  std::string Password() const { return std::string(Form->Document().Password().View()); }

  // The title of an unmodified notebook without a file. A modified one has " *" after it, which
  // the tests append where they need it.
  const std::string Untitled = "Untitled - Hushleaf";
};

TEST_F(MainFormDocuments, NewOnAnUnchangedNotebookAsksNothing) {
  TEntryTreeNode *old = Root()->GetChild(0);
  // Adding through the model does not mark the notebook as modified, so New still has nothing to
  // ask. The extra entry makes the count below meaningful: two top-level entries before New, one
  // after it.
  Form->Model()->AddNode(nullptr, "Extra");
  Action("ActionNew")->trigger();
  EXPECT_TRUE(Asked().empty());
  ASSERT_EQ(Root()->ChildCount(), 1);
  EXPECT_NE(Form->CurrentEntry(), old);
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
  EXPECT_EQ(Root()->GetChild(0)->Title, Translate("tree.defaultnode"));
  EXPECT_EQ(QApplication::focusWidget(), Editor());
  EXPECT_TRUE(Password().empty());
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled);
}

TEST_F(MainFormDocuments, NewOnAChangedNotebookFollowsTheAnswer) {
  Edit();
  Seam.QueueMessage(TMsgAnswer::Cancel);
  Action("ActionNew")->trigger();
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].MsgKind, TMsgKind::Confirmation);
  EXPECT_EQ(Asked()[0].Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(Asked()[0].Title.toStdString(), Translate("dialog.save.title"));
  EXPECT_EQ(Asked()[0].Text.toStdString(), Translate("dialog.save.message"));
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled + " *");

  // Cancel left the notebook modified, so the same edit brings the question up a second time
  // without typing again.
  Seam.QueueMessage(TMsgAnswer::No);
  Action("ActionNew")->trigger();
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Root()->GetChild(0)->Content, Translate("tree.defaultcontent"));
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled);
}

// Yes whose save does not take place keeps the notebook, as Cancel does.
TEST_F(MainFormDocuments, NewAfterYesWithoutASaveKeepsTheNotebook) {
  Edit();
  TEntryTreeNode *entry = Form->CurrentEntry();
  // The text is taken after the edit, so the comparison in the loop covers the typed character as
  // well as the original content.
  const std::string body = Body(entry);
  // Each script queues what follows the Yes: the file dialog cancelled, then the password
  // cancelled after a file was chosen, then a write into a folder that does not exist. The last
  // needs one more answer, for the error message.
  const std::function<void()> saveFails[] = {[this] { Seam.QueueSaveFile(std::nullopt); },
                                             [this] {
                                               Seam.QueueSaveFile(PathOf("a.hushleaf"));
                                               Seam.QueueNewPassword(std::nullopt);
                                             },
                                             [this] {
                                               Seam.QueueSaveFile(PathOf("missing/b.hushleaf"));
                                               Seam.QueueNewPassword("pw");
                                               Seam.QueueMessage(
                                                   TMsgAnswer::OK); // the failed write says why
                                             }};
  // The rounds share one notebook. Each must leave it modified, or the next New would not ask and
  // its queued Yes would be left over.
  for (const auto &script : saveFails) {
    Seam.QueueMessage(TMsgAnswer::Yes);
    script();
    Action("ActionNew")->trigger();
    // Zero means every scripted dialog really came up. Without this check a round could pass
    // because New stopped earlier than intended.
    EXPECT_EQ(Seam.PendingAnswers(), 0);
    EXPECT_EQ(Form->CurrentEntry(), entry);
    EXPECT_EQ(Body(entry), body);
    EXPECT_TRUE(Form->Modified());
  }
  // A file name was chosen in the second round, but the password was cancelled. Choosing a name
  // must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(PathOf("a.hushleaf").toStdString()));
}

TEST_F(MainFormDocuments, NewAfterYesSavesThenStartsAFreshNotebook) {
  Edit();
  Seam.QueueMessage(TMsgAnswer::Yes);
  Seam.QueueSaveFile(PathOf("kept.hushleaf"));
  Seam.QueueNewPassword("pw");
  Action("ActionNew")->trigger();
  // Reading the file back shows that the save happened before the notebook was replaced. The title
  // is still the default one because Edit types into the content.
  EXPECT_EQ(TitlesIn(PathOf("kept.hushleaf"), "pw"),
            (std::vector<std::string>{Translate("tree.defaultnode")}));
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->windowTitle().toStdString(), Untitled);
}

TEST_F(MainFormDocuments, OpenReplacesTheNotebookOnlyOnSuccess) {
  const QString file = WriteNotebook("diary.hushleaf", "right", "Diary");
  Edit();
  // Taken after the edit, so it includes the " *" and the loop also checks that a failed open does
  // not remove the mark.
  const std::string title = Form->windowTitle().toStdString();
  TEntryTreeNode *entry = Form->CurrentEntry();

  // The save question answered No, then: file dialog cancelled; password cancelled; an empty
  // password; a wrong password, then the prompt that comes back cancelled; a damaged file.
  const QString damaged = PathOf("damaged.hushleaf");
  WriteWholeFile(damaged.toStdString(), "-----BEGIN-----\nnot base64 at all\n");
  // The answers each script queues follow the No given to the save question. A wrong password
  // takes two of them, since the prompt returns and has to be cancelled, while the damaged file
  // takes a password and then an OK for its error message.
  const std::function<void()> openFails[] = {[this] { Seam.QueueOpenFile(std::nullopt); },
                                             [&] {
                                               Seam.QueueOpenFile(file);
                                               Seam.QueuePassword(std::nullopt);
                                             },
                                             [&] {
                                               Seam.QueueOpenFile(file);
                                               Seam.QueuePassword("");
                                             },
                                             [&] {
                                               Seam.QueueOpenFile(file);
                                               Seam.QueuePassword("wrong");
                                               Seam.QueuePassword(std::nullopt);
                                             },
                                             [&] {
                                               Seam.QueueOpenFile(damaged);
                                               Seam.QueuePassword("right");
                                               Seam.QueueMessage(TMsgAnswer::OK);
                                             }};
  for (const auto &script : openFails) {
    Seam.QueueMessage(TMsgAnswer::No);
    script();
    Action("ActionOpen")->trigger();
    EXPECT_EQ(Seam.PendingAnswers(), 0);
    // The same node pointer shows that the model on screen was not replaced, not even by an equal
    // one.
    EXPECT_EQ(Form->CurrentEntry(), entry);
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(Form->windowTitle().toStdString(), title);
    EXPECT_TRUE(Form->FileName().isEmpty());
  }
  // Collected over all five rounds, so it also shows that the cancelled, empty and wrong passwords
  // raised no error message.
  const auto errors = Messages(TMsgKind::Error);
  ASSERT_EQ(errors.size(), 1u); // only the damaged file, once
  EXPECT_TRUE(errors[0].Text.startsWith(TextBefore0("dialog.error.load")));
  EXPECT_EQ(errors[0].Title, "");
  // The damaged file was tried with "right" and the good one with "wrong". Neither may stay in the
  // document, because a later save would then encrypt with a password from a failed open.
  EXPECT_EQ(Password(), "");
  EXPECT_TRUE(Recent().empty());

  Seam.QueueMessage(TMsgAnswer::No);
  Seam.QueueOpenFile(file);
  Seam.QueuePassword("right");
  Action("ActionOpen")->trigger();
  EXPECT_EQ(Form->FileName(), file);
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Password(), "right");
  EXPECT_EQ(Form->CurrentEntry()->Title, "Diary");
  EXPECT_EQ(QApplication::focusWidget(), Editor());
  EXPECT_EQ(Form->windowTitle(), "diary.hushleaf - Hushleaf");
  EXPECT_EQ(Recent(), (std::vector<std::string>{file.toStdString()}));
  // The password prompt is the last request, so a successful open shows no message after it.
  EXPECT_EQ(Asked().back().Kind, TDialogRequestKind::AskPassword);
  EXPECT_EQ(Asked().back().Title.toStdString(), Translate("password.decrypt.title"));
  EXPECT_EQ(Asked().back().Prompt.toStdString(), Translate("password.decrypt.label"));
}

TEST_F(MainFormDocuments, AWrongPasswordBringsThePromptBackNamingTheFile) {
  const QString file = WriteNotebook("diary.hushleaf", "right", "Diary");
  // Open, a recent file and the command line all open through the same prompt.
  Seam.QueueOpenFile(file);
  Seam.QueuePassword("wrong");
  // "Right" differs from the real password only in its first letter, so this round also shows that
  // case counts.
  Seam.QueuePassword("Right");
  Seam.QueuePassword("right");
  Action("ActionOpen")->trigger();
  EXPECT_EQ(Form->FileName(), file);
  EXPECT_EQ(Form->CurrentEntry()->Title, "Diary");
  const auto asked = Asked();
  // One file dialog and three password prompts. Index 1 is the first prompt, which has no failure
  // to report; indexes 2 and 3 follow a wrong password and must carry the failure text.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_TRUE(asked[1].PasswordFailure.isEmpty());
  for (std::size_t i = 1; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].Kind, TDialogRequestKind::AskPassword);
    EXPECT_EQ(asked[i].PasswordFile, file);
    if (i > 1) {
      EXPECT_EQ(asked[i].PasswordFailure, TranslateQ("password.decrypt.wrong"));
    }
  }
  EXPECT_TRUE(Messages(TMsgKind::Error).empty());
}

// A notebook file of `levels` nested entries, the deepest titled "Bottom"; made at test time.
// The XML is written here without indentation, which at such depths would make the file huge.
QString WriteChain(const std::string &fileName, int levels) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml><fileinfo><appname "
                    "version=\"1\">Hushleaf</appname></fileinfo><entries>";
  // Every entry is left open, so the next one nests inside it. The loop includes levels itself:
  // with levels = 2 the titles are "0", "1" and "Bottom", three entries, with the deepest two
  // levels below the top one.
  for (int level = 0; level <= levels; ++level)
    xml += "<entry><title>" + (level == levels ? std::string("Bottom") : std::to_string(level)) +
           "</title><content type=\"text\"></content>";
  // Closes as many entries as were opened, levels + 1 of them. A different bound would make the
  // XML malformed, and the depth tests would then fail for another reason.
  for (int level = 0; level <= levels; ++level)
    xml += "</entry>";
  xml += "</entries></xml>\n";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the caller opens it. The password is fixed, and callers must queue "pw".
  std::ofstream(fileName, std::ios::binary | std::ios::trunc) << EncryptArmoredFile(xml, "pw");
  return QString::fromStdString(fileName);
}

// The window shows KMaxEntryDepth levels, walking them without recursion; a deeper notebook (as
// deep as the file format allows, which hushleaf-cli verify accepts) is refused with a message
// naming the limit, and the notebook on screen stays.
TEST_F(MainFormDocuments, NotebooksDeeperThanTheWindowShowsAreRefused) {
  const QString refusal = QString::fromStdString(
      TranslatePlural("dialog.error.toodeep", KMaxEntryDepth, {std::to_string(KMaxEntryDepth)}));
  // The first depth is one past the limit and checks the boundary; the second is far beyond it.
  // Both rounds write to the same path, the second replacing the first file.
  for (const int levels : {KMaxEntryDepth + 1, 100000}) {
    SCOPED_TRACE(levels);
    const QString file = WriteChain(PathOf("deep.hushleaf").toStdString(), levels);
    TEntryTreeNode *entry = Form->CurrentEntry();
    // Needed in each round, or the error from the first would still be counted in the second and
    // the size would be 2.
    ForgetAsked();
    Seam.QueueOpenFile(file);
    Seam.QueuePassword("pw");
    Seam.QueueMessage(TMsgAnswer::OK);
    Action("ActionOpen")->trigger();
    ASSERT_EQ(Messages(TMsgKind::Error).size(), 1u);
    EXPECT_EQ(Messages(TMsgKind::Error)[0].Text, refusal);
    EXPECT_EQ(Seam.PendingAnswers(), 0);
    EXPECT_EQ(Form->CurrentEntry(), entry);
    EXPECT_TRUE(Form->FileName().isEmpty());
    EXPECT_TRUE(Recent().empty());
  }

  // At the limit it opens, and the deepest entry can be shown and selected.
  const QString file = WriteChain(PathOf("limit.hushleaf").toStdString(), KMaxEntryDepth);
  Seam.QueueOpenFile(file);
  Seam.QueuePassword("pw");
  Action("ActionOpen")->trigger();
  ASSERT_EQ(Form->FileName(), file);
  TEntryTreeNode *bottom = Root()->GetChild(0);
  // Every entry in the chain has at most one child, so following the first child reaches "Bottom".
  // A loop keeps this walk free of recursion too.
  while (bottom->ChildCount() > 0)
    bottom = bottom->GetChild(0);
  ASSERT_EQ(bottom->Title, "Bottom");
  // The parent must be expanded for the deepest entry to be visible in the tree.
  EXPECT_TRUE(Tree()->isExpanded(Node(bottom->Parent())));
  Form->SelectEntry(bottom, false);
  EXPECT_EQ(SelectedEntry(), bottom);
}

TEST_F(MainFormDocuments, OpenOnAnUnchangedNotebookAsksNoSaveQuestion) {
  const QString file = WriteNotebook("plain.hushleaf", "pw", "Plain");
  Seam.QueueOpenFile(file);
  Seam.QueuePassword("pw");
  Action("ActionOpen")->trigger();
  // The file dialog and the password prompt, and nothing else; a save question would make it
  // three.
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::OpenFile);
  EXPECT_EQ(Asked()[0].FileOptions.DefaultExtension, "hushleaf");
  EXPECT_EQ(Asked()[0].FileOptions.Filter, "Hushleaf Files (*.hushleaf);;All Files (*)");
  EXPECT_EQ(Form->CurrentEntry()->Title, "Plain");
}

TEST_F(MainFormDocuments, SaveOnAnUntitledNotebookRunsSaveAs) {
  Edit();
  Seam.QueueSaveFile(PathOf("first.hushleaf"));
  Seam.QueueNewPassword("pw");
  Action("ActionSave")->trigger();
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::SaveFile);
  EXPECT_EQ(Asked()[0].FileOptions.DefaultExtension, "hushleaf");
  EXPECT_EQ(Asked()[0].FileOptions.Filter, "Hushleaf Files (*.hushleaf);;All Files (*)");
  EXPECT_EQ(Asked()[1].Kind, TDialogRequestKind::AskNewPassword);
  EXPECT_EQ(Asked()[1].Title.toStdString(), Translate("password.encrypt.title"));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "first.hushleaf - Hushleaf");
  EXPECT_EQ(Recent(), (std::vector<std::string>{PathOf("first.hushleaf").toStdString()}));
  EXPECT_EQ(TitlesIn(PathOf("first.hushleaf"), "pw").size(), 1u);
  // The save must reach the editor as well as the title: the first line now carries the mark for a
  // saved change.
  EXPECT_EQ(Editor()->LineChange(0), THushleafEditor::TLineChange::Saved);
}

TEST_F(MainFormDocuments, SaveOnANamedNotebookWritesWithoutAnyDialog) {
  const QString file = SaveAsNamed("named.hushleaf");
  Form->Model()->AddNode(nullptr, "Later");
  // Adding the entry through the model does not set the modified flag. The edit does, so the check
  // after the save shows that the flag was cleared.
  Edit();
  Action("ActionSave")->trigger();
  EXPECT_TRUE(Asked().empty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(TitlesIn(file, "secret"), (std::vector<std::string>{"Named", "Later"}));
}

TEST_F(MainFormDocuments, SaveAsAlwaysAsksForANewPasswordAndLaterSavesUseIt) {
  SaveAsNamed("one.hushleaf");
  // Cancelling the password keeps the file name and the old password.
  Seam.QueueSaveFile(PathOf("two.hushleaf"));
  Seam.QueueNewPassword(std::nullopt);
  Action("ActionSaveAs")->trigger();
  EXPECT_EQ(Form->FileName(), PathOf("one.hushleaf"));
  EXPECT_EQ(Password(), "secret");

  Seam.QueueSaveFile(PathOf("two.hushleaf"));
  Seam.QueueNewPassword("other");
  Action("ActionSaveAs")->trigger();
  EXPECT_EQ(Form->FileName(), PathOf("two.hushleaf"));
  // An empty list alone could also mean an unreadable file. The next check, with "other", shows
  // that the file is good and that only the old password is refused.
  EXPECT_TRUE(TitlesIn(PathOf("two.hushleaf"), "secret").empty());
  EXPECT_EQ(TitlesIn(PathOf("two.hushleaf"), "other"), (std::vector<std::string>{"Named"}));
  Form->Model()->AddNode(nullptr, "More");
  Edit();
  Action("ActionSave")->trigger();
  EXPECT_EQ(TitlesIn(PathOf("two.hushleaf"), "other"), (std::vector<std::string>{"Named", "More"}));
  // The newest file comes first. Saving two.hushleaf a second time did not list it twice.
  EXPECT_EQ(Recent(), (std::vector<std::string>{PathOf("two.hushleaf").toStdString(),
                                                PathOf("one.hushleaf").toStdString()}));
}

TEST_F(MainFormDocuments, FailedWriteKeepsNameFlagAndTitle) {
  const QString file = SaveAsNamed("kept.hushleaf");
  Edit();
  // The folder does not exist, so the write fails only after both the file and the password have
  // been given.
  Seam.QueueSaveFile(PathOf("no folder/x.hushleaf"));
  Seam.QueueNewPassword("new");
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionSaveAs")->trigger();
  const auto errors = Messages(TMsgKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].Text.startsWith(TextBefore0("dialog.error.save")));
  EXPECT_EQ(errors[0].Title, "");
  EXPECT_EQ(Form->FileName(), file);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "kept.hushleaf - Hushleaf *");
  EXPECT_EQ(Password(), "new"); // the password entered stays
}

TEST_F(MainFormDocuments, SetPasswordRewritesANamedNotebookAndSaysSo) {
  const QString file = SaveAsNamed("pw.hushleaf");
  Edit();
  Seam.QueueNewPassword("changed");
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionSetPassword")->trigger();
  // The password prompt and the success message. No file dialog appears, because the notebook
  // already has a file to rewrite.
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[1].MsgKind, TMsgKind::Information);
  EXPECT_EQ(Asked()[1].Title.toStdString(), Translate("dialog.success.title"));
  EXPECT_EQ(Asked()[1].Text.toStdString(), Translate("dialog.success.password"));
  EXPECT_EQ(Form->windowTitle(), "pw.hushleaf - Hushleaf");
  EXPECT_EQ(TitlesIn(file, "changed"), (std::vector<std::string>{"Named"}));
}

TEST_F(MainFormDocuments, SetPasswordOnAnUntitledNotebook) {
  // Cancelled: nothing. Then the save dialog cancelled: the password stays, the notebook is
  // modified and still untitled.
  Seam.QueueNewPassword(std::nullopt);
  Action("ActionSetPassword")->trigger();
  EXPECT_FALSE(Form->Modified());
  // Set Password asks for the password before the file, the reverse of Save As, so the answers are
  // queued the other way round.
  Seam.QueueNewPassword("first");
  Seam.QueueSaveFile(std::nullopt);
  Action("ActionSetPassword")->trigger();
  EXPECT_EQ(Password(), "first");
  // No text was typed in this test. The new password alone counts as a change, since no file has
  // been written with it yet.
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Form->FileName().isEmpty());

  Seam.QueueNewPassword("second");
  Seam.QueueSaveFile(PathOf("set.hushleaf"));
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionSetPassword")->trigger();
  EXPECT_EQ(Form->FileName(), PathOf("set.hushleaf"));
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(TitlesIn(PathOf("set.hushleaf"), "second").size(), 1u);
  EXPECT_EQ(Seam.PendingAnswers(), 0);
}

using MainFormClose = MainFormDocuments;

// MainFormClose is an alias, so these tests use the same setup and helpers but are reported under
// their own suite name. close() returns true when the window really closed.
TEST_F(MainFormClose, UnchangedNotebookClosesWithoutAsking) {
  EXPECT_TRUE(Form->close());
  EXPECT_TRUE(Asked().empty());
}

TEST_F(MainFormClose, NamedNotebookWithPasswordIsSavedWithoutAsking) {
  const QString file = SaveAsNamed("auto.hushleaf");
  Form->Model()->AddNode(nullptr, "Unsaved");
  Edit();
  EXPECT_TRUE(Form->close());
  // Nothing was queued and nothing was asked: with a file and a password known, closing saves by
  // itself.
  EXPECT_TRUE(Asked().empty());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(TitlesIn(file, "secret"), (std::vector<std::string>{"Named", "Unsaved"}));
}

TEST_F(MainFormClose, FailedAutomaticSaveAsksWhetherToQuit) {
  std::filesystem::create_directory(Home.Path() / "folder");
  SaveAsNamed("folder/auto.hushleaf");
  // The folder had to exist for the first save to succeed. Removing it now makes the automatic
  // save on closing fail, while the notebook keeps its file name and password.
  std::filesystem::remove_all(Home.Path() / "folder");
  Edit();
  Seam.QueueMessage(TMsgAnswer::OK);
  Seam.QueueMessage(TMsgAnswer::No);
  EXPECT_FALSE(Form->close());
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[0].MsgKind, TMsgKind::Error);
  EXPECT_EQ(Asked()[0].Title.toStdString(), Translate("dialog.error.title"));
  EXPECT_TRUE(Asked()[0].Text.startsWith(TextBefore0("dialog.error.autosave")));
  EXPECT_EQ(Asked()[1].MsgKind, TMsgKind::Warning);
  EXPECT_EQ(Asked()[1].Buttons, TMsgButtons::YesNo);
  // Yes throws the changes away: Enter says No.
  EXPECT_EQ(Asked()[1].DefaultButton, TMsgDefault::No);
  EXPECT_EQ(Asked()[1].Title.toStdString(), Translate("dialog.confirmexit.title"));
  EXPECT_EQ(Asked()[1].Text.toStdString(), Translate("dialog.confirmexit.message"));
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "auto.hushleaf - Hushleaf *");

  // The refused close changed nothing, so closing again repeats the failed save and both dialogs,
  // and both answers must be queued again.
  Seam.QueueMessage(TMsgAnswer::OK);
  Seam.QueueMessage(TMsgAnswer::Yes);
  EXPECT_TRUE(Form->close());
  // Yes closes the window without saving, so the notebook still counts as modified.
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormClose, ChangedUntitledNotebookGetsTheSaveQuestion) {
  Edit();
  // Cancel; Yes with the file dialog cancelled (no save: stays open); No closes.
  Seam.QueueMessage(TMsgAnswer::Cancel);
  // Each refused close must leave the notebook modified, since the single edit above has to bring
  // up the question three times.
  EXPECT_FALSE(Form->close());
  Seam.QueueMessage(TMsgAnswer::Yes);
  Seam.QueueSaveFile(std::nullopt);
  EXPECT_FALSE(Form->close());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->Modified());
  Seam.QueueMessage(TMsgAnswer::No);
  EXPECT_TRUE(Form->close());
  EXPECT_EQ(Seam.PendingAnswers(), 0);
}

TEST_F(MainFormClose, YesWithASuccessfulSaveCloses) {
  Edit();
  Seam.QueueMessage(TMsgAnswer::Yes);
  Seam.QueueSaveFile(PathOf("closing.hushleaf"));
  Seam.QueueNewPassword("pw");
  EXPECT_TRUE(Form->close());
  EXPECT_EQ(TitlesIn(PathOf("closing.hushleaf"), "pw").size(), 1u);
}

using MainFormCommandLine = TMainFormTest;

// This suite builds on TMainFormTest directly, because MainFormDocuments calls Start() in its
// setup. Here the file and the answers must exist first, as Start() itself opens the argument.
TEST_F(MainFormCommandLine, FirstArgumentIsOpenedBeforeTheWindowShows) {
  TDataModel model;
  model.RenameNode(model.Root()->GetChild(0), "From disk");
  const std::string file = (Home.Path() / "start.hushleaf").string();
  SaveNotebookFile(model, file, TSecret("pw"));
  Seam.QueuePassword("pw");
  // The second path names a file that was not created. The only queued answer is the password for
  // the first, so the test also shows that further arguments are not opened.
  Start({QString::fromStdString(file), QString::fromStdString(file + ".other")});
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->FileName().toStdString(), file);
  EXPECT_EQ(Form->CurrentEntry()->Title, "From disk");
  EXPECT_EQ(Form->windowTitle(), "start.hushleaf - Hushleaf");
  EXPECT_EQ(Seam.PendingAnswers(), 0);
}

TEST_F(MainFormCommandLine, ATooDeepNotebookKeepsTheNewNotebook) {
  const std::string file = (Home.Path() / "deep.hushleaf").string();
  // One level past the limit: a chain of KMaxEntryDepth + 2 entries.
  WriteChain(file, KMaxEntryDepth + 1);
  Seam.QueuePassword("pw");
  Seam.QueueMessage(TMsgAnswer::OK);
  Start({QString::fromStdString(file)});
  ASSERT_EQ(Messages(TMsgKind::Error).size(), 1u);
  EXPECT_EQ(
      Messages(TMsgKind::Error)[0].Text.toStdString(),
      TranslatePlural("dialog.error.toodeep", KMaxEntryDepth, {std::to_string(KMaxEntryDepth)}));
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
}

TEST_F(MainFormCommandLine, AWrongPasswordAsksAgainAndCancelKeepsTheNewNotebook) {
  TDataModel model;
  model.RenameNode(model.Root()->GetChild(0), "Started");
  const std::string file = (Home.Path() / "start.hushleaf").string();
  SaveNotebookFile(model, file, TSecret("pw"));
  Seam.QueuePassword("nope");
  Seam.QueuePassword(std::nullopt);
  Start({QString::fromStdString(file)});
  EXPECT_TRUE(Messages(TMsgKind::Error).empty());
  // Both requests are password prompts, as a path from the command line needs no file dialog.
  // Index 1 is therefore the second prompt, the one that reports the failure.
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[1].PasswordFile, QString::fromStdString(file));
  EXPECT_EQ(Asked()[1].PasswordFailure, TranslateQ("password.decrypt.wrong"));
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));

  // The first window is destroyed before Start() makes another, so the second half begins with a
  // new notebook and opens the same file after one wrong password.
  Form.reset();
  Seam.QueuePassword("nope");
  Seam.QueuePassword("pw");
  Start({QString::fromStdString(file)});
  EXPECT_EQ(Form->FileName(), QString::fromStdString(file));
  EXPECT_EQ(Form->CurrentEntry()->Title, "Started");
}

} // namespace

namespace {

// What the status bar said about one notebook is gone once another is open or a new one started.
TEST_F(MainFormDocuments, OpeningOrStartingAnotherNotebookClearsTheStatusBar) {
  const QString other = WriteNotebook("other.hushleaf", "pw", "Other");
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open);
    // Gives both rounds the same beginning: in the second, the notebook opened by the first is
    // replaced. Nothing was modified, so no save question needs an answer.
    Action("ActionNew")->trigger();
    Action("ActionLock")->trigger(); // a new, unchanged notebook: only says why nothing happens
    // Without a message here, the check at the end of the round would pass even if nothing had
    // been cleared.
    ASSERT_FALSE(Form->statusBar()->currentMessage().isEmpty());
    if (open) {
      Seam.QueueOpenFile(other);
      Seam.QueuePassword("pw");
      Action("ActionOpen")->trigger();
      ASSERT_EQ(Form->FileName(), other);
    } else {
      Action("ActionNew")->trigger();
    }
    EXPECT_TRUE(Form->statusBar()->currentMessage().isEmpty());
  }
}

} // namespace
