#include "gui/dialogs/uencryptpasswordform.h"

#include "gui/dialogs/udialogseam.h"
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucapslock.h"
#include "ui_uencryptpasswordform.h"

#include <QMessageBox>

TEncryptPasswordForm::TEncryptPasswordForm(QWidget *owner, IDialogSeam *seam)
    : QDialog(owner), FUi(std::make_unique<Ui::TEncryptPasswordForm>()), FSeam(seam) {
  FUi->setupUi(this);
  setFixedSize(360, 170);
  FCapsLock = new TCapsLockWatch(this, FUi->LabelCapsLock);
  FCapsLock->Watch(FUi->EditPassword1);
  FCapsLock->Watch(FUi->EditPassword2);
  connect(FUi->ButtonOK, &QPushButton::clicked, this, &TEncryptPasswordForm::ButtonOKClick);
  connect(FUi->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TEncryptPasswordForm::~TEncryptPasswordForm() = default;

void TEncryptPasswordForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FCapsLock->Refresh();
}

void TEncryptPasswordForm::ButtonOKClick() {
  const char *errorKey = nullptr;
  // Passwords are taken exactly as typed: no trimming, so a stray blank counts as a difference.
  if (FUi->EditPassword1->text().isEmpty())
    errorKey = "password.encrypt.empty";
  else if (FUi->EditPassword2->text() != FUi->EditPassword1->text())
    errorKey = "password.encrypt.nomatch";
  if (!errorKey) {
    accept();
    return;
  }
  // The fields keep their text so the user can correct them.
  if (FSeam)
    FSeam->MessageBox(this, TMsgKind::Error, QString(), TranslateQ(errorKey), TMsgButtons::OK);
  else
    QMessageBox::critical(this, QString(), TranslateQ(errorKey));
}

bool AskNewPassword(QWidget *owner, const QString &title, QString &password) {
  password.clear();
  TEncryptPasswordForm form(owner);
  form.setWindowTitle(title);
  form.FUi->LabelPrompt1->setText(TranslateQ("password.encrypt.label1"));
  form.FUi->LabelPrompt2->setText(TranslateQ("password.encrypt.label2"));
  form.FUi->ButtonOK->setText(TranslateQ("button.ok"));
  form.FUi->ButtonCancel->setText(TranslateQ("button.cancel"));
  CentreOnScreen(&form);
  if (form.exec() != QDialog::Accepted)
    return false;
  password = form.FUi->EditPassword1->text();
  return true;
}
