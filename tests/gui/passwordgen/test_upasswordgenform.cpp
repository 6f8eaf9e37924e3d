/*
 * Drives the password generator window through its named child widgets, passing a fixed byte
 * source to the constructor so that expected passwords can be worked out by hand. A mock dialog
 * seam takes the place of message boxes, and where it is strict an unexpected box fails the test.
 * The copy tests share one process-wide clipboard keeper and the settings store, so their fixture
 * resets both to stop anything carrying over. Where code blocks in an event loop, a timer is
 * queued beforehand to act inside it.
 */
#include "core/crypto/uhushleafcrypto.h"
#include "core/settings/usettings.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/passwordgen/upasswordgenform.h"
#include "gui/platform/usecretclipboard.h"
#include "support/mockdialogs.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::_;
using testing::Return;
using testing::StrictMock;

// Every group of four bytes is {value, 0, 0, 0}, so each character is set[value mod N].
TPasswordGenerator::TByteSource Repeating(uint8_t value) {
  // Captured by copy, because the returned function outlives this call.
  return [value](std::size_t count) {
    std::vector<uint8_t> r(count);
    // The vector starts zeroed, so only the first byte of each group needs writing.
    for (std::size_t i = 0; i < count; i += 4)
      r[i] = value;
    return r;
  };
}

template <class T> T *Child(QWidget &form, const char *name) {
  // The lookup matches object name and type together, so renaming a widget or changing its class
  // in the form fails here, with the name in the message.
  T *child = form.findChild<T *>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TEST(PasswordGenForm, StartsWithItsDefaultsAndCatalogueTexts) {
  StrictMock<TMockSeam> seam;
  TPasswordGenForm form(nullptr, &seam, Repeating(0));
  EXPECT_EQ(form.windowTitle(), TranslateQ("passwordgen.title"));
  EXPECT_EQ(form.size(), QSize(420, 260));
  auto *spin = Child<QSpinBox>(form, "SpinLength");
  EXPECT_EQ(spin->value(), 16);
  EXPECT_EQ(spin->minimum(), 4);
  EXPECT_EQ(spin->maximum(), 128);
  EXPECT_TRUE(Child<QCheckBox>(form, "CheckCapitals")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(form, "CheckNumbers")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(form, "CheckSpecial")->isChecked());
  EXPECT_EQ(Child<QCheckBox>(form, "CheckSpecial")->text(), TranslateQ("passwordgen.specialchars"));
  EXPECT_TRUE(Child<QLineEdit>(form, "EditResult")->isReadOnly());
  EXPECT_EQ(Child<QPushButton>(form, "ButtonCopy")->text(), TranslateQ("passwordgen.copy"));
  auto *close = Child<QPushButton>(form, "ButtonClose");
  EXPECT_EQ(close->text(), "OK");
  // Return pressed in a dialog clicks its default button; the last test here closes the window
  // that way.
  EXPECT_TRUE(close->isDefault());
}

TEST(PasswordGenForm, ShowingGeneratesAtOnceWithTheDefaults) {
  StrictMock<TMockSeam> seam;
  std::vector<std::size_t> requests;
  TPasswordGenForm form(nullptr, &seam, [&requests](std::size_t count) {
    requests.push_back(count);
    // 61 is the last of letters, capitals and digits: '9'.
    std::vector<uint8_t> r(count);
    for (std::size_t i = 0; i < count; i += 4)
      r[i] = 61;
    return r;
  });
  // The constructor generates nothing; the first password comes with show().
  EXPECT_TRUE(Child<QLineEdit>(form, "EditResult")->text().isEmpty());
  form.show();
  EXPECT_EQ(Child<QLineEdit>(form, "EditResult")->text(), QString(16, QChar('9')));
  // 16 characters at four bytes each make 64, fetched in a single request. Generating twice on
  // show would add a second entry and fail.
  EXPECT_EQ(requests, std::vector<std::size_t>{64});
}

TEST(PasswordGenForm, GenerateFollowsTheBoxesAndTheLength) {
  struct TCase {
    bool Capitals, Numbers, Special;
    uint8_t Value;
    QString Expected; // four times the character set[Value mod N]
  };
  // Small letters come first, then the chosen sets. 30 mod 26 is 4, 'e'; with capitals or digits
  // added, 30 - 26 = 4 gives 'E' or '4'. With everything on, 64 is past the 62 letters and digits,
  // at index 2 of the special characters.
  const TCase cases[] = {
      {false, false, false, 30, "eeee"},
      {true, false, false, 30, "EEEE"},
      {false, true, false, 30, "4444"},
      {true, true, true, 64, QString(4, QChar(0x00A7))},
  };
  for (const TCase &c : cases) {
    StrictMock<TMockSeam> seam;
    // A new form for each row, so no box or length carries over. It is not shown, so generating on
    // show plays no part in the result.
    TPasswordGenForm form(nullptr, &seam, Repeating(c.Value));
    Child<QCheckBox>(form, "CheckCapitals")->setChecked(c.Capitals);
    Child<QCheckBox>(form, "CheckNumbers")->setChecked(c.Numbers);
    Child<QCheckBox>(form, "CheckSpecial")->setChecked(c.Special);
    Child<QSpinBox>(form, "SpinLength")->setValue(4);
    QTest::mouseClick(Child<QPushButton>(form, "ButtonGenerate"), Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(form, "EditResult")->text(), c.Expected);
  }
}

TEST(PasswordGenForm, RandomSourceFailureIsShownAndKeepsThePreviousPassword) {
  StrictMock<TMockSeam> seam;
  TPasswordGenForm form(nullptr, &seam, [](std::size_t) -> std::vector<uint8_t> {
    throw EHushleafCrypto(TCryptoFailure::RandomDeviceShort);
  });
  auto *result = Child<QLineEdit>(form, "EditResult");
  // Set by hand, so that a field left alone can be told from one that was emptied.
  result->setText("previous");
  EXPECT_CALL(
      seam, MessageBox(_, TMsgKind::Error, _, QString("/dev/urandom read failed"), TMsgButtons::OK))
      .WillOnce(Return(TMsgAnswer::OK));
  // The handler has to catch the exception itself and turn it into the one expected box; if it
  // escaped, it would end this test as a failure.
  form.ButtonGenerateClick();
  EXPECT_EQ(result->text(), "previous");
}

// Each test reads its own settings file.
class PasswordGenCopy : public testing::Test {
protected:
  void SetUp() override { ResetSettingsStore(); }
  // Forgetting the copy also keeps a timer still running from one test out of the next one's
  // clipboard.
  void TearDown() override {
    TSecretClipboard::Instance().Forget();
    ResetSettingsStore();
  }
  // Constructed before SetUp and destroyed after TearDown, so the temporary home exists during
  // both resets.
  TTempHome FHome;
};

TEST_F(PasswordGenCopy, CopyPutsThePasswordOnTheClipboardMarkedAsSecretAndSaysWhenItGoes) {
  StrictMock<TMockSeam> seam;
  TPasswordGenForm form(nullptr, &seam, Repeating(0));
  Child<QLineEdit>(form, "EditResult")->setText("Xy7\u00a7pass");
  // Earlier text on the clipboard, which the copy has to replace.
  QGuiApplication::clipboard()->setText("old", QClipboard::Clipboard);
  // Said in the window, no box (the strict seam takes none).
  QTest::mouseClick(Child<QPushButton>(form, "ButtonCopy"), Qt::LeftButton);
  auto *said = Child<QLabel>(form, "LabelCopied");
  // No delay was set in this test's settings, so the message names the default of 20 seconds.
  EXPECT_EQ(said->text(), TranslatePluralQ("passwordgen.success.copied.clears", 20));
  EXPECT_TRUE(said->wordWrap());
  // The message fills the room below the buttons: no empty band at the bottom.
  EXPECT_GE(said->geometry().bottom(), form.height() - 16);
  // A new password: what was said of the copied one goes.
  form.ButtonGenerateClick();
  EXPECT_TRUE(said->text().isEmpty());

  // Read after another password was generated, so this also checks that generating leaves the
  // copied one on the clipboard.
  const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), QString("Xy7\u00a7pass"));
  // Clipboard managers that know this MIME type, such as KDE's, keep an entry marked "secret" out
  // of their history.
  EXPECT_EQ(mime->data("x-kde-passwordManagerHint"), QByteArray("secret"));
  EXPECT_TRUE(TSecretClipboard::Instance().ClearScheduled()) << "after the default 20 seconds";
}

TEST_F(PasswordGenCopy, TheCopiedPasswordLeavesTheClipboardAfterTheSetDelay) {
  SetClipboardClearSeconds(1);
  testing::NiceMock<TMockSeam> seam;
  TPasswordGenForm form(nullptr, &seam, Repeating(0));
  Child<QLineEdit>(form, "EditResult")->setText("Xy7pass");
  QTest::mouseClick(Child<QPushButton>(form, "ButtonCopy"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Xy7pass");
  // Waiting runs the event loop, without which the timer could not fire. The 10 seconds are only
  // an upper limit; the wait ends as soon as nothing is pending.
  ASSERT_TRUE(QTest::qWaitFor([] { return !TSecretClipboard::Instance().Pending(); }, 10000));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// Ctrl+C in the field copies as the Copy button does, marked and cleared after the delay (without
// the button's box); a copy the field did not make is left alone.
TEST_F(PasswordGenCopy, CtrlCInTheFieldIsClearedLikeTheCopyButton) {
  SetClipboardClearSeconds(1);
  StrictMock<TMockSeam> seam;
  TPasswordGenForm form(nullptr, &seam, Repeating(0));
  auto *field = Child<QLineEdit>(form, "EditResult");
  form.show(); // generates a password
  // Must follow show(), which would overwrite the text with a generated password.
  field->setText("Xy7pass");
  field->setFocus();
  // The field copies only its selection, so everything is selected first.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), "Xy7pass");
  EXPECT_EQ(mime->data("x-kde-passwordManagerHint"), QByteArray("secret"));
  EXPECT_TRUE(TSecretClipboard::Instance().ClipboardHoldsCopy());
  ASSERT_TRUE(QTest::qWaitFor([] { return !TSecretClipboard::Instance().Pending(); }, 10000));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

  // Part of it selected: that part goes, and goes away again.
  field->setSelection(0, 3);
  // Three characters from position 0 of "Xy7pass" are "Xy7".
  QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Xy7");
  EXPECT_TRUE(TSecretClipboard::Instance().ClipboardHoldsCopy());
  // Clears at once instead of waiting out the delay a second time.
  TSecretClipboard::Instance().Forget();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

  // Someone else's text, copied while the window is open, stays.
  QGuiApplication::clipboard()->setText("not from the field");
  // Text put on the clipboard from outside the field must not be taken over by the keeper, or it
  // would be cleared later.
  EXPECT_FALSE(TSecretClipboard::Instance().Pending());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "not from the field");
}

TEST_F(PasswordGenCopy, WithNoDelayThePasswordStaysUntilTheProgramEndsLongAfterTheWindowClosed) {
  SetClipboardClearSeconds(0);
  {
    StrictMock<TMockSeam> seam;
    TPasswordGenForm form(nullptr, &seam, Repeating(0));
    Child<QLineEdit>(form, "EditResult")->setText("Xy7pass");
    QTest::mouseClick(Child<QPushButton>(form, "ButtonCopy"), Qt::LeftButton);
    // With no delay there is no time to name, so the message is the one without seconds.
    EXPECT_EQ(Child<QLabel>(form, "LabelCopied")->text(), TranslateQ("passwordgen.success.copied"));
  }
  // The form is gone by now. The copy is held by the shared keeper, not by the window, so closing
  // the window does not take it away.
  EXPECT_FALSE(TSecretClipboard::Instance().ClearScheduled());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Xy7pass");
  // Queued before exec() because quit() does nothing until the event loop runs.
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(PasswordGenForm, ShowPasswordGeneratorRunsUntilClosed) {
  QString shown;
  // ShowPasswordGenerator blocks until the window closes, so this has to be queued first; it then
  // runs inside the modal loop.
  QTimer::singleShot(0, [&shown] {
    auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    shown = form->findChild<QLineEdit *>("EditResult")->text();
    // Sent to the spin box, not the button, to check that Enter closes the window even while a
    // length is being edited.
    QTest::keyClick(form->findChild<QSpinBox *>("SpinLength"), Qt::Key_Return);
    // Closes a window that stayed open, so the test fails instead of hanging.
    if (form->isVisible()) {
      ADD_FAILURE() << "Enter did not close the generator";
      form->reject();
    }
  });
  ShowPasswordGenerator(nullptr);
  EXPECT_EQ(shown.size(), 16);
}

} // namespace
