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
  setFixedSize(360, 130);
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
  int extra = 0;
  if (!fileName.isEmpty()) {
    // The name only: a long folder path would push the prompt out of the dialog.
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    FUi->LabelFileName->setText(TranslateFmtQ("password.decrypt.file", name));
    FUi->LabelFileName->setToolTip(fileName);
    FUi->LabelFileName->setVisible(true);
    extra += 22;
  }
  if (!failure.isEmpty()) {
    FUi->LabelFailure->move(FUi->LabelFailure->x(), 12 + extra);
    FUi->LabelFailure->setText(failure);
    FUi->LabelFailure->setVisible(true);
    extra += 22;
  }
  if (extra == 0)
    return;
  for (QWidget *w :
       {static_cast<QWidget *>(FUi->LabelPrompt), static_cast<QWidget *>(FUi->EditPassword),
        static_cast<QWidget *>(FUi->LabelCapsLock), static_cast<QWidget *>(FUi->ButtonOK),
        static_cast<QWidget *>(FUi->ButtonCancel)})
    w->move(w->x(), w->y() + extra);
  setFixedSize(360, 130 + extra);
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
