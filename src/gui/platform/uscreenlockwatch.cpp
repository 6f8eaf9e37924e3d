#include "gui/platform/uscreenlockwatch.h"

#include <QDBusConnection>

TScreenLockWatch::TScreenLockWatch(QObject *parent) : QObject(parent) {
  // QtDBus offers no typed connect: the slots are named by signature. A missing bus or service
  // just leaves the connection out.
  QDBusConnection session = QDBusConnection::sessionBus();
  if (session.isConnected())
    session.connect(QStringLiteral("org.freedesktop.ScreenSaver"),
                    QStringLiteral("/org/freedesktop/ScreenSaver"),
                    QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"),
                    this, SLOT(ScreenSaverActiveChanged(bool)));
  // "auto" is logind's name for the session of the calling process.
  QDBusConnection system = QDBusConnection::systemBus();
  if (system.isConnected())
    system.connect(QStringLiteral("org.freedesktop.login1"),
                   QStringLiteral("/org/freedesktop/login1/session/auto"),
                   QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this,
                   SLOT(SessionLock()));
}

void TScreenLockWatch::ScreenSaverActiveChanged(bool active) {
  if (active)
    emit ScreenLocked();
}

void TScreenLockWatch::SessionLock() {
  emit ScreenLocked();
}
