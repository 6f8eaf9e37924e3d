#pragma once
// The password prompt: asks once for the password that opens existing encrypted data.
// Also the Caps Lock warning that both password dialogs show.

#include <QDialog>
#include <QObject>

#include <memory>

class QLabel;
class QKeyEvent;
namespace Ui {
class TPasswordPromptForm;
}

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

class TPasswordPromptForm : public QDialog {
  Q_OBJECT

public:
  explicit TPasswordPromptForm(QWidget *owner);
  ~TPasswordPromptForm() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  friend bool AskPassword(QWidget *, const QString &, const QString &, QString &);
  std::unique_ptr<Ui::TPasswordPromptForm> FUi;
  TCapsLockWatch *FCapsLock;
};

// Shows the prompt modally; true only when it was confirmed with a non-empty password, which is
// then in password exactly as typed. Otherwise password is empty.
bool AskPassword(QWidget *owner, const QString &title, const QString &prompt, QString &password);

// Places a dialog in the middle of the screen its owner is on (or of the primary screen).
void CentreOnScreen(QWidget *form);
