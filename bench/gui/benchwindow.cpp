/*
 * Opens the main window for a benchmark, drives it through named actions and key events, and
 * measures how long the event loop goes unserved. The constructor and Open let events settle
 * before they go on, while Type leaves that to its caller.
 */
#include "benchwindow.h"

#include "core/notebook/notebookgen.h"
#include "gui/editor/uhushleafeditor.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <stdexcept>
#include <sys/resource.h>

// processEvents returns false once a pass handles nothing; without WaitForMoreEvents it does not
// sleep until a later timer is due.
void WaitIdle() {
  QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
  do
    QCoreApplication::sendPostedEvents();
  while (dispatcher->processEvents(QEventLoop::AllEvents));
}

TBlockWatch::TBlockWatch() {
  FTimer.setTimerType(Qt::PreciseTimer);
  FTimer.setInterval(1);
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
}

void TBlockWatch::Start() {
  FLongest = 0;
  FClock.start();
  FLast = 0;
  FTimer.start();
}

double TBlockWatch::Stop() {
  Tick();
  FTimer.stop();
  return static_cast<double>(FLongest) / 1e6;
}

void TBlockWatch::Tick() {
  const qint64 now = FClock.nsecsElapsed();
  // Ticks at 1, 2 and 45 ms leave gaps of 1, 1 and 43 ms, so the longest is 43.
  FLongest = std::max(FLongest, now - FLast);
  FLast = now;
}

double LongestBlock(const std::function<void()> &work) {
  TBlockWatch watch;
  watch.Start();
  work();
  WaitIdle();
  return watch.Stop();
}

long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TWindow::TWindow(const std::string &fileName) {
  // Seam is declared before Form and so destroyed after it, which keeps this pointer valid for the
  // form's whole life.
  Form = std::make_unique<TMainForm>(&Seam, QStringList());
  Form->show();
  QApplication::setActiveWindow(Form.get());
  WaitIdle();
  if (!fileName.empty())
    Open(fileName);
}

TWindow::~TWindow() {
  // The close check would save a modified notebook; the benchmark's edits are not kept.
  Form->hide();
  // Destroyed here, not with the members, so that WaitIdle can handle what the teardown leaves
  // posted.
  Form.reset();
  WaitIdle();
}

QAction *TWindow::Action(const char *name) const {
  auto *action = Form->findChild<QAction *>(QString::fromLatin1(name));
  if (!action)
    throw std::runtime_error(std::string("no action ") + name);
  return action;
}

THushleafEditor *TWindow::Editor() const {
  return Form->findChild<THushleafEditor *>("FEditor");
}

QAbstractItemView *TWindow::Tree() const {
  return Form->findChild<QAbstractItemView *>("FTreeView");
}

void TWindow::Open(const std::string &fileName) {
  // Both answers must be queued before trigger(), since the seam aborts on an empty queue.
  Seam.QueueFileName(QString::fromStdString(fileName));
  Seam.QueuePassword(QString::fromLatin1(kBenchPassword));
  Action("ActionOpen")->trigger();
  WaitIdle();
  if (Form->FileName().toStdString() != fileName)
    throw std::runtime_error("the window did not open " + fileName);
}

void TWindow::UndoInTree() {
  Tree()->setFocus();
  Action("ActionUndo")->trigger();
  WaitIdle();
}

void TWindow::Type(Qt::Key key, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  // sendEvent delivers before it returns, so the events can live on the stack.
  QApplication::sendEvent(Editor(), &press);
  QApplication::sendEvent(Editor(), &release);
}
