#pragma once
// TRecoveryScheduler: keeps an encrypted copy of the open notebook's unsaved state in the recovery
// folder while it has unsaved changes; the copy is this window's own (named with an instance drawn
// at start), so windows on one notebook never touch each other's. A named notebook's copy is
// encrypted with its password; an untitled one's with a random key kept in the key store (the
// Secret Service) under the instance. Where no store answers, an untitled notebook gets no copy
// at all (never a plain one), and the window is told once. The copy is refreshed after
// a pause in typing (and at most every few seconds), and removed when the changes are saved or
// given up; it follows the notebook's signals for that. Opening a notebook after a crash offers
// the copy back (FindNewerRecoveryCopies in unotebookcopies.h).

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "core/crypto/usecret.h"

#include <memory>
#include <string>

class IRecoveryKeyStore;
class QTimer;
class TOpenNotebook;
class TRecoveryWriter;

// The store of untitled notebooks' recovery keys that windows made from now on use; null: the
// desktop's Secret Service. Tests put a store of their own here.
void SetRecoveryKeyStore(std::shared_ptr<IRecoveryKeyStore> store);

class TRecoveryScheduler : public QObject {
  Q_OBJECT
public:
  TRecoveryScheduler(TOpenNotebook &notebook, QObject *parent);
  ~TRecoveryScheduler() override;

  const std::string &Folder() const;
  // Writes a copy that waits for the pause now, and waits until it is on disk: the notebook is
  // about to lock or the session ends.
  void WriteWaiting();
  // Writes the copy now, whether one waits or not, and waits until it is on disk. False when the
  // write failed (WriteFailed says why).
  bool WriteNow();
  // Removes this window's copy of fileName; one waiting to be written is dropped.
  void Drop(const std::string &fileName);
  // Where this window keeps its copy of fileName (empty: untitled).
  std::string CopyPath(const std::string &fileName) const;
  // Removes a copy left behind by another window (one FindNewerRecoveryCopies or
  // FindUntitledRecoveryCopies found), with its key where it has one (instance not empty).
  void RemoveLeftCopy(const std::string &path, const std::string &instance);
  IRecoveryKeyStore &KeyStore() const { return *FKeys; }

signals:
  // A copy could not be written; reason: why.
  void WriteFailed(const QString &reason);
  // An untitled notebook was edited and no key store answers: it has no recovery copy. Once.
  void UntitledUnprotected();

private:
  // An edit: the copy is refreshed after a pause in typing.
  void Schedule();
  void TimerFired();
  void Write();
  // The key of the untitled notebook's copy, made and stored on first need; false without a store.
  bool HaveUntitledKey();
  // The untitled notebook was saved or given up: its copy and key go.
  void ForgetUntitled();

  TOpenNotebook &FNotebook;
  std::shared_ptr<IRecoveryKeyStore> FKeys;
  TSecret FUntitledKey;
  bool FNoKeyStore = false; // asked once, and no store answered
  std::unique_ptr<TRecoveryWriter> FWriter;
  QTimer *FTimer;
  QElapsedTimer FPendingSince;
  QElapsedTimer FLastWrite;
};
