#include "gui/settings/usettingsform.h"

#include "core/settings/usettings.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "ui_usettingsform.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <string>

TSettingsForm::TSettingsForm(QWidget *owner)
    : QDialog(owner), FUi(std::make_unique<Ui::TSettingsForm>()) {
  FUi->setupUi(this);
  setFixedSize(360, 150);
  setWindowTitle(TranslateQ("settings.title"));
  FUi->LabelLanguage->setText(TranslateQ("settings.language"));
  FUi->ComboLanguage->clear();
  FUi->ComboLanguage->addItem(TranslateQ("settings.language.system"));
  FUi->ComboLanguage->addItem(TranslateQ("settings.language.english"));
  FUi->ComboLanguage->addItem(TranslateQ("settings.language.german"));
  FUi->ButtonOK->setText(TranslateQ("button.ok"));
  FUi->ButtonCancel->setText(TranslateQ("button.cancel"));
  connect(FUi->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TSettingsForm::~TSettingsForm() = default;

void ShowSettingsDialog(QWidget *owner, IDialogSeam *seam) {
  TSettingsForm form(owner);
  const std::string old = GetLanguage();
  form.FUi->ComboLanguage->setCurrentIndex(old == "en" ? 1 : old == "de" ? 2 : 0);

  if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form.move(frame.topLeft());
  }
  if (form.exec() != QDialog::Accepted)
    return;

  const int index = form.FUi->ComboLanguage->currentIndex();
  SetLanguage(index == 1 ? "en" : index == 2 ? "de" : "system");
  if (GetLanguage() == old)
    return;
  const QString text = TranslateQ("settings.restart.message");
  if (seam)
    seam->MessageBox(owner, TMsgKind::Information, QString(), text, TMsgButtons::OK);
  else
    QMessageBox::information(owner, QString(), text);
}
