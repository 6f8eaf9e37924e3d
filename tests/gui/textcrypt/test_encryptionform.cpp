// The text encryption window driven through its actions, with every dialog answered by a script.

#include "core/crypto/uhushleafcrypto.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/icons/uimagelist.h"
#include "gui/textcrypt/uencryptionform.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The form and the dialogs use QString while paths, file contents and the crypto calls use
// std::string. The bytes are read as UTF-8.
QString Q(const std::string &s) {
  return QString::fromStdString(s);
}

// Lowers the file size limit for the current process; writes past it fail with EFBIG (root is
// bound by it too), so a save can be made to fail halfway.
class TFileSizeLimit {
public:
  // Holds for the whole process, so an instance should span just the save that is meant to fail.
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    // By default SIGXFSZ ends the process. With the signal ignored, the write returns EFBIG and
    // the form can report it.
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from the old values keeps the hard limit. Were that lowered too, a process without
    // privileges could not raise it again.
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    // The limit goes back up before the handler does, so there is no moment with a low limit and a
    // signal that kills.
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

// Drives a real window while scripted dialogs stand in for the user. Answers are queued before an
// action is triggered, in the order the form will ask, and each request is recorded for checking
// afterwards. The small catalogue in LangDir supplies the texts that need a visible {0}.
class EncryptionFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The error texts carry the error's message, so the checks can see it passed on.
    WriteWholeFile(LangDir.File("Messages.properties"),
                   "encryption.title=Text Encryption\n"
                   "encryption.error.save=Could not save: {0}\n"
                   "encryption.error.load=Could not load: {0}\n"
                   "encryption.error.decrypt=Could not decrypt: {0}\n"
                   "encryption.error.encrypt=Could not encrypt: {0}\n");
    // Comes before the form is built, so that the window takes its texts from this catalogue.
    LoadLanguageFrom(LangDir.Path().string() + "/", "en");
    Form = new TEncryptionForm(Dialogs);
    Form->show();
  }
  // A test may already have closed and freed the window. The pointer is null then, and deleting
  // null does nothing.
  void TearDown() override { delete Form.data(); }

  // Found by object name, like the actions, menus and tool bar; renaming an object in the form
  // breaks these tests.
  QPlainTextEdit *Editor() { return Form->findChild<QPlainTextEdit *>("FEditor"); }
  // ASSERT_NE returns from this helper alone: a missing action fails the test but the caller runs
  // on.
  void Trigger(const char *action) {
    auto *a = Form->findChild<QAction *>(action);
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
  void SetText(const QString &text) { Editor()->setPlainText(text); }
  std::string Path(const std::string &name) const { return Dir.File(name); }
  // Leaves the form in the saved state with its file name set, which SetText alone does not do.
  // Many tests begin here to see whether both are kept.
  void Load(const std::string &name, const std::string &bytes) {
    WriteWholeFile(Path(name), bytes);
    ASSERT_TRUE(Form->LoadTextFromFile(Q(Path(name))));
  }
  // Builds the expected title, for example "Text Encryption - plain.txt *" for unsaved text of
  // plain.txt. An empty file name leaves out the middle part.
  static QString Caption(const QString &fileName, bool saved) {
    QString caption = TranslateQ("encryption.title");
    if (!fileName.isEmpty())
      caption += " - " + fileName;
    return saved ? caption : caption + " *";
  }
  void ExpectBox(const TDialogRequest &box, TMsgKind kind, const char *titleKey,
                 const QString &text) {
    EXPECT_EQ(box.Kind, TDialogRequestKind::MessageBox);
    EXPECT_EQ(box.MsgKind, kind);
    EXPECT_EQ(box.Title, TranslateQ(titleKey));
    EXPECT_EQ(box.Text, text);
  }
  // Sorted because directory_iterator promises no order. Used to show that a failed save leaves no
  // stray file.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(Dir.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TTempDir LangDir, Dir;
  // The form is handed this object, and TearDown deletes the form before the members go, so the
  // dialogs outlive it.
  TScriptedDialogs Dialogs;
  // Becomes null by itself when the window is destroyed, which is how the closing test sees that
  // it was freed.
  QPointer<TEncryptionForm> Form;
};

TEST_F(EncryptionFormTest, ActionsCarryCatalogueTextsShortcutsAndOrder) {
  struct TCase {
    // A null Hint skips the tooltip check for that action; an empty Shortcut is checked and means
    // that there is none.
    const char *Action, *Caption, *Hint, *Shortcut;
    int Icon; // index into the main window's image list, -1 for none
  };
  const TCase cases[] = {
      {"ActionNew", "encryption.menu.file.new", "encryption.tooltip.new", "Ctrl+N", 0},
      {"ActionOpen", "encryption.menu.file.open", "encryption.tooltip.open", "Ctrl+O", 1},
      {"ActionSave", "encryption.menu.file.save", "encryption.tooltip.save", "Ctrl+S", 2},
      {"ActionSaveAs", "encryption.menu.file.saveas", nullptr, "", -1},
      {"ActionExit", "encryption.menu.file.exit", "encryption.tooltip.exit", "", 10},
      {"ActionCut", "encryption.menu.edit.cut", "encryption.tooltip.cut", "Ctrl+X", 9},
      {"ActionCopy", "encryption.menu.edit.copy", "encryption.tooltip.copy", "Ctrl+C", 8},
      {"ActionPaste", "encryption.menu.edit.paste", "encryption.tooltip.paste", "Ctrl+V", 17},
      {"ActionEncrypt", "encryption.menu.encryption.encrypt", "encryption.tooltip.encrypt", "", 6},
      {"ActionDecrypt", "encryption.menu.encryption.decrypt", nullptr, "", 21},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Action);
    auto *action = Form->findChild<QAction *>(c.Action);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), TranslateQ(c.Caption));
    if (c.Hint) {
      EXPECT_EQ(action->toolTip(), TranslateQ(c.Hint));
    }
    // Portable text gives "Ctrl+N" in any locale and on any platform, so the table can hold plain
    // strings.
    EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString(c.Shortcut));
    if (c.Icon < 0) {
      EXPECT_TRUE(action->icon().isNull());
    } else {
      // QIcon has no comparison of its own, so the two are drawn at the same size and compared
      // pixel by pixel.
      EXPECT_EQ(action->icon().pixmap(16).toImage(), ToolImage(c.Icon).pixmap(16).toImage());
    }
  }

  // Flattens a menu or bar into one string: "-" for a separator, the submenu's object name where
  // there is one, else the action's name. One comparison then checks both content and order.
  auto names = [](const QList<QAction *> &actions) {
    QStringList list;
    for (QAction *a : actions)
      list << (a->isSeparator() ? "-" : a->menu() ? a->menu()->objectName() : a->objectName());
    return list.join(' ');
  };
  EXPECT_EQ(names(Form->findChild<QToolBar *>("FToolBar")->actions()),
            "ActionNew ActionOpen ActionSave - ActionCut ActionCopy ActionPaste - ActionEncrypt "
            "ActionDecrypt - ActionExit");
  EXPECT_EQ(names(Form->findChild<QMenuBar *>("MainMenu1")->actions()),
            "MenuFile MenuEdit MenuEncryption");
  EXPECT_EQ(names(Form->findChild<QMenu *>("MenuFile")->actions()),
            "ActionNew ActionOpen ActionSave ActionSaveAs - ActionExit");
  EXPECT_EQ(Form->findChild<QMenu *>("MenuEncryption")->title(),
            TranslateQ("encryption.menu.encryption"));
  // A new, empty window has nothing to save: no mark. The first character brings it, and
  // deleting it takes it away again.
  EXPECT_EQ(Form->windowTitle(), TranslateQ("encryption.title"));
  // The mark follows the content in an untitled window: one character sets it, and going back to
  // empty text clears it.
  QTest::keyClicks(Editor(), "x");
  EXPECT_EQ(Form->windowTitle(), Caption({}, false));
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  EXPECT_EQ(Form->windowTitle(), TranslateQ("encryption.title"));
}

TEST_F(EncryptionFormTest, EncryptThenDecryptGivesTheTextBack) {
  // Blank lines at both ends, indentation, a no-break space and non-ASCII letters all survive.
  const QString text = QString::fromUtf8("\n\n  Grüße,\u00a0Welt\n\n\tend\n\n");
  SetText(text);
  // New passwords and existing ones have separate queue calls: encrypting asks for the first kind,
  // decrypting for the second.
  Dialogs.QueueNewPassword("secret");
  Dialogs.QueuePassword("secret");

  Trigger("ActionEncrypt");
  const QString armored = Form->EditorText();
  EXPECT_TRUE(armored.startsWith("-----BEGIN ENCRYPTED MESSAGE-----\n")) << armored.toStdString();
  EXPECT_TRUE(armored.endsWith("\n-----END ENCRYPTED MESSAGE-----"));
  // Encrypting replaces the text, so the window now holds something no file has.
  EXPECT_FALSE(Form->Saved());

  Trigger("ActionDecrypt");
  // Read through the form, because Qt's toPlainText turns no-break spaces into ordinary ones and
  // would hide the difference being tested.
  EXPECT_EQ(Form->EditorText(), text);
  EXPECT_FALSE(Form->Saved());

  // Two requests in all: neither step showed a further box.
  ASSERT_EQ(Dialogs.Requests().size(), 2u);
  EXPECT_EQ(Dialogs.Requests()[0].Title, TranslateQ("password.encrypt.title"));
  EXPECT_EQ(Dialogs.Requests()[1].Title, TranslateQ("password.decrypt.title"));
  EXPECT_EQ(Dialogs.Requests()[1].Prompt, TranslateQ("password.decrypt.label"));
}

TEST_F(EncryptionFormTest, BlankTextWarnsWithoutAskingForAPassword) {
  // Text of nothing but spaces, tabs and line feeds counts as blank, just like the empty string.
  const char *blanks[] = {"", " \n\t\n  \n"};
  const struct {
    const char *Action, *Message;
  } commands[] = {{"ActionEncrypt", "encryption.notext.encrypt"},
                  {"ActionDecrypt", "encryption.notext.decrypt"}};
  for (const char *blank : blanks)
    for (const auto &command : commands) {
      SCOPED_TRACE(std::string(command.Action) + " on \"" + blank + "\"");
      SetText(blank);
      Dialogs.QueueMessage(TMsgAnswer::OK); // the warning; a password dialog would be unexpected
      Trigger(command.Action);
      ExpectBox(Dialogs.LastRequest(), TMsgKind::Warning, "encryption.notext.title",
                TranslateQ(command.Message));
      // The whitespace stays exactly as typed; the warning does not tidy it away.
      EXPECT_EQ(Form->EditorText(), QString(blank));
    }
}

// Text that holds no usable block cannot be opened by any password, so it ends in one error box.
// The form must not prompt again here, unlike in the next test, where the block is sound and just
// the password is wrong.
TEST_F(EncryptionFormTest, DamagedTextIsReportedOnceAndKeepsEverything) {
  const struct {
    const char *Name;
    std::string Text;
  } cases[] = {
      {"no markers", "just some words\nand more\n"},
      {"markers without a body", "-----BEGIN-----\n \n-----END ENCRYPTED MESSAGE-----"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Loaded from a file, so the check also sees the saved state and file name kept.
    Load("message.txt", c.Text);
    Dialogs.QueuePassword("wrong");
    Dialogs.QueueMessage(TMsgAnswer::OK); // one box, and no second prompt
    Trigger("ActionDecrypt");
    // The message speaks of a wrong password although the text itself is damaged; both cases share
    // this catalogue entry.
    ExpectBox(Dialogs.LastRequest(), TMsgKind::Error, "encryption.error.title",
              TranslateQ("encryption.error.wrongpassword"));
    EXPECT_EQ(Form->EditorText(), Q(c.Text));
    EXPECT_TRUE(Form->Saved());
    EXPECT_EQ(Form->FileName(), Q(Path("message.txt")));
  }
}

TEST_F(EncryptionFormTest, AWrongPasswordAsksAgainSayingSoUntilRightOrCancelled) {
  // A sound block, so a failure to open it can come from the password alone and asking again makes
  // sense.
  const std::string armored = EncryptArmoredMessage("hidden", "right");
  // Right on the third try.
  Load("message.txt", armored);
  Dialogs.QueuePassword("wrong");
  Dialogs.QueuePassword("also wrong");
  Dialogs.QueuePassword("right");
  Trigger("ActionDecrypt");
  EXPECT_EQ(Form->EditorText(), "hidden");
  ASSERT_EQ(Dialogs.Requests().size(), 3u);
  // The first prompt carries no failure text; it appears from the second prompt on, once a
  // password has been refused.
  EXPECT_TRUE(Dialogs.Requests()[0].PasswordFailure.isEmpty());
  for (const TDialogRequest &r : Dialogs.Requests()) {
    EXPECT_EQ(r.Kind, TDialogRequestKind::AskPassword);
    EXPECT_EQ(r.PasswordFile, Q(Path("message.txt"))); // the prompt names the file
  }
  EXPECT_EQ(Dialogs.Requests()[1].PasswordFailure, TranslateQ("password.decrypt.wrong"));
  EXPECT_EQ(Dialogs.Requests()[2].PasswordFailure, TranslateQ("password.decrypt.wrong"));

  // Cancelled after a wrong one: no box, nothing changed.
  Load("message.txt", armored);
  Dialogs.QueuePassword("wrong");
  // An answer of nullopt stands for pressing Cancel.
  Dialogs.QueuePassword(std::nullopt);
  Trigger("ActionDecrypt");
  EXPECT_EQ(Form->EditorText(), Q(armored));
  EXPECT_TRUE(Form->Saved());
  // The last dialog is still the password prompt, so no error box followed the cancel.
  EXPECT_EQ(Dialogs.LastRequest().Kind, TDialogRequestKind::AskPassword);
}

TEST_F(EncryptionFormTest, DecryptTakesTheFirstOfTwoBlocksAndDropsTheRest) {
  // The greeting, the words between the blocks, the second block and the closing line are all gone
  // from the result. One queued password is enough, since the second block is not opened.
  SetText(Q("To Bob:\n" + EncryptArmoredMessage("first message", "pw") + "\nand also\n" +
            EncryptArmoredMessage("second message", "pw") + "\nbye\n"));
  Dialogs.QueuePassword("pw");
  Trigger("ActionDecrypt");
  EXPECT_EQ(Form->EditorText(), "first message");
}

TEST_F(EncryptionFormTest, DecryptOpensTheNotebookFileVariantToo) {
  // Made by the function for notebook files instead of the one for messages; the same Decrypt
  // action has to open both.
  SetText(Q(EncryptArmoredFile("<notebook/>\n", "pw")));
  Dialogs.QueuePassword("pw");
  Trigger("ActionDecrypt");
  EXPECT_EQ(Form->EditorText(), "<notebook/>\n");
}

TEST_F(EncryptionFormTest, CancelledPasswordDialogChangesNothing) {
  const struct {
    const char *Action;
    // A pointer to the queue method, since each action asks through its own kind of password
    // dialog and the cancel has to be queued for that one.
    void (TScriptedDialogs::*Cancel)(std::optional<QString>);
  } cases[] = {{"ActionEncrypt", &TScriptedDialogs::QueueNewPassword},
               {"ActionDecrypt", &TScriptedDialogs::QueuePassword}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Action);
    // Loaded and not just set, so that a wrongly cleared saved state would show after the cancel.
    Load("plain.txt", "some text");
    (Dialogs.*c.Cancel)(std::nullopt);
    Trigger(c.Action);
    EXPECT_EQ(Form->EditorText(), "some text");
    EXPECT_TRUE(Form->Saved());
  }
}

TEST_F(EncryptionFormTest, SaveAsAppendsTxtUnlessTheExtensionIsTxt) {
  // The dot in this folder's name must not be taken for the start of an extension: "v1.2/notes"
  // still becomes "v1.2/notes.txt".
  fs::create_directory(Path("v1.2"));
  // The ending is appended, not swapped: "msg.etf" becomes "msg.etf.txt". Case does not matter, so
  // "A.TXT" stays as it is. The last extension decides, so "notes.txt.bak" gets another ".txt".
  const struct {
    std::string Chosen, Written;
  } cases[] = {
      {"notes", "notes.txt"},
      {"msg.etf", "msg.etf.txt"},
      {"A.TXT", "A.TXT"},
      {"message.Txt", "message.Txt"},
      {"v1.2/notes", "v1.2/notes.txt"},
      {"notes.txt.bak", "notes.txt.bak.txt"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Chosen);
    SetText("body of " + Q(c.Chosen));
    Dialogs.QueueSaveFile(Q(Path(c.Chosen)));
    Trigger("ActionSaveAs");
    EXPECT_EQ(ReadWholeFile(Path(c.Written)), "body of " + c.Chosen);
    // The form must remember the name it wrote, not the one chosen, or the next save would go to a
    // different file.
    EXPECT_EQ(Form->FileName(), Q(Path(c.Written)));
    EXPECT_TRUE(Form->Saved());
    // The title shows the bare file name even when the file lies in a subfolder.
    EXPECT_EQ(Form->windowTitle(), Caption(Q(fs::path(c.Written).filename().string()), true));
  }
  EXPECT_FALSE(fs::exists(Path("notes"))); // nothing written under the name as typed
}

TEST_F(EncryptionFormTest, SaveWritesInPlaceOnlyWhileTheTextIsSaved) {
  Load("plain.txt", "line\n");
  struct stat before {};
  // The saved text equals the loaded one, so the content cannot show that a write took place. The
  // inode can: a new number means that a new file took the old one's place.
  stat(Path("plain.txt").c_str(), &before);
  Trigger("ActionSave"); // no dialog expected
  EXPECT_TRUE(Dialogs.Requests().empty());
  struct stat after {};
  stat(Path("plain.txt").c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino) << "the file was not written again";
  EXPECT_EQ(ReadWholeFile(Path("plain.txt")), "line\n");

  // After Encrypt the text is unsaved: Save asks, offering the current file.
  Dialogs.QueueNewPassword("pw");
  // Queued before Encrypt runs, although Save is what will use it; Encrypt takes just the
  // password.
  Dialogs.QueueSaveFile(Q(Path("sealed")));
  Trigger("ActionEncrypt");
  EXPECT_EQ(Form->windowTitle(), Caption("plain.txt", false));
  Trigger("ActionSave");
  EXPECT_EQ(Dialogs.LastRequest().Kind, TDialogRequestKind::SaveFile);
  // The dialog offers the file that was loaded, even though the text is now the encrypted one.
  EXPECT_EQ(Dialogs.LastRequest().PresetFileName, Q(Path("plain.txt")));
  EXPECT_EQ(Dialogs.LastRequest().FileOptions.DefaultExtension, "txt");
  EXPECT_EQ(Q(ReadWholeFile(Path("sealed.txt"))), Form->EditorText());
  // The plain file keeps its text: encrypting and then saving under a new name does not touch the
  // original.
  EXPECT_EQ(ReadWholeFile(Path("plain.txt")), "line\n");
  EXPECT_EQ(Form->windowTitle(), Caption("sealed.txt", true));
}

TEST_F(EncryptionFormTest, HandEditsMarkTheTextUnsaved) {
  const struct {
    const char *Name;
    // Each edit goes through the editor's own input or the form's action, not through
    // setPlainText, so it takes the path a user's edit takes.
    std::function<void(QPlainTextEdit *)> Edit;
  } edits[] = {
      {"typing", [](QPlainTextEdit *e) { QTest::keyClicks(e, "x"); }},
      {"cutting",
       [this](QPlainTextEdit *e) {
         e->selectAll();
         Trigger("ActionCut");
       }},
      {"pasting",
       [this](QPlainTextEdit *e) {
         QApplication::clipboard()->setText("pasted ");
         // setPlainText leaves nothing to rely on for the caret, so it is put at the start;
         // "pasted " then lands in front of "words".
         e->moveCursor(QTextCursor::Start);
         Trigger("ActionPaste");
       }},
  };
  for (const auto &edit : edits) {
    SCOPED_TRACE(edit.Name);
    // Loading again returns the form to the saved state, so each edit has to clear it anew.
    Load("plain.txt", "words");
    EXPECT_EQ(Form->windowTitle(), Caption("plain.txt", true));
    Editor()->setFocus();
    edit.Edit(Editor());
    EXPECT_NE(Form->EditorText(), "words");
    EXPECT_FALSE(Form->Saved());
    EXPECT_EQ(Form->windowTitle(), Caption("plain.txt", false));
  }
  // Still the result of the last case, pasting.
  EXPECT_EQ(Form->EditorText(), "pasted words");
  // Copy is no edit.
  Load("plain.txt", "words");
  Editor()->selectAll();
  Trigger("ActionCopy");
  EXPECT_EQ(QApplication::clipboard()->text(), "words");
  EXPECT_TRUE(Form->Saved());
}

TEST_F(EncryptionFormTest, NewAndOpenAskAboutUnsavedTextAndNeverDropItOnCancel) {
  WriteWholeFile(Path("other.txt"), "other text");
  WriteWholeFile(Path("plain"), "a regular file");
  using TScript = std::function<void(TScriptedDialogs &)>;
  // Each row scripts the answers for one way through the question about unsaved text. Kept means
  // that text, unsaved state and file name are all as before. Saved means that draft.txt was
  // written on the way.
  const struct {
    const char *Name;
    const char *Action;
    TScript Script;
    bool Kept;
    bool Saved = false; // draft.txt written
  } cases[] = {
      {"New, Cancel", "ActionNew", [](TScriptedDialogs &d) { d.QueueMessage(TMsgAnswer::Cancel); },
       true},
      {"New, No", "ActionNew", [](TScriptedDialogs &d) { d.QueueMessage(TMsgAnswer::No); }, false},
      {"New, Yes, save dialog cancelled", "ActionNew",
       [](TScriptedDialogs &d) {
         d.QueueMessage(TMsgAnswer::Yes);
         d.QueueSaveFile(std::nullopt);
       },
       true},
      {"New, Yes, write fails", "ActionNew",
       [this](TScriptedDialogs &d) {
         d.QueueMessage(TMsgAnswer::Yes);
         // "plain" is a regular file, so nothing can be written beneath it. The save fails, and
         // the third answer closes the error box.
         d.QueueSaveFile(Q(Path("plain") + "/draft"));
         d.QueueMessage(TMsgAnswer::OK);
       },
       true},
      {"New, Yes, saved", "ActionNew",
       [this](TScriptedDialogs &d) {
         d.QueueMessage(TMsgAnswer::Yes);
         // Chosen without an extension, so the file checked for below is draft.txt.
         d.QueueSaveFile(Q(Path("draft")));
       },
       false, true},
      {"Open, Cancel", "ActionOpen",
       [](TScriptedDialogs &d) { d.QueueMessage(TMsgAnswer::Cancel); }, true},
      {"Open, Yes, save dialog cancelled", "ActionOpen",
       [](TScriptedDialogs &d) {
         d.QueueMessage(TMsgAnswer::Yes);
         d.QueueSaveFile(std::nullopt);
       },
       true},
      {"Open, No, open dialog cancelled", "ActionOpen",
       [](TScriptedDialogs &d) {
         d.QueueMessage(TMsgAnswer::No);
         d.QueueOpenFile(std::nullopt);
       },
       true},
      {"Open, No, opened", "ActionOpen",
       [this](TScriptedDialogs &d) {
         d.QueueMessage(TMsgAnswer::No);
         d.QueueOpenFile(Q(Path("other.txt")));
       },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // An earlier case may have written it, and the check for its existence below must speak for
    // this case alone.
    fs::remove(Path("draft.txt"));
    Form->LoadTextFromFile(Q(Path("other.txt")));
    // Replaces the loaded text, so the form has a file name and unsaved text at once: the state in
    // which something can be lost.
    SetText("draft text"); // unsaved
    // Requests pile up over all the cases, so the index of this case's first question is noted
    // before the action runs.
    const std::size_t first = Dialogs.Requests().size();
    c.Script(Dialogs);
    Trigger(c.Action);
    // An answer left over would mean that the form skipped a dialog the script expected.
    EXPECT_TRUE(Dialogs.PendingAnswers() == 0);
    ExpectBox(Dialogs.Requests().at(first), TMsgKind::Confirmation, "encryption.save.title",
              TranslateQ("encryption.save.message"));
    EXPECT_EQ(Dialogs.Requests().at(first).Buttons, TMsgButtons::YesNoCancel);
    if (c.Kept) {
      EXPECT_EQ(Form->EditorText(), "draft text");
      EXPECT_FALSE(Form->Saved());
      EXPECT_EQ(Form->FileName(), Q(Path("other.txt")));
    } else {
      // New leaves an empty editor and Open brings "other text"; in both cases the draft must be
      // gone.
      EXPECT_NE(Form->EditorText(), "draft text");
    }
    EXPECT_EQ(fs::exists(Path("draft.txt")), c.Saved);
    if (c.Saved) {
      EXPECT_EQ(ReadWholeFile(Path("draft.txt")), "draft text");
    }
  }

  // Nothing to lose: no question.
  Load("other.txt", "other text");
  // The count is compared before and after, because earlier requests are still in the list.
  const std::size_t asked = Dialogs.Requests().size();
  Trigger("ActionNew");
  EXPECT_EQ(Dialogs.Requests().size(), asked);
  EXPECT_EQ(Form->windowTitle(), TranslateQ("encryption.title"));
  EXPECT_EQ(Form->FileName(), QString());
}

TEST_F(EncryptionFormTest, AWriteFailingHalfwayKeepsTheOldFileByteForByte) {
  // Carriage returns and a byte order mark in the middle are bytes that a text conversion might
  // alter, so they would reveal an old file that was rewritten from the editor.
  const std::string old = "old content\r\nwith \xef\xbb\xbf odd bytes\n";
  Load("notes.txt", old);
  // 5000 one-byte letters against a limit of 1000 bytes: the write starts and then breaks off
  // partway.
  SetText(QString(5000, u'n'));
  // The text is unsaved, so Save asks for a name; choosing the same file puts the old content at
  // stake.
  Dialogs.QueueSaveFile(Q(Path("notes.txt")));
  Dialogs.QueueMessage(TMsgAnswer::OK);
  {
    // The inner block restores the limit before the checks below run.
    TFileSizeLimit limit(1000);
    Trigger("ActionSave");
  }
  EXPECT_EQ(Dialogs.LastRequest().MsgKind, TMsgKind::Error);
  EXPECT_EQ(Dialogs.LastRequest().Title, TranslateQ("encryption.error.title"));
  EXPECT_TRUE(Dialogs.LastRequest().Text.startsWith("Could not save: "))
      << Dialogs.LastRequest().Text.toStdString();
  // The system's own reason has to reach the user, not just a general failure text.
  EXPECT_TRUE(Dialogs.LastRequest().Text.contains(QString::fromLocal8Bit(strerror(EFBIG))));
  EXPECT_EQ(ReadWholeFile(Path("notes.txt")), old);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"notes.txt"}); // no temporary left
  // A failed save must not count as saved, or closing the window would drop the text without a
  // question.
  EXPECT_FALSE(Form->Saved());
  EXPECT_EQ(Form->FileName(), Q(Path("notes.txt")));
  EXPECT_EQ(Form->windowTitle(), Caption("notes.txt", false));
}

TEST_F(EncryptionFormTest, SaveIntoAFolderThatIsAFileFailsAndKeepsTheState) {
  Load("notes.txt", "notes");
  // The name already ends in .txt, so nothing is appended and the path in the error message is
  // exactly this one.
  Dialogs.QueueSaveFile(Q(Path("notes.txt") + "/copy.txt"));
  Dialogs.QueueMessage(TMsgAnswer::OK);
  Trigger("ActionSaveAs");
  EXPECT_EQ(Dialogs.LastRequest().Text,
            TranslateFmtQ("encryption.error.save",
                          Q(Path("notes.txt") + "/copy.txt: " + strerror(ENOTDIR))));
  // The text still matches notes.txt, so a failed Save As leaves it saved under its old name.
  EXPECT_TRUE(Form->Saved());
  EXPECT_EQ(Form->FileName(), Q(Path("notes.txt")));
  EXPECT_EQ(ReadWholeFile(Path("notes.txt")), "notes");
}

TEST_F(EncryptionFormTest, UnreadableOrNonUtf8FilesAreRefusedAndChangeNothing) {
  // The literal is split because "e" is a hex digit and would otherwise be read as part of the
  // \xdf escape. The bytes fc df are Latin-1 letters and not valid UTF-8.
  WriteWholeFile(Path("latin1.txt"), "Gr\xfc\xdf"
                                     "e\n");
  // The bytes e2 82 open a three-byte UTF-8 sequence whose last byte is absent, so the file ends
  // inside a character.
  WriteWholeFile(Path("truncated.txt"), "ok \xe2\x82");
  // The second row passes a folder instead of a file. The reasons from strerror belong to the
  // system, while "not UTF-8 text" is the form's own.
  const struct {
    std::string File, Reason;
  } cases[] = {
      {Path("missing.txt"), strerror(ENOENT)},
      {Dir.Path().string(), strerror(EISDIR)},
      {Path("latin1.txt"), "not UTF-8 text"},
      {Path("truncated.txt"), "not UTF-8 text"},
  };
  Load("current.txt", "current");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.File);
    Dialogs.QueueMessage(TMsgAnswer::OK);
    // Load() is not used here because it would write the file first and then insist on success.
    EXPECT_FALSE(Form->LoadTextFromFile(Q(c.File)));
    ExpectBox(Dialogs.LastRequest(), TMsgKind::Error, "encryption.error.title",
              TranslateFmtQ("encryption.error.load", Q(c.File + ": " + c.Reason)));
    EXPECT_EQ(Form->EditorText(), "current");
    EXPECT_TRUE(Form->Saved());
    EXPECT_EQ(Form->FileName(), Q(Path("current.txt")));
  }
  EXPECT_EQ(ReadWholeFile(Path("latin1.txt")), "Gr\xfc\xdf"
                                               "e\n");
}

TEST_F(EncryptionFormTest, LoadThenSaveWritesTheSameBytes) {
  // Contents an editor tends to change: a leading byte order mark, an absent final line feed, a
  // no-break space and a line separator, which Qt's toPlainText would turn into a space and a line
  // feed, and an empty file. The first literal is split since "b" is a hex digit.
  const std::string texts[] = {
      "\xef\xbb\xbf"
      "byte order mark, then no line feed at the end",
      "no-break\xc2\xa0space, line\xe2\x80\xa8separator\n\n\n",
      "",
  };
  for (const std::string &bytes : texts) {
    SCOPED_TRACE(bytes);
    Load("same.txt", bytes);
    // Spoils the file on disk, so the bytes found afterwards must come from the save and not from
    // the earlier write.
    WriteWholeFile(Path("same.txt"), "changed on disk");
    ASSERT_TRUE(Form->SaveTextToFile(Q(Path("same.txt"))));
    EXPECT_EQ(ReadWholeFile(Path("same.txt")), bytes);
  }
}

TEST_F(EncryptionFormTest, ClosingAsksAboutUnsavedText) {
  const struct {
    const char *Name;
    const char *Text;
    std::function<void(TScriptedDialogs &)> Script;
    bool Closes;
  } cases[] = {
      {"Cancel", "draft", [](TScriptedDialogs &d) { d.QueueMessage(TMsgAnswer::Cancel); }, false},
      {"Yes, save dialog cancelled", "draft",
       [](TScriptedDialogs &d) {
         d.QueueMessage(TMsgAnswer::Yes);
         d.QueueSaveFile(std::nullopt);
       },
       false},
      {"No", "draft", [](TScriptedDialogs &d) { d.QueueMessage(TMsgAnswer::No); }, true},
      {"empty text, no question", "", [](TScriptedDialogs &) {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // A case that closes the window frees it, so the next case begins with a new one; after a
    // cancel the old window is used again.
    if (!Form) {
      Form = new TEncryptionForm(Dialogs);
      Form->show();
    }
    SetText(c.Text);
    c.Script(Dialogs);
    Trigger("ActionExit");
    // The closed window is freed by a deferred delete, which waits for an event loop. None runs
    // here, so those events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Dialogs.PendingAnswers() == 0);
    // Checks both directions: a confirmed close frees the window, and a cancelled one must leave
    // it alive with its text.
    EXPECT_EQ(Form.isNull(), c.Closes); // a closed window is freed
    if (Form) {
      EXPECT_EQ(Form->EditorText(), QString(c.Text));
    }
  }
}

// Follows two windows of one owner through a refused close, an accepted close, and the destruction
// of the owner itself.
TEST(ShowTextEncryption, OpensIndependentModelessWindowsThatEndWithTheirOwner) {
  TScriptedDialogs dialogs;
  auto owner = std::make_unique<QWidget>();
  QPointer<TEncryptionForm> first = ShowTextEncryption(dialogs, owner.get());
  QPointer<TEncryptionForm> second = ShowTextEncryption(dialogs, owner.get());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.data(), second.data());
  EXPECT_TRUE(first->isVisible() && second->isVisible());
  // The owner is its parent, yet it must be a window of its own and not a widget placed inside the
  // owner.
  EXPECT_TRUE(first->isWindow());
  EXPECT_FALSE(first->isModal());

  // One window with unsaved text whose user cancels keeps the owner from closing them all.
  first->findChild<QPlainTextEdit *>("FEditor")->setPlainText("unsaved");
  // One answer suffices: the second window is empty and closes without a question.
  dialogs.QueueMessage(TMsgAnswer::Cancel);
  EXPECT_FALSE(CloseTextEncryptionWindows(owner.get()));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Pending deletes were delivered just before, so a window wrongly marked for deletion would be
  // gone by now.
  EXPECT_TRUE(first);

  // This time the user gives up the text, so both windows close and the call reports success.
  dialogs.QueueMessage(TMsgAnswer::No);
  EXPECT_TRUE(CloseTextEncryptionWindows(owner.get()));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);

  QPointer<TEncryptionForm> third = ShowTextEncryption(dialogs, owner.get());
  // Destroying the owner takes the third window with it at once, as a parent deletes its children;
  // no deferred event is needed.
  owner.reset();
  EXPECT_FALSE(third);
}

} // namespace
