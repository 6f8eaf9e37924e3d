#pragma once
// What the window benchmarks share: a window opened on a notebook through File > Open, with the
// dialog seam's answers queued; waiting until the window is idle; the longest stretch its thread
// went without handling events; the process's peak memory.

#include "benchseam.h"
#include "gui/mainwindow/mainform.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QAbstractItemView;
class QAction;
class THushleafEditor;

// Runs every event that is ready, again and again, until none is left: the window is idle.
void WaitIdle();

// The longest stretch the user-interface thread spends without returning to its event loop, seen
// by a timer that wants to run every millisecond.
class TBlockWatch {
public:
  TBlockWatch();
  void Start();
  // Milliseconds.
  double Stop();

private:
  void Tick();
  QTimer FTimer;
  QElapsedTimer FClock;
  qint64 FLast = 0, FLongest = 0;
};

// The longest block while work runs and the window then settles, in milliseconds.
double LongestBlock(const std::function<void()> &work);

// The peak resident memory of this process so far, in KiB.
long MaxRssKiB();

// One window on one notebook file (none: empty), opened through File > Open.
struct TWindow {
  TBenchSeam Seam;
  std::unique_ptr<TMainForm> Form;

  explicit TWindow(const std::string &fileName);
  ~TWindow();
  QAction *Action(const char *name) const;
  THushleafEditor *Editor() const;
  QAbstractItemView *Tree() const;
  void Open(const std::string &fileName);
  // Undoes the last node command, as Ctrl+Z does with the focus in the tree.
  void UndoInTree();
  void Type(Qt::Key key, const QString &text);
};
