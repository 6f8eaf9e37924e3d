// TMainForm: recovery after a crash. TRecoveryScheduler keeps an encrypted copy of the unsaved
// changes, one per window; opening the notebook after a crash offers every copy left behind.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/urecoveryscheduler.h"

#include <QStatusBar>

void TMainForm::OfferRecoveryCopy() {
  const std::string fileName = FNotebook->Document().FileName();
  const std::vector<std::string> copies = FindNewerRecoveryCopies(FRecovery->Folder(), fileName);
  if (copies.empty())
    return;
  const QString name = FileName().mid(FileName().lastIndexOf(u'/') + 1);
  // Several windows had the notebook open: each copy in turn, newest first. The first one
  // restored replaces the notebook as opened; each further one is merged into it, so that no
  // window's changes push out another's.
  std::vector<std::string> restored;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const QString message =
        copies.size() == 1
            ? TranslateFmtQ("dialog.recovery.message", name)
            : QString::fromStdString(TranslateFmt(
                  "dialog.recovery.message.several",
                  {name.toStdString(), std::to_string(i + 1), std::to_string(copies.size())}));
    // Enter and Escape both keep the changes: throwing them away takes a deliberate click.
    const int answer = FSeam->AskChoice(
        this, TMsgKind::Warning, TranslateQ("dialog.recovery.title"), message,
        {TranslateQ("dialog.recovery.restore"), TranslateQ("dialog.recovery.discard")}, 0, 0);
    if (answer == 1) {
      RemoveRecoveryCopyAt(copies[i]);
      continue;
    }
    std::unique_ptr<TDataModel> copy = LoadNotebookCopy(copies[i], "dialog.error.recoverycopy");
    if (!copy)
      continue; // the copy stays for another time
    if (restored.empty()) {
      ShowNotebookCopy(std::move(copy));
    } else {
      ShowReplacedModel(FNotebook->MergeCopy(*copy, Translate("merge.conflict.theirs")).Replaced);
      SelectFirstEntry(true);
    }
    restored.push_back(copies[i]);
  }
  if (restored.empty())
    return;
  // This window's own copy holds the restored changes now; the copies it took them from go only
  // once that is on disk.
  FNotebook->Edit();
  if (FRecovery->WriteNow())
    for (const std::string &path : restored)
      if (path != FRecovery->CopyPath(fileName))
        RemoveRecoveryCopyAt(path);
  statusBar()->showMessage(TranslateQ("status.recovery.restored"));
}
