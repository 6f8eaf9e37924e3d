#pragma once
// TRecoveryScheduler: keeps an encrypted copy of the open notebook's unsaved state in the recovery
// folder while a named notebook with a password has unsaved changes; the copy is this window's
// own (named with an instance drawn at start), so windows on one notebook never touch each
// other's. The copy is refreshed after
// a pause in typing (and at most every few seconds), and removed when the changes are saved or
// given up; it follows the notebook's signals for that. Opening a notebook after a crash offers
// the copy back (FindNewerRecoveryCopies in unotebookcopies.h).

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QTimer;
class TOpenNotebook;
class TRecoveryWriter;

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
  // Where this window keeps its copy of fileName.
  std::string CopyPath(const std::string &fileName) const;

signals:
  // A copy could not be written; reason: why.
  void WriteFailed(const QString &reason);

private:
  // An edit: the copy is refreshed after a pause in typing.
  void Schedule();
  void TimerFired();
  void Write();

  TOpenNotebook &FNotebook;
  std::unique_ptr<TRecoveryWriter> FWriter;
  QTimer *FTimer;
  QElapsedTimer FPendingSince;
  QElapsedTimer FLastWrite;
};
