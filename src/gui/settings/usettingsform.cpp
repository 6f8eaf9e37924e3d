/*
 * Builds the settings window and carries values between its fields and the stored settings. The
 * constructor sets texts and ranges and stacks two further groups of fields below those of the
 * form, pushing the buttons down each time. ShowSettingsDialog fills the fields before the window
 * runs and writes them back only after OK. It keeps the values it read at the start, to tell
 * afterwards which numbers, and whether the language, have changed.
 */
#include "gui/settings/usettingsform.h"

#include "core/settings/usettings.h"
#include "gui/attachments/uattachmentlimitschoice.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ulabelfit.h"
#include "gui/spelling/uspelllanguagechoice.h"
#include "ui_usettingsform.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <string>

TSettingsForm::TSettingsForm(QWidget *owner)
    : QDialog(owner), FUi(std::make_unique<Ui::TSettingsForm>()) {
  FUi->setupUi(this);
  setFixedSize(360, 252);
  setWindowTitle(TranslateQ("settings.title"));
  FUi->LabelLanguage->setText(TranslateQ("settings.language"));
  FUi->ComboLanguage->clear();
  // The order of these items is a contract with ShowSettingsDialog, which maps index 0 to
  // "system", 1 to "en" and 2 to "de" in both directions.
  FUi->ComboLanguage->addItem(TranslateQ("settings.language.system"));
  FUi->ComboLanguage->addItem(TranslateQ("settings.language.english"));
  FUi->ComboLanguage->addItem(TranslateQ("settings.language.german"));
  FUi->LabelClipboard->setText(TranslateQ("settings.clipboard.clear"));
  FUi->SpinClipboardSeconds->setRange(0, MaxClipboardClearSeconds);
  FUi->LabelLock->setText(TranslateQ("settings.lock.idle"));
  FUi->SpinLockMinutes->setRange(0, MaxLockIdleMinutes);
  FUi->LabelBackups->setText(TranslateQ("settings.backups"));
  FUi->LabelBackups->setToolTip(TranslateQ("settings.backups.hint"));
  FUi->SpinBackups->setToolTip(TranslateQ("settings.backups.hint"));
  FUi->SpinBackups->setRange(0, MaxBackupCount);
  FUi->ButtonOK->setText(TranslateQ("button.ok"));
  FUi->ButtonCancel->setText(TranslateQ("button.cancel"));
  connect(FUi->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(FUi->ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Spell checking below the other fields, where the buttons were; they move down to make room.
  FSpelling = new TSpellLanguageChoice(this);
  FSpelling->setGeometry(12, FUi->ButtonOK->y() - 10, width() - 24, FSpelling->sizeHint().height());
  // How far the buttons must drop to stand 12 below the group's bottom(). As the group starts 10
  // above them and bottom() is top + height - 1, this is its height + 1: a group 30 high moves
  // them by 31.
  const int room = FSpelling->geometry().bottom() + 12 - FUi->ButtonOK->y();
  FUi->ButtonOK->move(FUi->ButtonOK->x(), FUi->ButtonOK->y() + room);
  FUi->ButtonCancel->move(FUi->ButtonCancel->x(), FUi->ButtonCancel->y() + room);
  setFixedSize(width(), height() + room);
  // The attachment limits below spell checking, the buttons moving down again.
  FLimits = new TAttachmentLimitsChoice(this);
  FLimits->setGeometry(12, FSpelling->geometry().bottom() + 8, width() - 24,
                       FLimits->sizeHint().height());
  // Measured from the buttons' new place. The group starts 4 above them, so the shift is its
  // height + 7, for instance 67 for a height of 60.
  const int more = FLimits->geometry().bottom() + 12 - FUi->ButtonOK->y();
  FUi->ButtonOK->move(FUi->ButtonOK->x(), FUi->ButtonOK->y() + more);
  FUi->ButtonCancel->move(FUi->ButtonCancel->x(), FUi->ButtonCancel->y() + more);
  setFixedSize(width(), height() + more);
  // Widgets created after setupUi would come last in the tab order, behind the buttons; the chain
  // puts them between the backups field and OK, as they appear on screen.
  setTabOrder(FUi->SpinBackups, FSpelling);
  setTabOrder(FSpelling, FLimits->FileSpin());
  setTabOrder(FLimits->FileSpin(), FLimits->NotebookSpin());
  setTabOrder(FLimits->NotebookSpin(), FUi->ButtonOK);
  FitLabelsToTexts(this);
}

TSettingsForm::~TSettingsForm() = default;

void ShowSettingsDialog(QWidget *owner, IDialogSeam *seam) {
  TSettingsForm form(owner);
  const std::string old = GetLanguage();
  // Any stored value other than "en" or "de" shows as the system language.
  form.FUi->ComboLanguage->setCurrentIndex(old == "en" ? 1 : old == "de" ? 2 : 0);
  const int oldSeconds = GetClipboardClearSeconds();
  form.FUi->SpinClipboardSeconds->setValue(oldSeconds);
  const int oldMinutes = GetLockIdleMinutes();
  form.FUi->SpinLockMinutes->setValue(oldMinutes);
  const int oldBackups = GetBackupCount();
  form.FUi->SpinBackups->setValue(oldBackups);
  form.FSpelling->Load();
  form.FLimits->Load();

  // Centred on the owner's screen, or on the primary one without an owner; with no screen at all
  // the window keeps its default position.
  if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form.move(frame.topLeft());
  }
  if (form.exec() != QDialog::Accepted)
    return;

  // Only a changed number is written: the file keeps following the default until the user picks
  // one.
  if (form.FUi->SpinClipboardSeconds->value() != oldSeconds)
    SetClipboardClearSeconds(form.FUi->SpinClipboardSeconds->value());
  if (form.FUi->SpinLockMinutes->value() != oldMinutes)
    SetLockIdleMinutes(form.FUi->SpinLockMinutes->value());
  if (form.FUi->SpinBackups->value() != oldBackups)
    SetBackupCount(form.FUi->SpinBackups->value());
  // These two are told to store on every OK, without a comparison here.
  form.FSpelling->Store();
  form.FLimits->Store();
  const int index = form.FUi->ComboLanguage->currentIndex();
  SetLanguage(index == 1 ? "en" : index == 2 ? "de" : "system");
  // Compared after storing, by reading the setting back: "de" chosen again over "de" ends here
  // without the message.
  if (GetLanguage() == old)
    return;
  const QString text = TranslateQ("settings.restart.message");
  if (seam)
    seam->MessageBox(owner, TMsgKind::Information, QString(), text, TMsgButtons::OK);
  else
    QMessageBox::information(owner, QString(), text);
}
