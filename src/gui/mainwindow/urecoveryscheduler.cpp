#include "gui/mainwindow/urecoveryscheduler.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookxml.h"
#include "core/notebook/urecoverykeys.h"
#include "core/security/uwipe.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/platform/usecretservicekeys.h"

#include <QTimer>

namespace {

std::shared_ptr<IRecoveryKeyStore> &KeyStoreSetting() {
  static std::shared_ptr<IRecoveryKeyStore> store;
  return store;
}

// 32 random bytes as 64 hex digits: text, as the armored format takes a password.
TSecret NewUntitledKey() {
  static const char hex[] = "0123456789abcdef";
  std::vector<uint8_t> bytes = RandomBytes(32);
  char text[64];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = hex[bytes[i] >> 4];
    text[2 * i + 1] = hex[bytes[i] & 15];
  }
  TSecret key(std::string_view(text, sizeof text));
  SecureWipe(bytes.data(), bytes.size());
  SecureWipe(text, sizeof text);
  return key;
}

// The pause in typing after which the copy is refreshed, the least time between two refreshes,
// and the longest a stream of edits without a pause waits.
constexpr int RecoveryPauseMs = 3000;
constexpr qint64 RecoveryMinIntervalMs = 5000;
constexpr qint64 RecoveryMaxWaitMs = 30000;

} // namespace

void SetRecoveryKeyStore(std::shared_ptr<IRecoveryKeyStore> store) {
  KeyStoreSetting() = std::move(store);
}

TRecoveryScheduler::TRecoveryScheduler(TOpenNotebook &notebook, QObject *parent)
    : QObject(parent), FNotebook(notebook),
      FWriter(std::make_unique<TRecoveryWriter>(DefaultRecoveryFolder(), NewRecoveryInstance())),
      FTimer(new QTimer(this)) {
  FKeys = KeyStoreSetting() ? KeyStoreSetting() : std::make_shared<TSecretServiceKeys>();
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

// A window that goes without saving (a crash does not come here either) leaves its copy, and the
// key of an untitled one, for the next start.
TRecoveryScheduler::~TRecoveryScheduler() = default;

bool TRecoveryScheduler::HaveUntitledKey() {
  if (!FUntitledKey.Empty())
    return true;
  if (FNoKeyStore)
    return false;
  TSecret key = NewUntitledKey();
  if (!FKeys->Store(FWriter->Instance(), key)) {
    FNoKeyStore = true;
    emit UntitledUnprotected();
    return false;
  }
  FUntitledKey = std::move(key);
  return true;
}

void TRecoveryScheduler::ForgetUntitled() {
  FWriter->Remove(std::string());
  if (!FUntitledKey.Empty()) {
    FKeys->Remove(FWriter->Instance());
    FUntitledKey.Clear();
  }
}

void TRecoveryScheduler::RemoveLeftCopy(const std::string &path, const std::string &instance) {
  RemoveRecoveryCopyAt(path);
  if (!instance.empty())
    FKeys->Remove(instance);
}

const std::string &TRecoveryScheduler::Folder() const {
  return FWriter->Folder();
}

void TRecoveryScheduler::Schedule() {
  const TNotebookDocument &document = FNotebook.Document();
  // No key, no copy: nothing is ever written in plain text.
  if (document.FileName().empty() ? !HaveUntitledKey() : document.Password().Empty())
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
  const TSecret &key = document.FileName().empty() ? FUntitledKey : document.Password();
  if (!document.Modified() || key.Empty())
    return;
  const QString failure = QString::fromStdString(FWriter->TakeError());
  if (!failure.isEmpty())
    emit WriteFailed(failure);
  // The snapshot is taken here, between two edits, so it is consistent; encrypting and writing
  // it runs on the writer's thread.
  FWriter->Submit(document.FileName(),
                  NotebookToXml(*document.Model().Root(), document.Model().Trash()), key);
  FLastWrite.start();
}

void TRecoveryScheduler::Drop(const std::string &fileName) {
  FTimer->stop();
  if (fileName.empty())
    ForgetUntitled();
  else
    FWriter->Remove(fileName);
}
