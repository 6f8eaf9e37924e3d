/*
 * Checks the settings window through its widgets, found by object name, and through the settings
 * file it leaves behind. Two tests build the form directly and read its texts. The others write a
 * file, queue a lambda that fills in and closes the window, then call the modal
 * ShowSettingsDialog, which runs that lambda. The settings store keeps what it has read, so a test
 * has to reset it after writing the file by hand and before checking what a new start would see.
 */
#include "core/notebook/uattachment.h"
#include "core/settings/usettings.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/settings/usettingsform.h"
#include "support/mockdialogs.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing::_;
using testing::Return;
using testing::StrictMock;

// The store outlives a single test, so it is reset on both sides. FHome is a member: it exists
// before SetUp runs and goes only after TearDown, so both resets happen while it is alive.
class SettingsForm : public testing::Test {
protected:
  void SetUp() override { ResetSettingsStore(); }
  void TearDown() override { ResetSettingsStore(); }

  // A settings file as written by hand, read afresh by the next access.
  void StoreByHand(const std::string &language) {
    // The file is written first and the store reset after it; the other way round, a read in
    // between could keep the old values.
    WriteWholeFile(GetSettingsFileName(), "language=" + language + "\ntheme=System\n");
    ResetSettingsStore();
  }

  TTempHome FHome;
};

TEST_F(SettingsForm, TextsAndButtonCaptionsComeFromTheCatalogue) {
  TSettingsForm form(nullptr);
  EXPECT_EQ(form.windowTitle(), TranslateQ("settings.title"));
  EXPECT_EQ(form.findChild<QLabel *>("LabelLanguage")->text(), TranslateQ("settings.language"));
  auto *combo = form.findChild<QComboBox *>("ComboLanguage");
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  // The order matters beyond this test: the language cases below choose by index, 0 for system, 1
  // for English, 2 for German.
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), TranslateQ("settings.language.system"));
  EXPECT_EQ(combo->itemText(1), TranslateQ("settings.language.english"));
  EXPECT_EQ(combo->itemText(2), TranslateQ("settings.language.german"));
  EXPECT_EQ(form.findChild<QPushButton *>("ButtonOK")->text(), TranslateQ("button.ok"));
  EXPECT_EQ(form.findChild<QPushButton *>("ButtonCancel")->text(), TranslateQ("button.cancel"));
}

// Each field's label ends with a colon and has a mnemonic of its own that moves to the field,
// in both languages.
TEST_F(SettingsForm, EveryLabelEndsWithAColonAndHasItsOwnMnemonic) {
  for (const char *language : {"en", "de"}) {
    SCOPED_TRACE(language);
    LoadLanguage(language);
    TSettingsForm form(nullptr);
    QList<QChar> mnemonics;
    for (const QLabel *label : form.findChildren<QLabel *>()) {
      SCOPED_TRACE(label->objectName().toStdString());
      ASSERT_NE(label->buddy(), nullptr);
      const QString text = label->text();
      EXPECT_TRUE(text.endsWith(u':'));
      const qsizetype at = text.indexOf(u'&');
      ASSERT_GE(at, 0);
      ASSERT_LT(at + 1, text.size());
      // Lower case makes "&A" and "&a" count as the same key, as they are for the keyboard.
      const QChar key = text.at(at + 1).toLower();
      EXPECT_FALSE(mnemonics.contains(key));
      mnemonics << key;
    }
    // The list takes duplicates too, so this counts labels, not distinct keys: a new labelled
    // field needs a new number here.
    EXPECT_EQ(mnemonics.size(), 7);
  }
  // The loaded language is shared by the whole process; later tests compare against English texts,
  // such as the accessible names of the attachment fields.
  LoadLanguage("en");
}

enum class TClose { OK, Cancel, Escape };

TEST_F(SettingsForm, PreselectsStoresOnOkAndAsksForARestartOnlyOnChange) {
  struct TCase {
    std::string Stored;
    int Preselected;
    int Choose; // -1: leave the selection as it is
    TClose Close;
    std::string Expected;
    bool Restart;
  };
  // A stored value that matches no choice shows as entry 0. "Fr" left alone is therefore saved as
  // "system", which differs from the stored text and so asks for a restart, while "de" left alone
  // is saved as "de" and asks nothing.
  const TCase cases[] = {
      {"system", 0, 1, TClose::OK, "en", true},
      {"de", 2, -1, TClose::OK, "de", false},
      {"en", 1, 0, TClose::OK, "system", true},
      {"Fr", 0, -1, TClose::OK, "system", true}, // a value written by hand
      {"DE", 0, 2, TClose::OK, "de", true},      // comparisons are exact
      {"en", 1, 2, TClose::Cancel, "en", false},
      {"system", 0, 1, TClose::Escape, "system", false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Stored + " -> " + std::to_string(c.Choose));
    StoreByHand(c.Stored);
    const std::string file = GetSettingsFileName();
    const std::string before = ReadWholeFile(file);
    // Strict, so a message box in a case without Restart fails the test. The mock dies at the end
    // of each round, which also checks that an expected message did come.
    StrictMock<TMockSeam> seam;
    if (c.Restart)
      EXPECT_CALL(seam, MessageBox(_, TMsgKind::Information, QString(),
                                   TranslateQ("settings.restart.message"), TMsgButtons::OK))
          .WillOnce(Return(TMsgAnswer::OK));

    // Queued before the dialog opens, because ShowSettingsDialog returns only once the window is
    // closed. The references stay valid since the lambda runs inside that call.
    QTimer::singleShot(0, [&c, &file] {
      auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      auto *combo = form->findChild<QComboBox *>("ComboLanguage");
      EXPECT_EQ(combo->currentIndex(), c.Preselected);
      if (c.Choose >= 0)
        combo->setCurrentIndex(c.Choose);
      // Whatever is chosen, OK must write the file again.
      if (c.Close == TClose::OK)
        std::filesystem::remove(file);
      if (c.Close == TClose::OK)
        QTest::mouseClick(form->findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);
      else if (c.Close == TClose::Cancel)
        QTest::mouseClick(form->findChild<QPushButton *>("ButtonCancel"), Qt::LeftButton);
      else
        QTest::keyClick(combo, Qt::Key_Escape);
      // Without this a window that ignored its button or key would keep ShowSettingsDialog from
      // returning, and the test would hang instead of failing.
      if (form->isVisible()) {
        ADD_FAILURE() << "the settings window is still open";
        form->reject();
      }
    });
    ShowSettingsDialog(nullptr, &seam);

    // Checked twice after OK: here the value in memory, then, after the reset, the one from the
    // file.
    EXPECT_EQ(GetLanguage(), c.Expected);
    if (c.Close == TClose::OK) {
      ASSERT_TRUE(std::filesystem::exists(file));
      ResetSettingsStore();
      EXPECT_EQ(GetLanguage(), c.Expected) << "as read back from the file";
    } else {
      // Cancel and Escape must leave the file as it was, byte for byte.
      EXPECT_EQ(ReadWholeFile(file), before);
    }
  }
}

TEST_F(SettingsForm, TheClipboardDelayIsShownAndStoredOnlyWhenOkChangesIt) {
  struct TCase {
    std::string Stored; // the settings line's value; empty: no line
    int Shown;
    int Choose; // -1: leave it
    TClose Close;
    int Expected;
    bool Written; // whether the file holds the delay afterwards
  };
  // Zero is a real value, not the same as no line: "7" changed to 0 reads back as 0, while an
  // absent line reads back as 20.
  const TCase cases[] = {
      {"", 20, -1, TClose::OK, 20, false}, // the default stays a default
      {"", 20, 45, TClose::OK, 45, true},    {"7", 7, 0, TClose::OK, 0, true},
      {"7", 7, 60, TClose::Cancel, 7, true}, {"", 20, 0, TClose::Escape, 20, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Stored + " -> " + std::to_string(c.Choose));
    WriteWholeFile(GetSettingsFileName(),
                   "language=en\n" + (c.Stored.empty()
                                          ? std::string()
                                          : "clipboard.clear.seconds=" + c.Stored + "\n"));
    ResetSettingsStore();
    StrictMock<TMockSeam> seam;
    QTimer::singleShot(0, [&c] {
      auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->findChild<QLabel *>("LabelClipboard")->text(),
                TranslateQ("settings.clipboard.clear"));
      auto *spin = form->findChild<QSpinBox *>("SpinClipboardSeconds");
      ASSERT_NE(spin, nullptr);
      EXPECT_EQ(spin->value(), c.Shown);
      EXPECT_EQ(spin->minimum(), 0);
      if (c.Choose >= 0)
        spin->setValue(c.Choose);
      if (c.Close == TClose::OK)
        QTest::mouseClick(form->findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);
      else if (c.Close == TClose::Cancel)
        QTest::mouseClick(form->findChild<QPushButton *>("ButtonCancel"), Qt::LeftButton);
      else
        QTest::keyClick(spin, Qt::Key_Escape);
      if (form->isVisible()) {
        ADD_FAILURE() << "the settings window is still open";
        form->reject();
      }
    });
    ShowSettingsDialog(nullptr, &seam);
    ResetSettingsStore();
    EXPECT_EQ(GetClipboardClearSeconds(), c.Expected) << "as read back from the file";
    // The getter gives 20 for a missing line and for a stored 20 alike, so only the file's text
    // shows whether the default was written.
    EXPECT_EQ(ReadWholeFile(GetSettingsFileName()).find("clipboard.clear.seconds") !=
                  std::string::npos,
              c.Written);
  }
}

// The file made here has no line for the lock delay, so the window starts from the default. The
// strict mock also proves that changing the delay brings up no message.
TEST_F(SettingsForm, TheLockDelayIsShownAndStoredOnOk) {
  StoreByHand("en");
  StrictMock<TMockSeam> seam;
  QTimer::singleShot(0, [] {
    auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel *>("LabelLock")->text(), TranslateQ("settings.lock.idle"));
    auto *spin = form->findChild<QSpinBox *>("SpinLockMinutes");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 15) << "the default";
    spin->setValue(0);
    QTest::mouseClick(form->findChild<QPushButton *>("ButtonOK"), Qt::LeftButton);
  });
  ShowSettingsDialog(nullptr, &seam);
  ResetSettingsStore();
  EXPECT_EQ(GetLockIdleMinutes(), 0);
}

// The attachment limits: the ones in force shown in MiB, with accessible names; on OK only a
// changed one is written, and the next start reads it back; Cancel writes nothing.
TEST_F(SettingsForm, TheAttachmentLimitsAreShownAndOnlyAChangedOneIsStored) {
  // Written once, outside the loop, so the cases build on each other: the 5 stored by the third is
  // still there in the fourth, which changes only the notebook limit.
  StoreByHand("en");
  StrictMock<TMockSeam> seam;
  const struct {
    int File, Notebook; // -1: left as shown
    TClose Close;
    std::string FileStored, NotebookStored;
  } cases[] = {
      {-1, -1, TClose::OK, "", ""},
      {5, -1, TClose::Cancel, "", ""},
      {5, -1, TClose::OK, "5", ""},
      {-1, 2048, TClose::OK, "5", "2048"},
  };
  for (const auto &c : cases) {
    QTimer::singleShot(0, [&] {
      auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      auto *file = form->findChild<QSpinBox *>("SpinAttachmentFile");
      auto *notebook = form->findChild<QSpinBox *>("SpinAttachmentNotebook");
      ASSERT_NE(file, nullptr);
      ASSERT_NE(notebook, nullptr);
      const TAttachmentLimits limits = GetAttachmentLimits();
      // The fields hold MiB and the limits bytes. The cast comes before the shift because 2048 <<
      // 20 is 2147483648, one more than a 32-bit int can hold.
      EXPECT_EQ(uint64_t(file->value()) << 20, limits.FileBytes);
      EXPECT_EQ(uint64_t(notebook->value()) << 20, limits.NotebookBytes);
      EXPECT_EQ(file->accessibleName(), QStringLiteral("Largest attachment (MiB)"));
      EXPECT_EQ(notebook->accessibleName(), QStringLiteral("All attachments of a notebook (MiB)"));
      if (c.File >= 0)
        file->setValue(c.File);
      if (c.Notebook >= 0)
        notebook->setValue(c.Notebook);
      QTest::mouseClick(
          form->findChild<QPushButton *>(c.Close == TClose::OK ? "ButtonOK" : "ButtonCancel"),
          Qt::LeftButton);
    });
    ShowSettingsDialog(nullptr, &seam);
    ResetSettingsStore();
    // An empty string stands for a limit that was never written, so an untouched field must not
    // store the value it shows.
    EXPECT_EQ(GetStoredValue("attachment.file.max.megabytes"), c.FileStored);
    EXPECT_EQ(GetStoredValue("attachment.notebook.max.megabytes"), c.NotebookStored);
  }
  // The store was reset after the last case, so these limits come from the file: 5 MiB is 5242880
  // bytes.
  const TAttachmentLimits limits = GetAttachmentLimits();
  EXPECT_EQ(limits.FileBytes, uint64_t(5) << 20);
  EXPECT_EQ(limits.NotebookBytes, uint64_t(2048) << 20);
}

} // namespace
