// TMainForm: recovery after a crash. TRecoveryScheduler keeps an encrypted copy of the unsaved
// changes; opening the notebook after a crash offers it back.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/urecoveryscheduler.h"

#include <QStatusBar>

void TMainForm::OfferRecoveryCopy() {
  const std::optional<std::string> copy =
      FindNewerRecoveryCopy(FRecovery->Folder(), FNotebook->Document().FileName());
  if (!copy)
    return;
  const QString name = FileName().mid(FileName().lastIndexOf(u'/') + 1);
  // Enter and Escape both keep the changes: throwing them away takes a deliberate click.
  const int answer = FSeam->AskChoice(
      this, TMsgKind::Warning, TranslateQ("dialog.recovery.title"),
      TranslateFmtQ("dialog.recovery.message", name),
      {TranslateQ("dialog.recovery.restore"), TranslateQ("dialog.recovery.discard")}, 0, 0);
  if (answer == 1) {
    FRecovery->Drop(FNotebook->Document().FileName());
    return;
  }
  std::unique_ptr<TDataModel> restored =
      LoadNotebookCopy(*copy, TranslateFmtQ("password.decrypt.recovery", name));
  if (!restored)
    return; // the copy stays for another time
  ShowNotebookCopy(std::move(restored));
  statusBar()->showMessage(TranslateQ("status.recovery.restored"));
}
