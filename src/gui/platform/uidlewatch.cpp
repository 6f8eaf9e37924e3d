/*
 * Emits Idle once a full interval has passed without input, using a single-shot timer that an
 * application-wide event filter restarts.
 */
#include "gui/platform/uidlewatch.h"

#include <QCoreApplication>
#include <QEvent>

TIdleWatch::TIdleWatch(QObject *parent) : QObject(parent) {
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, &TIdleWatch::Idle);
  QCoreApplication::instance()->installEventFilter(this);
}

TIdleWatch::~TIdleWatch() {
  // During shutdown the application object may already be gone.
  if (QCoreApplication *app = QCoreApplication::instance())
    app->removeEventFilter(this);
}

void TIdleWatch::SetInterval(std::chrono::milliseconds interval) {
  FTimer.stop();
  // Negative values become 0, which Start takes as off.
  FTimer.setInterval(interval.count() > 0 ? interval : std::chrono::milliseconds(0));
}

void TIdleWatch::Start() {
  if (FTimer.interval() > 0)
    FTimer.start();
}

bool TIdleWatch::eventFilter(QObject *watched, QEvent *event) {
  // Every input anywhere in the program starts the count again.
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::MouseButtonPress:
  case QEvent::MouseMove:
  case QEvent::Wheel:
  case QEvent::TouchBegin:
    // Input only prolongs a running count; after Idle or Stop, only Start begins another.
    if (FTimer.isActive())
      FTimer.start();
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
