/*
 * Fills the lock page and hands over what is typed on it. The button and Enter both end in
 * UnlockRequested, and TakePassword then fetches the text. Prepare, TakePassword and the
 * destructor each wipe the field.
 */
#include "gui/mainwindow/ulockwidget.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/platform/uwipetext.h"
#include "ui_ulockwidget.h"

TLockWidget::TLockWidget(QWidget *parent)
    : QWidget(parent), FUi(std::make_unique<Ui::TLockWidget>()) {
  FUi->setupUi(this);
  FUi->LabelLocked->setText(TranslateQ("lock.message"));
  FUi->LabelPassword->setText(TranslateQ("password.decrypt.label"));
  FUi->ButtonUnlock->setText(TranslateQ("lock.unlock"));
  QFont title = FUi->LabelNotebook->font();
  title.setBold(true);
  FUi->LabelNotebook->setFont(title);
  connect(FUi->ButtonUnlock, &QPushButton::clicked, this, &TLockWidget::UnlockRequested);
  connect(FUi->EditPassword, &QLineEdit::returnPressed, this, &TLockWidget::UnlockRequested);
}

TLockWidget::~TLockWidget() {
  WipeLineEdit(FUi->EditPassword);
}

void TLockWidget::Prepare(const QString &notebookName, bool asksPassword) {
  FUi->LabelNotebook->setText(notebookName);
  FUi->LabelPassword->setVisible(asksPassword);
  FUi->EditPassword->setVisible(asksPassword);
  WipeLineEdit(FUi->EditPassword);
}

QString TLockWidget::TakePassword() {
  // Copied before the wipe: the string from text() may share its buffer with the field, so wiping
  // first could spoil the result.
  QString password = DetachedCopy(FUi->EditPassword->text());
  WipeLineEdit(FUi->EditPassword);
  return password;
}

void TLockWidget::FocusInput() {
  // isVisible() is also false while a parent is hidden, so before the page is shown the button
  // would get the focus.
  if (FUi->EditPassword->isVisible())
    FUi->EditPassword->setFocus();
  else
    FUi->ButtonUnlock->setFocus();
}
