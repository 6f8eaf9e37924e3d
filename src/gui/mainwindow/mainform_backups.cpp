// TMainForm: the backups a save keeps of the file it replaces, and File > Restore a Backup. The
// core keeps and lists them (unotebookcopies.h); the window asks which one and shows it.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"

#include <QDateTime>
#include <QLocale>
#include <QStatusBar>

#include <cstdint>
#include <exception>

void TMainForm::ApplyBackupSettings() {
  int keep = DefaultBackupCount;
  int megabytes = DefaultBackupMegabytes;
  try {
    keep = GetBackupCount();
    megabytes = GetBackupMegabytes();
  } catch (const std::exception &) {
    // Settings that cannot be read were reported at start-up; the defaults hold.
  }
  FNotebook->Document().SetBackups(DefaultBackupFolder(), keep, std::uint64_t(megabytes) << 20);
}

// The chosen backup comes back as unsaved changes of the open notebook: same file, same
// password, so Save makes it the notebook's content again (and keeps the version it replaces
// as the newest backup).
void TMainForm::ActionRestoreBackupExecute() {
  if (ConfirmSave() == TMsgAnswer::Cancel)
    return;
  const std::string notebook = FNotebook->Document().FileName();
  const std::vector<TBackupInfo> backups =
      notebook.empty() ? std::vector<TBackupInfo>() : ListBackups(DefaultBackupFolder(), notebook);
  if (backups.empty()) {
    FSeam->MessageBox(this, TMsgKind::Information, TranslateQ("dialog.backups.title"),
                      TranslateQ("dialog.backups.none"), TMsgButtons::OK);
    return;
  }
  QStringList dates;
  for (const TBackupInfo &backup : backups)
    dates << QLocale().toString(QDateTime::fromMSecsSinceEpoch(backup.TakenMicroseconds / 1000),
                                QLocale::LongFormat);
  const QString name = FileName().mid(FileName().lastIndexOf(u'/') + 1);
  int index = 0;
  if (!FSeam->ChooseItem(this, TranslateQ("dialog.backups.title"),
                         TranslateFmtQ("dialog.backups.prompt", name), dates, index))
    return;
  const std::string path = backups[static_cast<std::size_t>(index)].Path;

  // Most backups open with the notebook's password; one from before a password change asks.
  std::unique_ptr<TDataModel> restored = LoadNotebookCopy(
      path, QString::fromStdString(TranslateFmt("password.decrypt.backup",
                                                {name.toStdString(), dates[index].toStdString()})));
  if (!restored)
    return;
  ShowNotebookCopy(std::move(restored));
  // Unsaved changes now: their recovery copy follows.
  FNotebook->Edit();
  statusBar()->showMessage(TranslateFmtQ("status.backup.restored", dates[index]));
}
