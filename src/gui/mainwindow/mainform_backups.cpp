// TMainForm: the backups a save keeps of the file it replaces, and File > Restore a Backup. The
// core keeps and lists them (unotebookcopies.h); the window asks which one and shows it.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/unodecommands.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/utreecommands.h"
#include "gui/mainwindow/utreeexpansionrule.h"
#include "gui/mainwindow/uundotimeline.h"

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
// password, so Save (or closing, which saves a named notebook) makes it the notebook's content
// again and keeps the version it replaces as the newest backup. Undo takes it back.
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
      path, "dialog.error.backupcopy", nullptr,
      QString::fromStdString(TranslateFmt("password.decrypt.backup",
                                          {name.toStdString(), dates[index].toStdString()})));
  if (!restored)
    return;
  // One step of the undo timeline: undone, the notebook as it was comes back with its entries,
  // which the steps before refer to. Unsaved changes either way: their recovery copy follows.
  FCommands->Timeline().Push(new TReplaceNotebookCommand(
      [this](std::unique_ptr<TDataModel> model) {
        FCurrentEntry = nullptr;
        std::unique_ptr<TDataModel> replaced = FNotebook->ReplaceModel(std::move(model));
        FTreeModel->SetModel(&FNotebook->Document().Model());
        TreeSelectionChanged();
        FExpansion->Reset();
        // Undone or redone, the focus stays where it is, and what the status bar said of the
        // restore is past.
        const bool stepping = FCommands->Timeline().Stepping();
        SelectFirstEntry(!stepping);
        if (stepping)
          statusBar()->clearMessage();
        return replaced;
      },
      std::move(restored)));
  const QString undoKey = ui->ActionUndo->shortcut().toString(QKeySequence::NativeText);
  statusBar()->showMessage(QString::fromStdString(
      TranslateFmt("status.backup.restored", {dates[index].toStdString(), undoKey.toStdString()})));
}
