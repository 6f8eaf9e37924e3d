#include "gui/mainwindow/uafterfirstpaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// Long after any first paint, short enough that nothing seems to be missing.
constexpr int KLatestMilliseconds = 500;

} // namespace

void TAfterFirstPaint::Run(QWidget *window, QWidget *painted, std::function<void()> task) {
  new TAfterFirstPaint(window, painted, std::move(task));
}

TAfterFirstPaint::TAfterFirstPaint(QWidget *window, QWidget *painted, std::function<void()> task)
    : QObject(window), FTask(std::move(task)) {
  painted->installEventFilter(this);
  QTimer::singleShot(KLatestMilliseconds, this, &TAfterFirstPaint::Finish);
}

bool TAfterFirstPaint::eventFilter(QObject *, QEvent *event) {
  // The paint itself comes first: the task follows once the event loop is back.
  if (event->type() == QEvent::Paint)
    QTimer::singleShot(0, this, &TAfterFirstPaint::Finish);
  return false;
}

void TAfterFirstPaint::Finish() {
  if (FDone)
    return;
  FDone = true;
  deleteLater();
  FTask();
}
