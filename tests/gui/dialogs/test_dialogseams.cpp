#include "gui/dialogs/udesktopseam.h"
#include "gui/dialogs/ufiledialoglocale.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(DesktopDialogSeam, MessageBoxShowsKindTitleTextAndButtons) {
  const struct {
    TMsgKind Kind;
    TMsgButtons Buttons;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Standard;
  } cases[] = {
      {TMsgKind::Error, TMsgButtons::OK, QMessageBox::Critical, QMessageBox::Ok},
      {TMsgKind::Warning, TMsgButtons::YesNo, QMessageBox::Warning,
       QMessageBox::Yes | QMessageBox::No},
      {TMsgKind::Information, TMsgButtons::OK, QMessageBox::Information, QMessageBox::Ok},
      {TMsgKind::Confirmation, TMsgButtons::YesNoCancel, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
  };
  // A new box for each row, so no icon or button carries over from the row before.
  for (const auto &c : cases) {
    QMessageBox box;
    TDesktopSeam::SetUpMessageBox(box, c.Kind, QStringLiteral("Title"), QStringLiteral("Body"),
                                  c.Buttons);
    EXPECT_EQ(box.icon(), c.Icon);
    EXPECT_EQ(box.standardButtons(), c.Standard);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Title"));
    EXPECT_EQ(box.text(), QStringLiteral("Body"));
  }
  // An empty title is passed on as it is, not replaced by a caption for the kind.
  QMessageBox untitled;
  TDesktopSeam::SetUpMessageBox(untitled, TMsgKind::Error, QString(), QStringLiteral("x"),
                                TMsgButtons::OK);
  EXPECT_TRUE(untitled.windowTitle().isEmpty());
}

TEST(DesktopDialogSeam, ChoiceBoxKeepsTheButtonsInOrderWithTheirDefaultAndEscape) {
  QMessageBox box;
  const QStringList captions = {QStringLiteral("Merge"), QStringLiteral("Save As"),
                                QStringLiteral("Cancel")};
  // The last two arguments are positions in the caption list: 0 makes Merge the default and 2
  // makes Cancel the escape button. The returned buttons follow the caption order, so an index
  // into one list fits the other.
  const QList<QAbstractButton *> buttons = TDesktopSeam::SetUpChoiceBox(
      box, TMsgKind::Warning, QStringLiteral("T"), QStringLiteral("Body"), captions, 0, 2);
  ASSERT_EQ(buttons.size(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(buttons[i]->text(), captions[i]);
  // defaultButton() returns a QPushButton pointer; the cast gives both sides the same type for the
  // comparison.
  EXPECT_EQ(static_cast<QAbstractButton *>(box.defaultButton()), buttons[0]);
  EXPECT_EQ(box.escapeButton(), buttons[2]);
  EXPECT_EQ(box.icon(), QMessageBox::Warning);
  // Laid out left to right in the order given.
  box.show();
  EXPECT_LT(buttons[0]->x(), buttons[1]->x());
  EXPECT_LT(buttons[1]->x(), buttons[2]->x());
}

// Enter presses the default button and Escape the escape button: a question whose Yes throws
// work away defaults to No, and Escape never answers Yes.
TEST(DesktopDialogSeam, DefaultAndEscapeButtonsFollowTheQuestion) {
  // YesNo has no Cancel, so Escape falls to No whatever the default is. With YesNoCancel it goes
  // to Cancel, even when Enter means No.
  const struct {
    TMsgButtons Buttons;
    TMsgDefault Default;
    QMessageBox::StandardButton Enter, Escape;
  } cases[] = {
      {TMsgButtons::YesNo, TMsgDefault::Yes, QMessageBox::Yes, QMessageBox::No},
      {TMsgButtons::YesNo, TMsgDefault::No, QMessageBox::No, QMessageBox::No},
      {TMsgButtons::YesNoCancel, TMsgDefault::Yes, QMessageBox::Yes, QMessageBox::Cancel},
      {TMsgButtons::YesNoCancel, TMsgDefault::No, QMessageBox::No, QMessageBox::Cancel},
  };
  for (const auto &c : cases) {
    QMessageBox box;
    TDesktopSeam::SetUpMessageBox(box, TMsgKind::Warning, QString(), QStringLiteral("x"), c.Buttons,
                                  c.Default);
    // button() gives the box's own object for a standard button, so this compares identity and not
    // just the caption.
    EXPECT_EQ(static_cast<QAbstractButton *>(box.defaultButton()), box.button(c.Enter));
    EXPECT_EQ(box.escapeButton(), box.button(c.Escape));
  }
}

// The input box shows its whole caption (window managers set it bold, beside their buttons) and a
// long entry title whole in its field.
TEST(DesktopDialogSeam, InputBoxIsWideEnoughForItsCaptionAndALongTitle) {
  const QString longTitle = QStringLiteral("Quarterly meeting notes with the regional partners");
  const struct {
    QString Caption, Default;
  } cases[] = {
      {QStringLiteral("Eintrag umbenennen"), QStringLiteral("A")},
      {QStringLiteral("Rename Entry"), longTitle},
      {QStringLiteral("A caption much longer than any prompt or title would usually be"), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Caption.toStdString());
    QInputDialog dialog;
    TDesktopSeam::SetUpInputBox(dialog, c.Caption, QStringLiteral("Title:"), c.Default);
    dialog.show();
    // Measured in bold, the widest way the caption is expected to be drawn; the extra 100 pixels
    // leave room for the window manager's buttons.
    QFont bold = dialog.font();
    bold.setBold(true);
    EXPECT_GT(dialog.width(), QFontMetrics(bold).horizontalAdvance(c.Caption) + 100);
    const auto *field = dialog.findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), c.Default);
    // Measured against the long title in every row, also where the default is "A" or empty: the
    // field has to be wide enough before anything long is typed.
    EXPECT_GT(field->width(), QFontMetrics(field->font()).horizontalAdvance(longTitle));
    EXPECT_EQ(dialog.windowTitle(), c.Caption);
    EXPECT_EQ(dialog.labelText(), QStringLiteral("Title:"));
  }
}

// The file dialog's dates and sizes are written in the interface language's locale (the default
// locale), not in the system's.
TEST(DesktopDialogSeam, FileDialogWritesDatesAndSizesInTheInterfaceLocale) {
  TTempDir dir;
  WriteWholeFile(dir.File("notes.hushleaf"), std::string(3000, 'x'));
  // 4 March at 17:05: day and month differ and the hour is past noon, so day order and the 12 or
  // 24 hour clock both show in the text.
  const QDateTime written(QDate(2026, 3, 4), QTime(17, 5));
  {
    // The time can only be set on an open file. The inner block closes it again before a dialog
    // reads the folder.
    QFile file(QString::fromStdString(dir.File("notes.hushleaf")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
  }
  // A default-constructed QLocale is a copy of the current default, kept here to be put back after
  // the loop.
  const QLocale before;
  for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany),
                                QLocale(QLocale::English, QLocale::UnitedStates)}) {
    // The default locale is what UseInterfaceLocale is expected to follow, so it is set before the
    // dialog is made.
    QLocale::setDefault(locale);
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(dir.Path().string()));
    // Only Qt's own dialog shows its files through the models examined below; a native one would
    // draw its own list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UseInterfaceLocale(dialog);
    // QFileDialog has no proxy model unless one is set, so a null here means UseInterfaceLocale
    // did not install its own.
    auto *proxy = qobject_cast<QAbstractProxyModel *>(dialog.proxyModel());
    ASSERT_NE(proxy, nullptr);
    auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    const QModelIndex file = files->index(QString::fromStdString(dir.File("notes.hushleaf")), 0);
    // QFileSystemModel reads file details in the background. Until the size of 3000 arrives the
    // date and size cells may not be filled, so the test waits up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->fileInfo(file).size() == 3000; }, 5000));
    const QModelIndex row = proxy->mapFromSource(file);
    // Column 3 of the file system model is the modification date and column 1 the size. The cells
    // are read through the proxy, because that is where the text is rewritten.
    EXPECT_EQ(proxy->index(row.row(), 3, row.parent()).data().toString(),
              locale.toString(written, QLocale::ShortFormat));
    EXPECT_EQ(proxy->index(row.row(), 1, row.parent()).data().toString(),
              locale.formattedDataSize(3000));
  }
  QLocale::setDefault(before);
  // The two locales write the date differently: the test tells them apart.
  EXPECT_NE(QLocale(QLocale::German).toString(written, QLocale::ShortFormat),
            QLocale(QLocale::English).toString(written, QLocale::ShortFormat));
}

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEachRequest) {
  TScriptedDialogs dialogs;
  dialogs.QueueMessage(TMsgAnswer::No);
  dialogs.QueueText(QStringLiteral("  as typed "));
  dialogs.QueueSaveFile(QStringLiteral("/tmp/a.hushleaf"));
  // nullopt scripts a cancelled prompt, where the other calls queue a value.
  dialogs.QueueNewPassword(std::nullopt);

  EXPECT_EQ(dialogs.MessageBox(nullptr, TMsgKind::Confirmation, QStringLiteral("T"),
                               QStringLiteral("Save?"), TMsgButtons::YesNoCancel),
            TMsgAnswer::No);
  QString text;
  EXPECT_TRUE(dialogs.AskText(nullptr, QStringLiteral("C"), QStringLiteral("P"),
                              QStringLiteral("D"), text));
  EXPECT_EQ(text, QStringLiteral("  as typed "));
  // The variable goes both ways: its value on entry is recorded as the preset name, and the queued
  // path then replaces it.
  QString file = QStringLiteral("preset");
  TFileDialogOptions options;
  options.Filter = QStringLiteral("Hushleaf Files (*.hushleaf)");
  EXPECT_TRUE(dialogs.SaveFileName(nullptr, options, file));
  EXPECT_EQ(file, QStringLiteral("/tmp/a.hushleaf"));
  QString password = QStringLiteral("unchanged");
  EXPECT_FALSE(dialogs.AskNewPassword(nullptr, QStringLiteral("New"), password));
  // A cancelled request returns false and leaves the caller's string as it was.
  EXPECT_EQ(password, QStringLiteral("unchanged"));

  // One record for each call, cancelled ones included, in call order.
  ASSERT_EQ(dialogs.Requests().size(), 4u);
  EXPECT_EQ(dialogs.Requests()[0].Text, QStringLiteral("Save?"));
  EXPECT_EQ(dialogs.Requests()[0].Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(dialogs.Requests()[1].Default, QStringLiteral("D"));
  EXPECT_EQ(dialogs.Requests()[2].PresetFileName, QStringLiteral("preset"));
  EXPECT_EQ(dialogs.Requests()[2].FileOptions.Filter, options.Filter);
  EXPECT_EQ(dialogs.LastRequest().Title, QStringLiteral("New"));
  EXPECT_EQ(dialogs.PendingAnswers(), 0);

  // The same object goes on with a second round. Earlier requests stay recorded, so the choice
  // asked next is found at index 4.
  dialogs.QueueChoice(1);
  dialogs.QueueItem(std::nullopt);
  dialogs.QueueItem(2);
  EXPECT_EQ(dialogs.AskChoice(nullptr, TMsgKind::Warning, QStringLiteral("C"), QStringLiteral("?"),
                              {QStringLiteral("a"), QStringLiteral("b")}, 0, 1),
            1);
  int index = -1;
  const QStringList lines = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
  EXPECT_FALSE(dialogs.ChooseItem(nullptr, QStringLiteral("L"), QStringLiteral("P"), lines, index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(dialogs.ChooseItem(nullptr, QStringLiteral("L"), QStringLiteral("P"), lines, index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(dialogs.Requests()[4].Choices, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(dialogs.Requests()[4].DefaultChoice, 0);
  EXPECT_EQ(dialogs.Requests()[4].EscapeChoice, 1);
  EXPECT_EQ(dialogs.LastRequest().Choices, lines);
}

TEST(ScriptedDialogs, UnexpectedRequestsFailTheTest) {
  // The macro wants exactly one non-fatal failure with the given text. The EXPECT_FALSE inside
  // must therefore pass, which shows that an unscripted prompt also returns false.
  EXPECT_NONFATAL_FAILURE(
      {
        TScriptedDialogs dialogs;
        QString password;
        EXPECT_FALSE(dialogs.AskPassword(nullptr, QStringLiteral("Open"), QString(), password));
      },
      "unexpected password prompt");
  // The queued answer is for opening, but saving is asked for. The mismatched answer is not used
  // up, so ClearAnswers drops it; otherwise its leftover would be reported as a second failure
  // when the object goes.
  EXPECT_NONFATAL_FAILURE(
      {
        TScriptedDialogs dialogs;
        dialogs.QueueOpenFile(QStringLiteral("x"));
        QString file;
        EXPECT_FALSE(dialogs.SaveFileName(nullptr, {}, file));
        dialogs.ClearAnswers();
      },
      "the next queued answer is for a open file dialog");
  // The failure comes when the object is destroyed with its answer unused, so its whole lifetime
  // has to lie inside the macro.
  EXPECT_NONFATAL_FAILURE(
      {
        TScriptedDialogs dialogs;
        dialogs.QueueMessage(TMsgAnswer::Yes);
      },
      "never asked for");
}

} // namespace
