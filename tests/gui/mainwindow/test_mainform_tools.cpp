// The commands that open the tool windows: each runs its window modally over the main window.
#include "mainformfixture.h"

#include "gui/about/uformabout.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/search/usearchform.h"
#include "gui/textcrypt/uencryptionform.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

using MainFormTools = TMainFormTest;

TEST_F(MainFormTools, CommandsOpenTheirWindowsModallyOverTheMainWindow) {
  Start();
  // The program makes the About window a child of the main window, where the command finds it.
  TFormAbout about(Form.get());
  const std::pair<const char *, const char *> cases[] = {{"ActionSettings", "TSettingsForm"},
                                                         {"ActionPasswordGen", "TPasswordGenForm"},
                                                         {"ActionAbout", "TFormAbout"}};
  for (const auto &[action, windowClass] : cases) {
    SCOPED_TRACE(action);
    QString shown;
    QWidget *owner = nullptr;
    // Runs inside the window's own event loop: note which window is up, then close it.
    QTimer::singleShot(0, [&] {
      if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        shown = QString::fromLatin1(dialog->metaObject()->className());
        owner = dialog->parentWidget();
        dialog->reject();
      }
    });
    Action(action)->trigger();
    EXPECT_EQ(shown, windowClass);
    EXPECT_EQ(owner, Form.get());
  }
  EXPECT_FALSE(Form->Modified());
}

TEST_F(MainFormTools, TextEncryptionWindowsOpenBesideTheMainWindowAndAskBeforeItCloses) {
  Start();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Action("ActionTextEncryption")->trigger();
  auto *window = Form->findChild<TEncryptionForm *>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  QTest::keyClicks(window->findChild<QPlainTextEdit *>(), "unsaved");
  ASSERT_FALSE(window->EditorText().isEmpty());

  Seam.QueueMessage(TMsgAnswer::Cancel); // its own question about the unsaved text
  EXPECT_FALSE(Form->close());
  EXPECT_TRUE(window->isVisible());
  Seam.QueueMessage(TMsgAnswer::No);
  EXPECT_TRUE(Form->close());
}

} // namespace

namespace {

// A stand-in updater beside the test program that writes its folder and arguments to a file.
class MainFormUpdateCheck : public TMainFormTest {
protected:
  TTempDir Dir;
  const std::string Record = Dir.File("updater-called");
  const QString Updater = UpdaterPath();

  void InstallFakeUpdater() {
    WriteWholeFile(Updater.toStdString(),
                   "#!/bin/sh\nprintf '%s|%s|%s' \"$(pwd)\" \"$1\" \"$2\" > '" + Record +
                       ".tmp'\n"
                       "mv '" +
                       Record + ".tmp' '" + Record + "'\n");
    QFile::setPermissions(Updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ~MainFormUpdateCheck() override { QFile::remove(Updater); }

  // What the updater wrote, once it has run (it is not waited for by the program).
  std::string WaitForRecord() {
    for (int i = 0; i < 500 && !std::filesystem::exists(Record); ++i)
      QTest::qWait(10);
    return std::filesystem::exists(Record) ? ReadWholeFile(Record) : std::string("(not run)");
  }
};

// One test for both, since they share the one place beside the program where an updater can be.
TEST_F(MainFormUpdateCheck, LooksBesideTheProgramAndStartsItWithTheResolvedLanguage) {
  QFile::remove(Updater);
  Start();
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionCheckUpdates")->trigger();
  const TDialogRequest &box = Seam.LastRequest();
  EXPECT_EQ(box.MsgKind, TMsgKind::Error);
  EXPECT_EQ(box.Title, TranslateQ("dialog.error.title"));
  EXPECT_TRUE(box.Text.contains(Updater)) << box.Describe();
  EXPECT_TRUE(Updater.startsWith(QCoreApplication::applicationDirPath()));

  InstallFakeUpdater();
  const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
  const std::pair<const char *, const char *> cases[] = {{"system", "en"}, {"de", "de"}};
  for (const auto &[setting, code] : cases) {
    SCOPED_TRACE(setting);
    std::filesystem::remove(Record);
    SetLanguage(setting);
    // Started from another folder: the updater is still found and run beside the program.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(Dir.Path());
    Start();
    Action("ActionCheckUpdates")->trigger();
    std::filesystem::current_path(previous);
    EXPECT_EQ(WaitForRecord(), programDir + "|updater.ini|" + code);
  }
}

} // namespace

namespace {

using MainFormSearch = TMainFormTest;

// Runs Ctrl+F, types query into the search window and presses Enter there.
void SearchAndChooseFirst(TMainForm &form, const QString &query) {
  QTimer::singleShot(0, [query] {
    auto *window = qobject_cast<TSearchForm *>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    auto *field = window->findChild<QLineEdit *>("EditSearch");
    field->setText(query);
    QTest::keyClick(field, Qt::Key_Return);
    if (window->isVisible())
      window->reject(); // nothing to choose: do not leave the test hanging
  });
  form.findChild<QAction *>("ActionSearch")->trigger();
}

TEST_F(MainFormSearch, ChosenHitIsSelectedWithItsFirstMatchInTheEditor) {
  Start();
  Form->show();
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  TEntryTreeNode *parent = Form->Model()->AddNode(nullptr, "Trips");
  TEntryTreeNode *entry = Form->Model()->AddNode(parent, "Alps");
  Form->Model()->SetNodeContent(entry, "Packing list\nRope, boots, Größe 42 BOOTS\n");
  Form->BuildTree();

  SearchAndChooseFirst(*Form, "boots");
  EXPECT_EQ(SelectedEntry(), entry);
  EXPECT_EQ(Editor()->textCursor().selectedText(), "boots");
  EXPECT_EQ(Editor()->textCursor().selectionStart(), QString("Packing list\nRope, ").size());
  // The window's focus child, which gets the keyboard when the window is active again.
  EXPECT_EQ(Form->focusWidget(), Editor());
  EXPECT_FALSE(Form->Modified());

  SearchAndChooseFirst(*Form, "GRÖSSE"); // no match in the body under the editor's rules either
  SearchAndChooseFirst(*Form, "größe");
  EXPECT_EQ(Editor()->textCursor().selectedText(), "Größe");

  SearchAndChooseFirst(*Form, "alps"); // a title hit: selected, nothing marked in the body
  EXPECT_EQ(SelectedEntry(), entry);
  EXPECT_FALSE(Editor()->textCursor().hasSelection());
}

} // namespace
