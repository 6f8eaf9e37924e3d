#pragma once
// Tells when the desktop session locks its screen: the freedesktop screen saver's ActiveChanged
// signal on the session bus, and logind's Lock signal for this session on the system bus. Without
// a bus, or without those services, it stays silent: no error.

#include <QObject>

class TScreenLockWatch : public QObject {
  Q_OBJECT

public:
  explicit TScreenLockWatch(QObject *parent = nullptr);

signals:
  void ScreenLocked();

public slots:
  // The D-Bus signals arrive here (QtDBus connects to slots by their signature only).
  void ScreenSaverActiveChanged(bool active);
  void SessionLock();
};
