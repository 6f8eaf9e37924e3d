#pragma once
// The set-password dialog: asks twice for a new password and closes on OK only when both fields
// hold the same non-empty text.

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
  // seam: where the error boxes go (nullptr: plain Qt message boxes).
  explicit TEncryptPasswordForm(QWidget *owner, IDialogSeam *seam = nullptr);
  ~TEncryptPasswordForm() override;

  void ButtonOKClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  friend bool AskNewPassword(QWidget *, const QString &, QString &);
  std::unique_ptr<Ui::TEncryptPasswordForm> FUi;
  IDialogSeam *FSeam;
  TCapsLockWatch *FCapsLock;
};

// Shows the dialog modally; true when it was confirmed with two equal, non-empty fields, whose
// text is then in password. Otherwise password is empty. Its error boxes are the desktop's own, so
// the desktop dialog seam can hand its AskNewPassword straight to this.
bool AskNewPassword(QWidget *owner, const QString &title, QString &password);
