#pragma once
// TAfterFirstPaint: work that a window's first paint need not wait for (the recent-files list,
// which is written to disk, and the question about a recovery copy), run once the window has
// painted, so that a notebook opened at start-up is on screen as soon as it is read.

#include <QObject>

#include <functional>

class QWidget;

class TAfterFirstPaint : public QObject {
public:
  // Runs task once painted (a widget that every paint of its window reaches) has painted, or at the
  // latest after a short while, should it never paint (a hidden window); then the object goes.
  // It is owned by window, so the task never outlives it.
  static void Run(QWidget *window, QWidget *painted, std::function<void()> task);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TAfterFirstPaint(QWidget *window, QWidget *painted, std::function<void()> task);
  void Finish();

  std::function<void()> FTask;
  bool FDone = false;
};
