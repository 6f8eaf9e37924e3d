/*
 * Gathers bursts of file-system events into one Changed signal. An event from the file or its
 * folder starts a delay, and its end runs CheckNow, which watches the file again if needed and
 * then emits. The two Note methods only set flags, which Watch clears for the next file.
 */
#include "gui/mainwindow/ufilewatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopedValueRollback>
#include <QTimer>

TFileWatch::TFileWatch(QObject *parent)
    : QObject(parent), FWatcher(new QFileSystemWatcher(this)), FDelay(new QTimer(this)) {
  FDelay->setObjectName(QStringLiteral("FWatchDelay"));
  FDelay->setSingleShot(true);
  // Writers replace a file in several steps (temporary file, rename); look once they are done.
  FDelay->setInterval(400);
  connect(FWatcher, &QFileSystemWatcher::fileChanged, this, &TFileWatch::CheckLater);
  connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, &TFileWatch::CheckLater);
  connect(FDelay, &QTimer::timeout, this, &TFileWatch::CheckNow);
}

void TFileWatch::Watch(const QString &fileName) {
  const QStringList watched = FWatcher->files() + FWatcher->directories();
  if (!watched.isEmpty())
    FWatcher->removePaths(watched);
  FFileName = fileName;
  FToldChanged = false;
  FWasMissing = false;
  if (fileName.isEmpty())
    return;
  FWatcher->addPath(QFileInfo(fileName).absolutePath());
  if (QFileInfo::exists(fileName))
    FWatcher->addPath(fileName);
}

void TFileWatch::CheckLater() {
  // Starting a running timer begins its 400 ms again: events at 0, 150 and 300 ms give one report,
  // at 700 ms.
  FDelay->start();
}

void TFileWatch::CheckNow() {
  // A rename took the watched file away: watch the one now in its place.
  if (!FFileName.isEmpty() && !FWatcher->files().contains(FFileName) &&
      QFileInfo::exists(FFileName))
    FWatcher->addPath(FFileName);
  // A handler that runs an event loop, such as a dialog, can bring control back here; that report
  // is dropped, not queued.
  if (FReporting)
    return;
  const QScopedValueRollback reporting(FReporting, true);
  emit Changed();
}

bool TFileWatch::NoteChanged() {
  return !std::exchange(FToldChanged, true);
}

bool TFileWatch::NoteMissing() {
  return !std::exchange(FWasMissing, true);
}
