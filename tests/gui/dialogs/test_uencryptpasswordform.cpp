/*
 * Drives the set-password dialog with real key presses and clicks and checks when it accepts, what
 * it warns about and what it hands back. Most tests build the form directly and, where OK may
 * raise a message box, give it a mocked seam that supplies the answer. The others call
 * AskNewPassword, which runs the dialog itself, so the code that operates it must be registered
 * through WhenDialogOpens beforehand. Pressing OK goes through three checks in order: first field
 * empty, fields different, password weak.
 */
#include "gui/dialogs/udialogseam.h"
#include "gui/dialogs/uencryptpasswordform.h"
#include "gui/i18n/umessagesqt.h"
#include "support/mockdialogs.h"
#include "support/whendialogopens.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using testing::_;
using testing::Return;
using testing::StrictMock;

// Callers use the result straight away, so the check prints the name of a field that is not found.
QLineEdit *Field(QWidget &form, const char *name) {
  auto *edit = form.findChild<QLineEdit *>(QString::fromLatin1(name));
  EXPECT_NE(edit, nullptr) << name;
  return edit;
}

// zxcvbn rates it very strong: no warning comes up.
const QString Strong = QStringLiteral("x7#Kp2!qL9@vR4$mW8^z");

TEST(SetPasswordDialog, OkClosesOnlyOnTwoEqualNonEmptyFields) {
  struct TCase {
    QString First, Second;
    const char *ErrorKey; // nullptr: the dialog closes with OK
  };
  // Only the first field decides whether the password counts as empty: "" with "filled" gives the
  // empty message, but "filled" with "" gives the mismatch one. The comparison is exact, so a
  // trailing blank or a different capital is a mismatch.
  const TCase cases[] = {
      {"", "filled", "password.encrypt.empty"},
      {"", "", "password.encrypt.empty"},
      {"filled", "", "password.encrypt.nomatch"},
      {"secret", "secret ", "password.encrypt.nomatch"},
      {"Secret", "secret", "password.encrypt.nomatch"},
      {Strong, Strong, nullptr},
      {" " + Strong + " b ", " " + Strong + " b ", nullptr}, // blanks are kept
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.ErrorKey ? c.ErrorKey : "match");
    // A strict mock fails on any call that was not announced, so the rows without an error key
    // also prove that no box appears. It is declared before the form and so outlives it.
    StrictMock<TMockSeam> seam;
    TEncryptPasswordForm form(nullptr, &seam);
    form.show();
    Field(form, "EditPassword1")->setText(c.First);
    Field(form, "EditPassword2")->setText(c.Second);
    // Has to be set before the click, because the box is asked for while the click is being
    // handled.
    if (c.ErrorKey)
      EXPECT_CALL(
          seam, MessageBox(_, TMsgKind::Error, QString(), TranslateQ(c.ErrorKey), TMsgButtons::OK))
          .WillOnce(Return(TMsgAnswer::OK));
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);

    // An error leaves the dialog open with its result still Rejected; only a match hides it and
    // sets Accepted.
    EXPECT_EQ(form.isVisible(), c.ErrorKey != nullptr);
    EXPECT_EQ(form.result(), c.ErrorKey ? QDialog::Rejected : QDialog::Accepted);
    // After an error the user corrects what was typed, so nothing is cleared.
    EXPECT_EQ(Field(form, "EditPassword1")->text(), c.First);
    EXPECT_EQ(Field(form, "EditPassword2")->text(), c.Second);
  }
}

TEST(SetPasswordDialog, EnterInEitherFieldWithMatchingTextsCloses) {
  // The key goes straight to the named field, so each field's own handling of Enter is tested.
  for (const char *focus : {"EditPassword1", "EditPassword2"}) {
    StrictMock<TMockSeam> seam;
    TEncryptPasswordForm form(nullptr, &seam);
    form.show();
    QTest::keyClicks(Field(form, "EditPassword1"), Strong);
    QTest::keyClicks(Field(form, "EditPassword2"), Strong);
    QTest::keyClick(Field(form, focus), Qt::Key_Return);
    EXPECT_FALSE(form.isVisible()) << focus;
    EXPECT_EQ(form.result(), QDialog::Accepted) << focus;
  }
}

TEST(SetPasswordDialog, AskNewPasswordGivesTheConfirmedPassword) {
  // The second run would reveal text or settings carried over from the first dialog.
  for (int run = 0; run < 2; ++run) {
    // Registered first, since AskNewPassword does not return until its dialog has been closed.
    WhenDialogOpens([](QDialog &dialog) {
      EXPECT_EQ(dialog.windowTitle(), "New password");
      EXPECT_EQ(dialog.findChild<QLabel *>("LabelPrompt1")->text(),
                TranslateQ("password.encrypt.label1"));
      EXPECT_EQ(dialog.findChild<QLabel *>("LabelPrompt2")->text(),
                TranslateQ("password.encrypt.label2"));
      EXPECT_EQ(dialog.findChild<QPushButton *>("ButtonOK")->text(), TranslateQ("button.ok"));
      EXPECT_EQ(dialog.findChild<QPushButton *>("ButtonCancel")->text(),
                TranslateQ("button.cancel"));
      for (const char *name : {"EditPassword1", "EditPassword2"}) {
        EXPECT_EQ(Field(dialog, name)->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(Field(dialog, name)->text().isEmpty()) << "a fresh dialog every time";
      }
      // The blank inside the password must come back unchanged in the result.
      QTest::keyClicks(Field(dialog, "EditPassword1"), "n3w " + Strong);
      QTest::keyClicks(Field(dialog, "EditPassword2"), "n3w " + Strong);
      // Key_Enter is the one on the number pad; Key_Return, the main one, is used in the test
      // above.
      QTest::keyClick(Field(dialog, "EditPassword2"), Qt::Key_Enter);
    });
    // Filled beforehand so that a result that was never written would be noticed.
    QString password = "stale";
    EXPECT_TRUE(AskNewPassword(nullptr, "New password", password));
    EXPECT_EQ(password, "n3w " + Strong);
  }
}

TEST(SetPasswordDialog, EscapeAndCancelGiveFalseAndAnEmptyPassword) {
  const std::function<void(QDialog &)> closers[] = {
      [](QDialog &d) { QTest::keyClick(Field(d, "EditPassword1"), Qt::Key_Escape); },
      [](QDialog &d) {
        QTest::mouseClick(d.findChild<QPushButton *>("ButtonCancel"), Qt::LeftButton);
      },
  };
  for (const auto &close : closers) {
    WhenDialogOpens([&close](QDialog &dialog) {
      // The two texts match, so the false result cannot be blamed on a mismatch.
      Field(dialog, "EditPassword1")->setText("same");
      Field(dialog, "EditPassword2")->setText("same");
      close(dialog);
    });
    QString password = "stale";
    EXPECT_FALSE(AskNewPassword(nullptr, "t", password));
    // Cancelling empties the caller's string instead of leaving the old value in it.
    EXPECT_TRUE(password.isEmpty());
  }
}

TEST(SetPasswordDialog, ShowsTheStrengthOfTheFirstFieldAsItIsTyped) {
  // The rows rise from very weak to very strong. "a" and "password" share the lowest level, so
  // length alone does not raise it.
  const struct {
    QString Password;
    TPasswordStrength Level;
    const char *WordKey;
  } cases[] = {
      {"a", TPasswordStrength::VeryWeak, "password.strength.veryweak"},
      {"password", TPasswordStrength::VeryWeak, "password.strength.veryweak"},
      {"Tr0ub4dor&3", TPasswordStrength::Fair, "password.strength.fair"},
      {"correct horse battery staple", TPasswordStrength::Strong, "password.strength.strong"},
      {Strong, TPasswordStrength::VeryStrong, "password.strength.verystrong"},
  };
  // No seam is passed, as nothing here presses OK and no message box can come up.
  TEncryptPasswordForm form(nullptr);
  form.show();
  auto *bar = form.findChild<QProgressBar *>("BarStrength");
  auto *word = form.findChild<QLabel *>("LabelStrength");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(bar->value(), 0) << "an empty field shows no strength";
  EXPECT_EQ(word->text(), TranslateQ("password.strength.label"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Password.toStdString());
    // Key clicks add to what is there, so without clearing, each row would be rated together with
    // the ones before it.
    Field(form, "EditPassword1")->clear();
    QTest::keyClicks(Field(form, "EditPassword1"), c.Password);
    EXPECT_EQ(form.Strength(), c.Level);
    EXPECT_EQ(word->text(), TranslateQ("password.strength.label") + " " + TranslateQ(c.WordKey));
    // One more than the level's number, which keeps 0 for the empty field.
    EXPECT_EQ(bar->value(), static_cast<int>(c.Level) + 1);
  }
  // The second field is only the repetition: it does not move the bar.
  QTest::keyClicks(Field(form, "EditPassword2"), "a");
  EXPECT_EQ(form.Strength(), TPasswordStrength::VeryStrong);
  Field(form, "EditPassword1")->clear();
  // Clearing the field takes the bar from its highest level back to 0, so the empty state is
  // restored and not just the initial one.
  EXPECT_EQ(bar->value(), 0);
}

TEST(SetPasswordDialog, TheToggleShowsAndHidesTheTypedCharactersInBothFields) {
  TEncryptPasswordForm form(nullptr);
  form.show();
  auto *toggle = form.findChild<QCheckBox *>("CheckShowPassword");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->text(), TranslateQ("password.encrypt.show"));
  EXPECT_FALSE(toggle->isChecked());
  // The modes are listed in the order the clicks produce them: the first click ticks the box and
  // shows the text, the second hides it again.
  for (const QLineEdit::EchoMode mode : {QLineEdit::Normal, QLineEdit::Password}) {
    // On the box itself: the widget is wider than its box and text.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    EXPECT_EQ(toggle->isChecked(), mode == QLineEdit::Normal);
    EXPECT_EQ(Field(form, "EditPassword1")->echoMode(), mode);
    EXPECT_EQ(Field(form, "EditPassword2")->echoMode(), mode);
  }
}

TEST(SetPasswordDialog, AWeakPasswordIsTakenOnlyAfterTheWarningIsConfirmed) {
  // Both answers are tried on "password", which the strength table above rates very weak, so OK
  // must lead to the warning.
  for (const TMsgAnswer answer : {TMsgAnswer::Yes, TMsgAnswer::No}) {
    SCOPED_TRACE(answer == TMsgAnswer::Yes ? "confirmed" : "declined");
    StrictMock<TMockSeam> seam;
    TEncryptPasswordForm form(nullptr, &seam);
    form.show();
    QTest::keyClicks(Field(form, "EditPassword1"), "password");
    QTest::keyClicks(Field(form, "EditPassword2"), "password");
    EXPECT_CALL(seam, MessageBox(_, TMsgKind::Warning, QString(),
                                 TranslateQ("password.encrypt.weak"), TMsgButtons::YesNo))
        .WillOnce(Return(answer));
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);
    // Yes closes the dialog as accepted. No leaves it open and not accepted, with the typed text
    // still in place.
    EXPECT_EQ(form.isVisible(), answer == TMsgAnswer::No);
    EXPECT_EQ(form.result(), answer == TMsgAnswer::Yes ? QDialog::Accepted : QDialog::Rejected);
    // Declined: the user changes the password in the same dialog.
    EXPECT_EQ(Field(form, "EditPassword1")->text(), "password");
  }
}

TEST(SetPasswordDialog, EmptyAndMismatchedFieldsAreRefusedBeforeAnyStrengthWarning) {
  // A weak first field that is refused for another reason gets only that reason's box.
  const struct {
    QString First, Second;
    const char *ErrorKey;
  } cases[] = {{"", "a", "password.encrypt.empty"}, {"a", "b", "password.encrypt.nomatch"}};
  // Only the error box is announced, so a strength warning for the weak "a" would be an unexpected
  // call and fail the strict mock.
  for (const auto &c : cases) {
    StrictMock<TMockSeam> seam;
    TEncryptPasswordForm form(nullptr, &seam);
    form.show();
    Field(form, "EditPassword1")->setText(c.First);
    Field(form, "EditPassword2")->setText(c.Second);
    EXPECT_CALL(seam,
                MessageBox(_, TMsgKind::Error, QString(), TranslateQ(c.ErrorKey), TMsgButtons::OK))
        .WillOnce(Return(TMsgAnswer::OK));
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
  }
}

} // namespace
