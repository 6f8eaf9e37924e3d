#include "gui/dialogs/udialogseam.h"
#include "gui/dialogs/uencryptpasswordform.h"
#include "gui/i18n/umessagesqt.h"
#include "support/mockdialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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

QLineEdit *Field(QWidget &form, const char *name) {
  auto *edit = form.findChild<QLineEdit *>(QString::fromLatin1(name));
  EXPECT_NE(edit, nullptr) << name;
  return edit;
}

TEST(SetPasswordDialog, OkClosesOnlyOnTwoEqualNonEmptyFields) {
  struct TCase {
    QString First, Second;
    const char *ErrorKey; // nullptr: the dialog closes with OK
  };
  const TCase cases[] = {
      {"", "filled", "password.encrypt.empty"},
      {"", "", "password.encrypt.empty"},
      {"filled", "", "password.encrypt.nomatch"},
      {"secret", "secret ", "password.encrypt.nomatch"},
      {"Secret", "secret", "password.encrypt.nomatch"},
      {"secret", "secret", nullptr},
      {" a b ", " a b ", nullptr},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.ErrorKey ? c.ErrorKey : "match");
    StrictMock<TMockSeam> seam;
    TEncryptPasswordForm form(nullptr, &seam);
    form.show();
    Field(form, "EditPassword1")->setText(c.First);
    Field(form, "EditPassword2")->setText(c.Second);
    if (c.ErrorKey)
      EXPECT_CALL(
          seam, MessageBox(_, TMsgKind::Error, QString(), TranslateQ(c.ErrorKey), TMsgButtons::OK))
          .WillOnce(Return(TMsgAnswer::OK));
    QTest::mouseClick(form.findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);

    EXPECT_EQ(form.isVisible(), c.ErrorKey != nullptr);
    EXPECT_EQ(form.result(), c.ErrorKey ? QDialog::Rejected : QDialog::Accepted);
    // After an error the user corrects what was typed, so nothing is cleared.
    EXPECT_EQ(Field(form, "EditPassword1")->text(), c.First);
    EXPECT_EQ(Field(form, "EditPassword2")->text(), c.Second);
  }
}

TEST(SetPasswordDialog, EnterInEitherFieldWithMatchingTextsCloses) {
  for (const char *focus : {"EditPassword1", "EditPassword2"}) {
    StrictMock<TMockSeam> seam;
    TEncryptPasswordForm form(nullptr, &seam);
    form.show();
    QTest::keyClicks(Field(form, "EditPassword1"), "pw");
    QTest::keyClicks(Field(form, "EditPassword2"), "pw");
    QTest::keyClick(Field(form, focus), Qt::Key_Return);
    EXPECT_FALSE(form.isVisible()) << focus;
    EXPECT_EQ(form.result(), QDialog::Accepted) << focus;
  }
}

// Acts on the dialog once its modal loop runs; a dialog left open is closed so the test ends.
void WhenDialogOpens(std::function<void(QDialog &)> act) {
  QTimer::singleShot(0, [act] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dialog->reject();
    }
  });
}

TEST(SetPasswordDialog, AskNewPasswordGivesTheConfirmedPassword) {
  for (int run = 0; run < 2; ++run) {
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
      QTest::keyClicks(Field(dialog, "EditPassword1"), "n3w pass");
      QTest::keyClicks(Field(dialog, "EditPassword2"), "n3w pass");
      QTest::keyClick(Field(dialog, "EditPassword2"), Qt::Key_Enter);
    });
    QString password = "stale";
    EXPECT_TRUE(AskNewPassword(nullptr, "New password", password));
    EXPECT_EQ(password, "n3w pass");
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
      Field(dialog, "EditPassword1")->setText("same");
      Field(dialog, "EditPassword2")->setText("same");
      close(dialog);
    });
    QString password = "stale";
    EXPECT_FALSE(AskNewPassword(nullptr, "t", password));
    EXPECT_TRUE(password.isEmpty());
  }
}

} // namespace
