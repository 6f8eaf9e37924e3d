// The commands that open the tool windows: each runs its window modally over the main window.
#include "mainformfixture.h"

#include "app/uabout.h"
#include "textcrypt/uencryptiondialog.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

using MainFormTools = TMainFormTest;

TEST_F(MainFormTools, CommandsOpenTheirWindowsModallyOverTheMainWindow) {
  Start();
  TFormAbout about(Form.get());
  Form->SetAboutForm(&about);
  const std::pair<const char *, const char *> cases[] = {
      {"ActionSettings", "TSettingsForm"},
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
