// TMainForm: recovery after a crash. While a named notebook with a password has unsaved changes,
// an encrypted copy of its current state is kept in the recovery folder, refreshed after a pause
// in typing; opening the notebook after a crash offers it back.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/uloaderror.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucorebridge.h"

#include <QTimer>

#include <exception>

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
  std::unique_ptr<TDataModel> restored;
  try {
    try {
      restored = LoadNotebook(*copy, TSecret(FDocument->Password().View())).Model;
    } catch (const ELoadError &e) {
      if (e.Kind() != TLoadErrorKind::WrongPassword)
        throw;
      if (!WithPassword(FileNameFromLocal(*copy), [&](TSecret password) {
            restored = LoadNotebook(*copy, std::move(password)).Model;
          }))
        return; // the copy stays for another time
    }
  } catch (const std::exception &e) {
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
    return;
  }
  ShowReplacedModel(FDocument->ReplaceModel(std::move(restored)));
  SelectFirstEntry(true);
  UpdateTitle();
  ShowStatus(TranslateQ("status.recovery.restored"));
}
