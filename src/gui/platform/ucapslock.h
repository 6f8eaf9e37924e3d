#pragma once
// The Caps Lock warning that both password dialogs show: what the windowing system says (X11 with
// XKB), or else a guess from the letters typed.

#include <QObject>

class QDialog;
class QLabel;
class QKeyEvent;
class QWidget;

enum class TCapsLockState { Unknown, Off, On };

// What the windowing system reports right now (X11 with XKB); Unknown where it cannot tell.
TCapsLockState QueryCapsLock();
// A guess from one typed letter: a capital without Shift, or a small letter with Shift, means
// Caps Lock is on. Unknown for keys that are not letters.
TCapsLockState CapsLockFromKey(const QKeyEvent &event);

// Shows Label while Caps Lock is on, as far as the platform lets us know. Watches the dialog for
// activation and the password fields for key presses.
class TCapsLockWatch : public QObject {
  Q_OBJECT

public:
  TCapsLockWatch(QDialog *dialog, QLabel *label);
  void Watch(QWidget *edit);
  void Refresh(); // asks the windowing system again

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Apply(TCapsLockState state);
  QLabel *FLabel;
  bool FKnown = false; // whether the label reflects an answer or a guess yet
};
