/*
 * Drives the password prompt in two ways: through AskPassword, which runs the dialog and returns
 * only once it has closed, and through a TPasswordPromptForm shown without such a wait. Because
 * AskPassword blocks, each test that calls it first hands WhenDialogOpens a callback, which checks
 * the open dialog and then closes it. The result and the password variable are checked after the
 * call returns.
 */
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucapslock.h"
#include "support/whendialogopens.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

QLineEdit *PasswordField(QDialog &dialog) {
  return dialog.findChild<QLineEdit *>("EditPassword");
}

TEST(PasswordPrompt, EnterGivesThePasswordExactlyAsTyped) {
  // The second run would find the first run's password if anything of it were kept between two
  // dialogs.
  for (int run = 0; run < 2; ++run) {
    WhenDialogOpens([](QDialog &dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Open notebook");
      EXPECT_EQ(dialog.findChild<QLabel *>("LabelPrompt")->text(), "Password for it:");
      EXPECT_EQ(dialog.findChild<QPushButton *>("ButtonOK")->text(), TranslateQ("button.ok"));
      EXPECT_EQ(dialog.findChild<QPushButton *>("ButtonCancel")->text(),
                TranslateQ("button.cancel"));
      QLineEdit *edit = PasswordField(dialog);
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      // Every opening is a new dialog with an empty field.
      EXPECT_TRUE(edit->text().isEmpty());
      // The blanks at both ends make the test fail if the prompt trims what was typed.
      QTest::keyClicks(edit, " Secret ");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    // A value from before the call shows that AskPassword overwrites the variable and does not add
    // to it.
    QString password = "stale";
    EXPECT_TRUE(AskPassword(nullptr, "Open notebook", "Password for it:", password));
    EXPECT_EQ(password, " Secret ");
  }
}

TEST(PasswordPrompt, EmptyPasswordEscapeAndCancelAllGiveFalse) {
  // The first closer confirms an empty field, which counts as no password. The other two type
  // something first, so that the text they abandon must not reach the caller.
  const std::function<void(QDialog &)> closers[] = {
      [](QDialog &d) { QTest::keyClick(PasswordField(d), Qt::Key_Return); },
      [](QDialog &d) {
        QTest::keyClicks(PasswordField(d), "typed");
        QTest::keyClick(PasswordField(d), Qt::Key_Escape);
      },
      [](QDialog &d) {
        QTest::keyClicks(PasswordField(d), "typed");
        QTest::mouseClick(d.findChild<QPushButton *>("ButtonCancel"), Qt::LeftButton);
      },
  };
  for (const auto &close : closers) {
    // This has to come before AskPassword, which does not return until something closes the
    // dialog.
    WhenDialogOpens(close);
    QString password = "stale";
    EXPECT_FALSE(AskPassword(nullptr, "t", "p", password));
    // Giving up also clears the caller's variable, so "stale" must not survive a false result.
    EXPECT_TRUE(password.isEmpty());
  }
}

TEST(PasswordPrompt, NamesTheFileAndSaysWhenTheLastAttemptFailed) {
  // The four rows are the four combinations of file name and failure text, as either label can
  // appear without the other.
  const struct {
    const char *File, *Failure;
    bool ShowsFile, ShowsFailure;
  } cases[] = {
      {"", "", false, false},
      {"/home/u/notes/diary.hushleaf", "", true, false},
      {"/home/u/notes/diary.hushleaf", "Wrong, try again", true, true},
      {"", "Wrong, try again", false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.File) + " / " + c.Failure);
    WhenDialogOpens([&c](QDialog &dialog) {
      auto *file = dialog.findChild<QLabel *>("LabelFileName");
      auto *failure = dialog.findChild<QLabel *>("LabelFailure");
      auto *prompt = dialog.findChild<QLabel *>("LabelPrompt");
      ASSERT_TRUE(file && failure && prompt);
      // isVisible is true only when the parents are shown too, so this has to run while the dialog
      // is open.
      EXPECT_EQ(file->isVisible(), c.ShowsFile);
      EXPECT_EQ(failure->isVisible(), c.ShowsFailure);
      if (c.ShowsFile) {
        // The name, not the folders; the whole path as the tooltip.
        EXPECT_EQ(file->text(), TranslateFmtQ("password.decrypt.file", "diary.hushleaf"));
        EXPECT_EQ(file->toolTip(), c.File);
      }
      if (c.ShowsFailure) {
        EXPECT_EQ(failure->text(), c.Failure);
      }
      // Nothing overlaps: each shown line sits above the prompt, which keeps its room.
      for (QLabel *label : {file, failure})
        if (label->isVisible()) {
          // QRect::bottom() is top + height - 1: a label at 10 with height 20 has its bottom at
          // 29, so a prompt starting at 30 passes.
          EXPECT_LE(label->geometry().bottom(), prompt->geometry().top());
        }
      if (file->isVisible() && failure->isVisible()) {
        EXPECT_LE(file->geometry().bottom(), failure->geometry().top());
      }
      auto *ok = dialog.findChild<QPushButton *>("ButtonOK");
      EXPECT_LE(ok->geometry().bottom(), dialog.height());
      // Rejecting ends the wait in AskPassword and makes it return false, as expected below.
      dialog.reject();
    });
    QString password;
    EXPECT_FALSE(AskPassword(nullptr, "t", "p", password, c.File, c.Failure));
  }
}

TEST(CapsLock, WarningFollowsTheTypedLettersWhereThePlatformCannotTell) {
  // The guess from typed letters is tested only where the platform gives no answer.
  if (QueryCapsLock() != TCapsLockState::Unknown)
    GTEST_SKIP() << "this platform reports Caps Lock itself";
  TPasswordPromptForm form(nullptr);
  form.show();
  auto *warning = form.findChild<QLabel *>("LabelCapsLock");
  auto *edit = form.findChild<QLineEdit *>("EditPassword");
  ASSERT_NE(warning, nullptr);
  // isHidden looks at the label's own state, whether or not its window is on screen.
  EXPECT_TRUE(warning->isHidden());
  EXPECT_EQ(warning->text(), TranslateQ("password.capslock"));

  QTest::keyClick(edit, Qt::Key_A, Qt::NoModifier); // typed as "a"
  EXPECT_TRUE(warning->isHidden());
  QTest::keyClicks(edit, "B"); // a capital without Shift
  EXPECT_FALSE(warning->isHidden());
  QTest::keyClick(edit, Qt::Key_CapsLock); // toggles the guess off again
  EXPECT_TRUE(warning->isHidden());
  // The Caps Lock key changed the guess but put nothing into the field.
  EXPECT_EQ(edit->text(), "aB");
}

} // namespace
