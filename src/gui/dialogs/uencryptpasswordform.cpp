/*
 * Asks for a new password twice and closes with Accepted only after ButtonOKClick has passed it.
 * Each change of the first field runs EditPassword1Change, which stores the estimate in FStrength.
 * ButtonOKClick later reads that value instead of estimating again, so the two must stay
 * connected. AskNewPassword wraps the form for a single modal use: it fills in the texts, runs the
 * dialog and takes its own copy of the password before the form's destructor wipes both fields.
 */
#include "gui/dialogs/uencryptpasswordform.h"

#include "gui/dialogs/udialogseam.h"
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucapslock.h"
#include "gui/platform/ulabelfit.h"
#include "gui/platform/uwipetext.h"
#include "ui_uencryptpasswordform.h"

#include <QMessageBox>

#include <string_view>

QString PasswordStrengthText(TPasswordStrength level) {
  switch (level) {
  case TPasswordStrength::VeryWeak:
    return TranslateQ("password.strength.veryweak");
  case TPasswordStrength::Weak:
    return TranslateQ("password.strength.weak");
  case TPasswordStrength::Fair:
    return TranslateQ("password.strength.fair");
  case TPasswordStrength::Strong:
    return TranslateQ("password.strength.strong");
  case TPasswordStrength::VeryStrong:
    return TranslateQ("password.strength.verystrong");
  }
  // Reached only for a value outside the levels above; the caller then shows no word.
  return QString();
}

TEncryptPasswordForm::TEncryptPasswordForm(QWidget *owner, IDialogSeam *seam)
    : QDialog(owner), FUi(std::make_unique<Ui::TEncryptPasswordForm>()), FSeam(seam) {
  FUi->setupUi(this);
  setFixedSize(360, 215);
  FCapsLock = new TCapsLockWatch(this, FUi->LabelCapsLock);
  FCapsLock->Watch(FUi->EditPassword1);
  FCapsLock->Watch(FUi->EditPassword2);
  FUi->CheckShowPassword->setText(TranslateQ("password.encrypt.show"));
  // textChanged fires only on a change, so this first call by hand sets the bar and label for the
  // empty field.
  EditPassword1Change();
  connect(FUi->ButtonOK, &QPushButton::clicked, this, &TEncryptPasswordForm::ButtonOKClick);
  connect(FUi->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FUi->EditPassword1, &QLineEdit::textChanged, this,
          &TEncryptPasswordForm::EditPassword1Change);
  connect(FUi->CheckShowPassword, &QCheckBox::toggled, this,
          &TEncryptPasswordForm::CheckShowPasswordClick);
}

TEncryptPasswordForm::~TEncryptPasswordForm() {
  // Whoever needed the password has taken a copy of its own by now.
  FUi->EditPassword1->blockSignals(true);
  // With its signals blocked, a text change during the wipe cannot run EditPassword1Change again.
  // The second field has no handler connected to textChanged, so it needs no block.
  WipeLineEdit(FUi->EditPassword1);
  WipeLineEdit(FUi->EditPassword2);
}

void TEncryptPasswordForm::showEvent(QShowEvent *event) {
  // The prompts are set after the form is made: they are measured when it shows.
  FitLabelsToTexts(this);
  QDialog::showEvent(event);
  FCapsLock->Refresh();
}

void TEncryptPasswordForm::EditPassword1Change() {
  QByteArray utf8 = FUi->EditPassword1->text().toUtf8();
  const TStrengthEstimate estimate =
      EstimatePasswordStrength(std::string_view(utf8.constData(), utf8.size()));
  // The view passed to the estimate points into utf8, so the wipe must come after it.
  WipeText(utf8);
  FStrength = estimate.Level;
  const bool empty = FUi->EditPassword1->text().isEmpty();
  // Adding one to the level keeps 0 for the empty field, so even the lowest level can show some
  // length once something is typed.
  FUi->BarStrength->setValue(empty ? 0 : static_cast<int>(FStrength) + 1);
  FUi->LabelStrength->setText(
      TranslateQ("password.strength.label") +
      (empty ? QString() : QLatin1Char(' ') + PasswordStrengthText(FStrength)));
}

void TEncryptPasswordForm::CheckShowPasswordClick() {
  const auto mode = FUi->CheckShowPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password;
  FUi->EditPassword1->setEchoMode(mode);
  FUi->EditPassword2->setEchoMode(mode);
}

// The checks run in a fixed order: empty, different, weak. Two empty fields are equal, so without
// the first check they would pass as a match.
void TEncryptPasswordForm::ButtonOKClick() {
  const char *errorKey = nullptr;
  // Passwords are taken exactly as typed: no trimming, so a stray blank counts as a difference.
  if (FUi->EditPassword1->text().isEmpty())
    errorKey = "password.encrypt.empty";
  else if (FUi->EditPassword2->text() != FUi->EditPassword1->text())
    errorKey = "password.encrypt.nomatch";
  // The fields keep their text so the user can correct them.
  if (errorKey) {
    if (FSeam)
      FSeam->MessageBox(this, TMsgKind::Error, QString(), TranslateQ(errorKey), TMsgButtons::OK);
    else
      QMessageBox::critical(this, QString(), TranslateQ(errorKey));
    return;
  }
  // FStrength belongs to the first field's present text, and the second has just been found equal
  // to it.
  if (IsWeakPassword(FStrength)) {
    const QString text = TranslateQ("password.encrypt.weak");
    const bool useIt =
        FSeam ? FSeam->MessageBox(this, TMsgKind::Warning, QString(), text, TMsgButtons::YesNo) ==
                    TMsgAnswer::Yes
              : QMessageBox::warning(this, QString(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    if (!useIt)
      return;
  }
  accept();
}

bool AskNewPassword(QWidget *owner, const QString &title, QString &password) {
  // Wiping first means that a cancelled dialog leaves password empty, whatever it held before.
  WipeText(password);
  TEncryptPasswordForm form(owner);
  form.setWindowTitle(title);
  form.FUi->LabelPrompt1->setText(TranslateQ("password.encrypt.label1"));
  form.FUi->LabelPrompt2->setText(TranslateQ("password.encrypt.label2"));
  form.FUi->ButtonOK->setText(TranslateQ("button.ok"));
  form.FUi->ButtonCancel->setText(TranslateQ("button.cancel"));
  CentreOnScreen(&form);
  if (form.exec() != QDialog::Accepted)
    return false;
  // A buffer of its own: the form wipes the field's when it goes.
  password = DetachedCopy(form.FUi->EditPassword1->text());
  // No test for empty text is needed here, because the form calls accept only at the end of
  // ButtonOKClick.
  return true;
}
