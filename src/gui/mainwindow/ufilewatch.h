#pragma once
// TFileWatch: watches the open notebook's file for changes by other programs (a sync client,
// hushleaf-cli, a second window) and reports them once the writer is done (Changed). The folder is
// watched too: a rename over the file, or the file coming back, shows there. It also keeps what
// the user was already told about the file, so each state is told once per file.

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

class TFileWatch : public QObject {
  Q_OBJECT
public:
  explicit TFileWatch(QObject *parent);

  // Watches fileName (empty: nothing) and forgets what was told about the file before.
  void Watch(const QString &fileName);
  // Reports again after the delay: a check that could not run now.
  void CheckLater();
  // Reports at once, as the end of the delay does.
  void CheckNow();

  // True the first time since Watch: the change was not yet told, or the file not yet seen
  // missing.
  bool NoteChanged();
  bool NoteMissing();
  // The file was seen missing since Watch (a save brings it back).
  bool WasMissing() const { return FWasMissing; }

signals:
  // The file may have changed; not again while a handler of this signal runs.
  void Changed();

private:
  QFileSystemWatcher *FWatcher;
  QTimer *FDelay;
  QString FFileName;
  bool FReporting = false;
  bool FToldChanged = false;
  bool FWasMissing = false;
};
