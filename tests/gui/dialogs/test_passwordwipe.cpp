// Passwords typed into the prompts leave no copy behind: the fields are overwritten where they keep
// their text, and the string handed back has a buffer of its own that the caller can wipe. The
// wiping allocator front is linked but switched off here, so what these tests see is the wiping
// done on purpose; the freed-memory hook looks at every block as it goes back to the allocator.
#include "core/security/usecurity.h"
#include "gui/dialogs/uencryptpasswordform.h"
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/platform/uwipetext.h"
#include "support/whendialogopens.h"
#include "support/wipingfront.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The password the tests type. Literals live in the program's read-only data, never in a freed
// block, so only copies made at run time can show up there.
constexpr char Utf8Password[] = "Wq8#zLp3!vXr9$Km";
constexpr char16_t Utf16Password[] = u"Wq8#zLp3!vXr9$Km";
constexpr std::size_t PasswordLength = sizeof Utf8Password - 1;

QString PasswordString() {
  return QString::fromUtf16(Utf16Password);
}

// How many freed blocks held the password; a plain counter, as the hook runs inside free and must
// not allocate.
int FoundInFreed = 0;

void ScanHook(const void *data, std::size_t size) {
  const auto *bytes = static_cast<const char *>(data);
  const std::size_t wide = PasswordLength * sizeof(char16_t);
  for (std::size_t i = 0; i + PasswordLength <= size; ++i) {
    if (std::memcmp(bytes + i, Utf8Password, PasswordLength) == 0)
      ++FoundInFreed;
    if (i + wide <= size && std::memcmp(bytes + i, Utf16Password, wide) == 0)
      ++FoundInFreed;
  }
}

// Counts, while it lives, the freed blocks that still hold the password; the wiping of the
// allocator front is off meanwhile.
class TFreedBlocksWatch {
public:
  TFreedBlocksWatch() {
    FWasOn = WipeFreedMemory();
    SetWipeFreedMemory(false);
    FoundInFreed = 0;
    SetFreedMemoryHook(&ScanHook);
  }
  ~TFreedBlocksWatch() {
    SetFreedMemoryHook(nullptr);
    SetWipeFreedMemory(FWasOn);
  }
  int Found() const { return FoundInFreed; }

private:
  bool FWasOn = false;
};

// Types the password key by key, as a user would; no string of it is made on the way.
void TypePassword(QWidget *field) {
  for (std::size_t i = 0; i < PasswordLength; ++i)
    QTest::keyClick(field, Utf8Password[i]);
}

TEST(PasswordWipe, TheLinkedAllocatorFrontLetsTheseTestsSeeFreedBlocks) {
  HUSHLEAF_REQUIRE_WIPING_FRONT();
  // The watch itself must see an unwiped block that holds the password.
  TFreedBlocksWatch watch;
  {
    QString copy = PasswordString();
    QByteArray utf8 = copy.toUtf8();
  }
  EXPECT_EQ(watch.Found(), 2);
}

TEST(PasswordWipe, PromptsLeaveNoCopyOfTheTypedPasswordInFreedMemory) {
  HUSHLEAF_REQUIRE_WIPING_FRONT();
  struct TCase {
    const char *Name;
    const char *Field;
    std::function<bool(QString &)> Ask;
    std::function<void(QDialog &)> Type;
  };
  // Qt zeroes a field's text itself when the field goes, but only while it hides what is typed;
  // with the typed characters shown, the dialog's own wiping is all there is.
  const TCase cases[] = {
      {"password prompt", "EditPassword",
       [](QString &p) { return AskPassword(nullptr, "t", "p", p); },
       [](QDialog &d) { TypePassword(d.findChild<QLineEdit *>("EditPassword")); }},
      {"set-password dialog", "EditPassword1",
       [](QString &p) { return AskNewPassword(nullptr, "t", p); },
       [](QDialog &d) {
         TypePassword(d.findChild<QLineEdit *>("EditPassword1"));
         TypePassword(d.findChild<QLineEdit *>("EditPassword2"));
       }},
      {"set-password dialog showing the password", "EditPassword1",
       [](QString &p) { return AskNewPassword(nullptr, "t", p); },
       [](QDialog &d) {
         d.findChild<QCheckBox *>("CheckShowPassword")->setChecked(true);
         TypePassword(d.findChild<QLineEdit *>("EditPassword1"));
         TypePassword(d.findChild<QLineEdit *>("EditPassword2"));
       }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool confirm : {true, false}) {
      TFreedBlocksWatch watch;
      WhenDialogOpens([&c, confirm](QDialog &dialog) {
        c.Type(dialog);
        auto *field = dialog.findChild<QLineEdit *>(c.Field);
        QTest::keyClick(field, confirm ? Qt::Key_Return : Qt::Key_Escape);
      });
      QString password;
      EXPECT_EQ(c.Ask(password), confirm);
      EXPECT_EQ(password, confirm ? QStringView(Utf16Password) : QStringView());
      // The caller's part.
      WipeText(password);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(watch.Found(), 0) << (confirm ? "confirmed" : "cancelled");
    }
  }
}

TEST(PasswordWipe, WipeLineEditOverwritesTheFieldsOwnBufferAndEmptiesIt) {
  QLineEdit edit;
  QTest::keyClicks(&edit, "s3cret text");
  const QString shared = edit.text();       // shares the field's buffer
  const QString shown = edit.displayText(); // shares the copy laid out on screen
  ASSERT_NE(shared.constData(), shown.constData());
  WipeLineEdit(&edit);
  EXPECT_EQ(shared, QString(11, QChar(0)));
  EXPECT_EQ(shown, QString(11, QChar(0)));
  EXPECT_TRUE(edit.text().isEmpty());
  EXPECT_FALSE(edit.isUndoAvailable());
}

TEST(PasswordWipe, WipeTextOverwritesOnlyABufferNoOneElseHolds) {
  HUSHLEAF_REQUIRE_WIPING_FRONT();
  QString original = PasswordString();
  QString copy = original; // shared: left to its other holder
  WipeText(copy);
  EXPECT_TRUE(copy.isEmpty());
  EXPECT_EQ(original, QStringView(Utf16Password));

  TFreedBlocksWatch watch;
  QString own = DetachedCopy(original);
  EXPECT_EQ(own, original);
  WipeText(own);
  EXPECT_TRUE(own.isEmpty());
  EXPECT_EQ(watch.Found(), 0);
  WipeText(original);
  EXPECT_EQ(watch.Found(), 0);
}

TEST(PasswordWipe, WipeTextReachesTextRemovedFromTheEndOfTheBuffer) {
  HUSHLEAF_REQUIRE_WIPING_FRONT();
  QString text = PasswordString();
  text.reserve(100);
  TFreedBlocksWatch watch;
  text.chop(text.size() - 3); // the rest stays in the buffer's capacity
  WipeText(text);
  EXPECT_EQ(watch.Found(), 0);
}

} // namespace
