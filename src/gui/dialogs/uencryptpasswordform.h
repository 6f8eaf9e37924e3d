#pragma once
// The set-password dialog: asks twice for a new password, shows how strong it is while it is
// typed, and closes on OK only when both fields hold the same non-empty text and, for a weak
// password, the user has confirmed the warning. The typed text is wiped from the fields when the
// dialog goes.

#include "core/passwordgen/upasswordstrength.h"

#include <QDialog>

#include <memory>

class IDialogSeam;
class TCapsLockWatch;
namespace Ui {
class TEncryptPasswordForm;
}

class TEncryptPasswordForm : public QDialog {
  Q_OBJECT

public:
  // seam: where the error boxes and the weak-password question go (nullptr: plain Qt message
  // boxes).
  explicit TEncryptPasswordForm(QWidget *owner, IDialogSeam *seam = nullptr);
  ~TEncryptPasswordForm() override;

  void ButtonOKClick();
  // Estimates the first field's password and shows the result in the bar and the word beside it.
  void EditPassword1Change();
  // Shows the typed characters in both fields, or hides them again.
  void CheckShowPasswordClick();

  TPasswordStrength Strength() const { return FStrength; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  friend bool AskNewPassword(QWidget *, const QString &, QString &);
  std::unique_ptr<Ui::TEncryptPasswordForm> FUi;
  IDialogSeam *FSeam;
  TCapsLockWatch *FCapsLock;
  TPasswordStrength FStrength = TPasswordStrength::VeryWeak;
};

// The catalogue text of a strength ("weak", "strong", ...).
QString PasswordStrengthText(TPasswordStrength level);

// Shows the dialog modally; true when it was confirmed with two equal, non-empty fields, whose
// text is then in password (a string of its own, for the caller to wipe). Otherwise password is
// empty. Its boxes are the desktop's own, so the desktop dialog seam can hand its AskNewPassword
// straight to this.
bool AskNewPassword(QWidget *owner, const QString &title, QString &password);
