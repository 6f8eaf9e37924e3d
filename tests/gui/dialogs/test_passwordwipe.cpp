// Passwords typed into the prompts leave no copy behind: the fields are overwritten where they keep
// their text, and the string handed back has a buffer of its own that the caller can wipe. The
// wiping allocator front is linked but switched off here, so what these tests see is the wiping
// done on purpose; the freed-memory hook looks at every block as it goes back to the allocator.
#include "core/security/usecurity.h"
#include "gui/dialogs/uencryptpasswordform.h"
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/platform/uwipetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The needle the hook looks for, in UTF-8 and UTF-16, and what it found. Plain arrays: the hook
// runs inside free and must not allocate.
struct TFreedScan {
  char Utf8[64] = {};
  char16_t Utf16[64] = {};
  std::size_t Length = 0;
  int Found = 0;
} Scan;

void ScanHook(const void *data, std::size_t size) {
  const auto *bytes = static_cast<const char *>(data);
  const std::size_t wide = Scan.Length * sizeof(char16_t);
  for (std::size_t i = 0; i + Scan.Length <= size; ++i) {
    if (std::memcmp(bytes + i, Scan.Utf8, Scan.Length) == 0)
      ++Scan.Found;
    if (i + wide <= size && std::memcmp(bytes + i, Scan.Utf16, wide) == 0)
      ++Scan.Found;
  }
}

// Counts the freed blocks that still hold password while it lives.
class TFreedBlocksWatch {
public:
  explicit TFreedBlocksWatch(const QString &password) {
    FWasOn = WipeFreedMemory();
    SetWipeFreedMemory(false);
    Scan = TFreedScan();
    const QByteArray utf8 = password.toUtf8();
    Scan.Length = static_cast<std::size_t>(password.size());
    std::memcpy(Scan.Utf8, utf8.constData(), Scan.Length);
    std::memcpy(Scan.Utf16, password.utf16(), Scan.Length * sizeof(char16_t));
    SetFreedMemoryHook(&ScanHook);
  }
  ~TFreedBlocksWatch() {
    SetFreedMemoryHook(nullptr);
    SetWipeFreedMemory(FWasOn);
  }
  int Found() const { return Scan.Found; }

private:
  bool FWasOn = false;
};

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

// Made up from pieces, so that no block holds it before it is typed.
QString TypedPassword() {
  return QStringLiteral("Wq8#zL") + QStringLiteral("p3!vXr9$Km");
}

TEST(PasswordWipe, TheLinkedAllocatorFrontLetsTheseTestsSeeFreedBlocks) {
  ASSERT_TRUE(WipingFreeLinked());
  // The watch itself must see an unwiped block that holds the password.
  TFreedBlocksWatch watch(TypedPassword());
  { QString copy = TypedPassword(); }
  EXPECT_GE(watch.Found(), 1);
}

TEST(PasswordWipe, PromptsLeaveNoCopyOfTheTypedPasswordInFreedMemory) {
  struct TCase {
    const char *Name;
    const char *Field;
    std::function<bool(QString &)> Ask;
    std::function<void(QDialog &, const QString &)> Type;
  };
  const TCase cases[] = {
      {"password prompt", "EditPassword",
       [](QString &p) { return AskPassword(nullptr, "t", "p", p); },
       [](QDialog &d, const QString &password) {
         QTest::keyClicks(d.findChild<QLineEdit *>("EditPassword"), password);
       }},
      {"set-password dialog", "EditPassword1",
       [](QString &p) { return AskNewPassword(nullptr, "t", p); },
       [](QDialog &d, const QString &password) {
         QTest::keyClicks(d.findChild<QLineEdit *>("EditPassword1"), password);
         QTest::keyClicks(d.findChild<QLineEdit *>("EditPassword2"), password);
       }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool confirm : {true, false}) {
      TFreedBlocksWatch watch(TypedPassword());
      WhenDialogOpens([&c, confirm](QDialog &dialog) {
        c.Type(dialog, TypedPassword());
        auto *field = dialog.findChild<QLineEdit *>(c.Field);
        QTest::keyClick(field, confirm ? Qt::Key_Return : Qt::Key_Escape);
      });
      QString password;
      EXPECT_EQ(c.Ask(password), confirm);
      EXPECT_EQ(password, confirm ? TypedPassword() : QString());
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
  const QString shared = edit.text(); // shares the field's buffer
  WipeLineEdit(&edit);
  EXPECT_EQ(shared, QString(11, QChar(0)));
  EXPECT_TRUE(edit.text().isEmpty());
  EXPECT_FALSE(edit.isUndoAvailable());
}

TEST(PasswordWipe, WipeTextOverwritesOnlyABufferNoOneElseHolds) {
  QString original = TypedPassword();
  QString copy = original; // shared: left to its other holder
  WipeText(copy);
  EXPECT_TRUE(copy.isEmpty());
  EXPECT_EQ(original, TypedPassword());

  TFreedBlocksWatch watch(TypedPassword());
  QString own = DetachedCopy(original);
  EXPECT_EQ(own, original);
  WipeText(own);
  EXPECT_TRUE(own.isEmpty());
  EXPECT_EQ(watch.Found(), 0);
  WipeText(original);
  EXPECT_EQ(watch.Found(), 0);
}

TEST(PasswordWipe, WipeTextReachesTextRemovedFromTheEndOfTheBuffer) {
  TFreedBlocksWatch watch(TypedPassword());
  QString text = TypedPassword() + QStringLiteral("tail");
  text.chop(text.size() - 3); // the rest stays in the buffer's capacity
  WipeText(text);
  EXPECT_EQ(watch.Found(), 0);
}

} // namespace
