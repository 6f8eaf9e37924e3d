// TMainForm: recovery after a crash. TRecoveryScheduler keeps an encrypted copy of the unsaved
// changes, one per window; opening the notebook after a crash offers every copy left behind, and
// a window that starts untitled offers those of untitled notebooks whose key the store still has.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/urecoverykeys.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/urecoveryscheduler.h"

#include <QStatusBar>

namespace {

// A copy another window left: its path, the instance whose key opens it (untitled notebooks), and
// that key.
struct TLeftCopy {
  std::string Path;
  std::string Instance;
  std::optional<TSecret> Key;
};

// The untitled notebooks' copies that can be opened; one whose key is gone for good is removed.
std::vector<TLeftCopy> OpenableUntitledCopies(TRecoveryScheduler &recovery) {
  std::vector<TLeftCopy> result;
  for (const TUntitledCopy &copy : FindUntitledRecoveryCopies(recovery.Folder())) {
    std::optional<TSecret> key = recovery.KeyStore().Lookup(copy.Instance);
    if (!key)
      return {}; // no store answers: every copy waits for one that does
    if (key->Empty()) {
      RemoveRecoveryCopyAt(copy.Path);
      continue;
    }
    result.push_back({copy.Path, copy.Instance, std::move(key)});
  }
  return result;
}

} // namespace

void TMainForm::OfferRecoveryCopy() {
  const std::string fileName = FNotebook->Document().FileName();
  std::vector<TLeftCopy> copies;
  if (fileName.empty())
    copies = OpenableUntitledCopies(*FRecovery);
  else
    for (std::string &path : FindNewerRecoveryCopies(FRecovery->Folder(), fileName))
      copies.push_back({std::move(path), {}, {}});
  if (copies.empty())
    return;
  const QString name = fileName.empty() ? TranslateQ("window.title.untitled")
                                        : FileName().mid(FileName().lastIndexOf(u'/') + 1);
  // Several windows had the notebook open: each copy in turn, newest first. The first one
  // restored replaces the notebook as opened; each further one is merged into it, so that no
  // window's changes push out another's.
  std::vector<const TLeftCopy *> restored;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const TLeftCopy &left = copies[i];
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
      FRecovery->RemoveLeftCopy(left.Path, left.Instance);
      continue;
    }
    std::unique_ptr<TDataModel> copy =
        LoadNotebookCopy(left.Path, "dialog.error.recoverycopy", left.Key ? &*left.Key : nullptr,
                         TranslateFmtQ("password.decrypt.recovery", name));
    if (!copy)
      continue; // the copy stays for another time
    if (restored.empty()) {
      ShowNotebookCopy(std::move(copy));
    } else {
      ShowReplacedModel(FNotebook->MergeCopy(*copy, Translate("merge.conflict.theirs")).Replaced);
      SelectFirstEntry(true);
    }
    restored.push_back(&left);
  }
  if (restored.empty())
    return;
  // This window's own copy holds the restored changes now; the copies it took them from go only
  // once that is on disk.
  FNotebook->Edit();
  if (FRecovery->WriteNow())
    for (const TLeftCopy *left : restored)
      if (left->Path != FRecovery->CopyPath(fileName))
        FRecovery->RemoveLeftCopy(left->Path, left->Instance);
  statusBar()->showMessage(TranslateQ("status.recovery.restored"));
}
