#include "gui/dialogs/upasswordpromptform.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucapslock.h"
#include "gui/platform/uwipetext.h"
#include "ui_upasswordpromptform.h"

#include <QGuiApplication>
#include <QScreen>

TPasswordPromptForm::TPasswordPromptForm(QWidget *owner)
    : QDialog(owner), FUi(std::make_unique<Ui::TPasswordPromptForm>()) {
  FUi->setupUi(this);
  // The layout sizes the prompt to its texts, whatever their language; the Caps Lock line keeps
  // its room while hidden, so that the prompt does not jump while the user types.
  QSizePolicy capsPolicy = FUi->LabelCapsLock->sizePolicy();
  capsPolicy.setRetainSizeWhenHidden(true);
  FUi->LabelCapsLock->setSizePolicy(capsPolicy);
  FCapsLock = new TCapsLockWatch(this, FUi->LabelCapsLock);
  FCapsLock->Watch(FUi->EditPassword);
  connect(FUi->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TPasswordPromptForm::~TPasswordPromptForm() {
  // Whoever needed the password has taken a copy of its own by now.
  WipeLineEdit(FUi->EditPassword);
}

void TPasswordPromptForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FCapsLock->Refresh();
}

void TPasswordPromptForm::ShowContext(const QString &fileName, const QString &failure) {
  if (!fileName.isEmpty()) {
    // The name only: a long folder path would make the prompt needlessly wide.
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    FUi->LabelFileName->setText(TranslateFmtQ("password.decrypt.file", name));
    FUi->LabelFileName->setToolTip(fileName);
    FUi->LabelFileName->setVisible(true);
  }
  if (!failure.isEmpty()) {
    FUi->LabelFailure->setText(failure);
    FUi->LabelFailure->setVisible(true);
  }
}

bool AskPassword(QWidget *owner, const QString &title, const QString &prompt, QString &password,
                 const QString &fileName, const QString &failure) {
  WipeText(password);
  TPasswordPromptForm form(owner);
  form.ShowContext(fileName, failure);
  form.setWindowTitle(title);
  form.FUi->LabelPrompt->setText(prompt);
  form.FUi->ButtonOK->setText(TranslateQ("button.ok"));
  form.FUi->ButtonCancel->setText(TranslateQ("button.cancel"));
  form.adjustSize();
  CentreOnScreen(&form);
  if (form.exec() != QDialog::Accepted)
    return false;
  // A buffer of its own: the form wipes the field's when it goes.
  password = DetachedCopy(form.FUi->EditPassword->text());
  return !password.isEmpty();
}

void CentreOnScreen(QWidget *form) {
  QWidget *owner = form->parentWidget();
  QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  QRect frame = form->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  form->move(frame.topLeft());
}
