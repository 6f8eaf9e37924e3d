// TMainForm: recovery after a crash. While a named notebook with a password has unsaved changes,
// an encrypted copy of its current state is kept in the recovery folder, refreshed after a pause
// in typing; opening the notebook after a crash offers it back.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/unotebookxml.h"
#include "gui/i18n/umessagesqt.h"

#include <QTimer>

namespace {

// The pause in typing after which the copy is refreshed, the least time between two refreshes,
// and the longest a stream of edits without a pause waits.
constexpr int RecoveryPauseMs = 3000;
constexpr qint64 RecoveryMinIntervalMs = 5000;
constexpr qint64 RecoveryMaxWaitMs = 30000;

} // namespace

void TMainForm::SetUpRecovery() {
  FRecovery = std::make_unique<TRecoveryWriter>(DefaultRecoveryFolder());
  FRecoveryTimer = new QTimer(this);
  FRecoveryTimer->setObjectName(QStringLiteral("FRecoveryTimer"));
  FRecoveryTimer->setSingleShot(true);
  connect(FRecoveryTimer, &QTimer::timeout, this, &TMainForm::RecoveryTimerFired);
}

void TMainForm::ScheduleRecoveryCopy() {
  // No key, no copy: an untitled notebook or one without a password is never written anywhere.
  if (!FRecovery || FDocument->FileName().empty() || FDocument->Password().Empty())
    return;
  if (!FRecoveryTimer->isActive())
    FRecoveryPendingSince.start();
  else if (FRecoveryPendingSince.elapsed() >= RecoveryMaxWaitMs)
    return; // typing without a pause: let the running wait end
  FRecoveryTimer->start(RecoveryPauseMs);
}

void TMainForm::RecoveryTimerFired() {
  if (FLastRecoveryWrite.isValid() && FLastRecoveryWrite.elapsed() < RecoveryMinIntervalMs) {
    FRecoveryTimer->start(static_cast<int>(RecoveryMinIntervalMs - FLastRecoveryWrite.elapsed()));
    return;
  }
  WriteRecoveryCopyNow();
}

void TMainForm::WriteRecoveryCopyNow() {
  FRecoveryTimer->stop();
  if (!FRecovery || !FDocument->Modified() || FDocument->FileName().empty() ||
      FDocument->Password().Empty())
    return;
  const QString failure = QString::fromStdString(FRecovery->TakeError());
  if (!failure.isEmpty())
    ShowStatus(TranslateFmtQ("status.recovery.failed", failure));
  // The snapshot is taken here, between two edits, so it is consistent; encrypting and writing
  // it runs on the writer's thread.
  FRecovery->Submit(FDocument->FileName(), NotebookToXml(*Model()->Root()), FDocument->Password());
  FLastRecoveryWrite.start();
}

void TMainForm::DropRecoveryCopy(const std::string &fileName) {
  if (!FRecovery || fileName.empty())
    return;
  FRecoveryTimer->stop();
  FRecovery->Remove(fileName);
}

void TMainForm::OfferRecoveryCopy() {
  if (!FRecovery)
    return;
  const std::optional<std::string> copy =
      FindNewerRecoveryCopy(FRecovery->Folder(), FDocument->FileName());
  if (!copy)
    return;
  const QString name = FileName().mid(FileName().lastIndexOf(u'/') + 1);
  // Enter and Escape both keep the changes: throwing them away takes a deliberate click.
  const int answer = FSeam->AskChoice(
      this, TMsgKind::Warning, TranslateQ("dialog.recovery.title"),
      TranslateFmtQ("dialog.recovery.message", name),
      {TranslateQ("dialog.recovery.restore"), TranslateQ("dialog.recovery.discard")}, 0, 0);
  if (answer == 1) {
    FRecovery->Remove(FDocument->FileName());
    return;
  }
  std::unique_ptr<TDataModel> restored = LoadNotebookCopy(*copy);
  if (!restored)
    return; // the copy stays for another time
  ShowNotebookCopy(std::move(restored));
  ShowStatus(TranslateQ("status.recovery.restored"));
}
