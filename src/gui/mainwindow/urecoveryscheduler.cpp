#include "gui/mainwindow/urecoveryscheduler.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookxml.h"
#include "gui/mainwindow/uopennotebook.h"

#include <QTimer>

namespace {

// The pause in typing after which the copy is refreshed, the least time between two refreshes,
// and the longest a stream of edits without a pause waits.
constexpr int RecoveryPauseMs = 3000;
constexpr qint64 RecoveryMinIntervalMs = 5000;
constexpr qint64 RecoveryMaxWaitMs = 30000;

} // namespace

TRecoveryScheduler::TRecoveryScheduler(TOpenNotebook &notebook, QObject *parent)
    : QObject(parent), FNotebook(notebook),
      FWriter(std::make_unique<TRecoveryWriter>(DefaultRecoveryFolder(), NewRecoveryInstance())),
      FTimer(new QTimer(this)) {
  FTimer->setObjectName(QStringLiteral("FRecoveryTimer"));
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TRecoveryScheduler::TimerFired);
  connect(&FNotebook, &TOpenNotebook::edited, this, &TRecoveryScheduler::Schedule);
  connect(&FNotebook, &TOpenNotebook::saved, this, [this](const std::string &previous) {
    Drop(previous);
    Drop(FNotebook.Document().FileName());
  });
  connect(&FNotebook, &TOpenNotebook::discarded, this, &TRecoveryScheduler::Drop);
}

TRecoveryScheduler::~TRecoveryScheduler() = default;

const std::string &TRecoveryScheduler::Folder() const {
  return FWriter->Folder();
}

void TRecoveryScheduler::Schedule() {
  const TNotebookDocument &document = FNotebook.Document();
  // No key, no copy: an untitled notebook or one without a password is never written anywhere.
  if (document.FileName().empty() || document.Password().Empty())
    return;
  if (!FTimer->isActive())
    FPendingSince.start();
  else if (FPendingSince.elapsed() >= RecoveryMaxWaitMs)
    return; // typing without a pause: let the running wait end
  FTimer->start(RecoveryPauseMs);
}

void TRecoveryScheduler::TimerFired() {
  if (FLastWrite.isValid() && FLastWrite.elapsed() < RecoveryMinIntervalMs) {
    FTimer->start(static_cast<int>(RecoveryMinIntervalMs - FLastWrite.elapsed()));
    return;
  }
  Write();
}

void TRecoveryScheduler::WriteWaiting() {
  if (FTimer->isActive())
    WriteNow();
}

bool TRecoveryScheduler::WriteNow() {
  Write();
  FWriter->Wait();
  const QString failure = QString::fromStdString(FWriter->TakeError());
  if (failure.isEmpty())
    return true;
  emit WriteFailed(failure);
  return false;
}

std::string TRecoveryScheduler::CopyPath(const std::string &fileName) const {
  return RecoveryCopyPath(FWriter->Folder(), fileName, FWriter->Instance());
}

void TRecoveryScheduler::Write() {
  FTimer->stop();
  const TNotebookDocument &document = FNotebook.Document();
  if (!document.Modified() || document.FileName().empty() || document.Password().Empty())
    return;
  const QString failure = QString::fromStdString(FWriter->TakeError());
  if (!failure.isEmpty())
    emit WriteFailed(failure);
  // The snapshot is taken here, between two edits, so it is consistent; encrypting and writing
  // it runs on the writer's thread.
  FWriter->Submit(document.FileName(), NotebookToXml(*document.Model().Root()),
                  document.Password());
  FLastWrite.start();
}

void TRecoveryScheduler::Drop(const std::string &fileName) {
  if (fileName.empty())
    return;
  FTimer->stop();
  FWriter->Remove(fileName);
}
