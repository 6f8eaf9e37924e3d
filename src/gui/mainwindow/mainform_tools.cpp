// TMainForm: the commands that open the tool windows.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/settings/usettings.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucorebridge.h"
#include "gui/search/usearchform.h"
#include "gui/settings/usettingsform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>

void TMainForm::ActionSearchExecute() {
  QString query;
  TEntryTreeNode *entry = ShowSearchDialog(this, Model(), &query);
  if (!entry)
    return;
  SelectEntry(entry, true); // the root has no node: nothing is selected then
  if (FCurrentEntry != entry)
    return;
  // Show where the hit is: select the first occurrence of the query in the body, if it has one
  // (a hit on the title alone has none). The search ignores case, and so does this.
  ui->FEditor->FinishLoading();
  const QTextCursor found = ui->FEditor->document()->find(query);
  if (!found.isNull()) {
    ui->FEditor->setTextCursor(found);
    ui->FEditor->ensureCursorVisible();
  }
}

void TMainForm::ActionSettingsExecute() {
  // A settings file that cannot be written is reported here; the notebook is not affected.
  try {
    ShowSettingsDialog(this, FSeam);
    ApplyBackupSettings();
    ApplyLockSettings();
  } catch (const std::exception &e) {
    FSeam->MessageBox(this, TMsgKind::Error, TranslateQ("dialog.error.title"),
                      TranslateFmtQ("dialog.error.settings", ErrorText(e)), TMsgButtons::OK);
  }
}

QString UpdaterPath() {
  // The folder of the program file itself (links resolved), where the updater is installed.
  return QCoreApplication::applicationDirPath() + QStringLiteral("/updater");
}

void TMainForm::ActionCheckUpdatesExecute() {
  const QString updater = UpdaterPath();
  const QFileInfo info(updater);
  if (!info.isFile()) {
    FSeam->MessageBox(this, TMsgKind::Error, TranslateQ("dialog.error.title"),
                      TranslateFmtQ("menu.help.checkupdates.notfound", updater), TMsgButtons::OK);
    return;
  }
  const QString language = QString::fromStdString(ResolveLanguage(GetLanguage()));
  QString error;
  QProcess process;
  process.setProgram(updater);
  process.setArguments({QStringLiteral("updater.ini"), language});
  process.setWorkingDirectory(info.absolutePath() + QLatin1Char('/'));
  // Started on its own and not waited for; it outlives this window if it likes.
  if (!process.startDetached()) {
    FSeam->MessageBox(this, TMsgKind::Error, TranslateQ("dialog.error.title"),
                      TranslateFmtQ("menu.help.checkupdates.failed",
                                    updater + QStringLiteral(": ") + process.errorString()),
                      TMsgButtons::OK);
  }
}
