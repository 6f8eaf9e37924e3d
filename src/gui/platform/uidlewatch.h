#pragma once
// TIdleWatch: says when the program has had no input (key, mouse, wheel, touch) anywhere for a
// set time; the automatic lock follows it.

#include <QObject>
#include <QTimer>

#include <chrono>

class TIdleWatch : public QObject {
  Q_OBJECT
public:
  explicit TIdleWatch(QObject *parent);
  ~TIdleWatch() override;

  // The time without input; zero or less turns the watch off. Stops a running watch.
  void SetInterval(std::chrono::milliseconds interval);
  std::chrono::milliseconds Interval() const { return FTimer.intervalAsDuration(); }
  // Counts from now, when on; Stop until the next Start.
  void Start();
  void Stop() { FTimer.stop(); }

signals:
  void Idle();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QTimer FTimer;
};
