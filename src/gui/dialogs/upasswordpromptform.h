#pragma once
// The password prompt: asks once for the password that opens existing encrypted data. The typed
// text is wiped from the field when the prompt goes.

#include <QDialog>

#include <memory>

class TCapsLockWatch;
namespace Ui {
class TPasswordPromptForm;
}

class TPasswordPromptForm : public QDialog {
  Q_OBJECT

public:
  explicit TPasswordPromptForm(QWidget *owner);
  ~TPasswordPromptForm() override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  friend bool AskPassword(QWidget *, const QString &, const QString &, QString &, const QString &,
                          const QString &);
  // Shows the file's name and the failed attempt above the prompt, making room for them.
  void ShowContext(const QString &fileName, const QString &failure);
  std::unique_ptr<Ui::TPasswordPromptForm> FUi;
  TCapsLockWatch *FCapsLock;
};

// Shows the prompt modally; true only when it was confirmed with a non-empty password, which is
// then in password exactly as typed (a string of its own, for the caller to wipe). Otherwise
// password is empty. fileName (when not empty) is named above the prompt; failure (when not empty)
// says that the previous attempt failed.
bool AskPassword(QWidget *owner, const QString &title, const QString &prompt, QString &password,
                 const QString &fileName = QString(), const QString &failure = QString());

// Places a dialog in the middle of the screen its owner is on (or of the primary screen).
void CentreOnScreen(QWidget *form);
