#include "gui/passwordgen/upasswordgenform.h"

#include "core/settings/usettings.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/editor/ufixedfont.h"
#include "gui/i18n/uaccessibletexts.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/ulabelfit.h"
#include "gui/platform/usecretclipboard.h"
#include "ui_upasswordgenform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <chrono>
#include <exception>

namespace {

void ShowBox(IDialogSeam *seam, QWidget *parent, TMsgKind kind, const QString &text) {
  if (seam)
    seam->MessageBox(parent, kind, QString(), text, TMsgButtons::OK);
  else if (kind == TMsgKind::Error)
    QMessageBox::critical(parent, QString(), text);
  else
    QMessageBox::information(parent, QString(), text);
}

// How long a copied password stays. A settings file that cannot be read or written must not keep
// the password on the clipboard.
int ClearSeconds() {
  try {
    return GetClipboardClearSeconds();
  } catch (const std::exception &) {
    return DefaultClipboardClearSeconds;
  }
}

} // namespace

TPasswordGenForm::TPasswordGenForm(QWidget *owner, IDialogSeam *seam,
                                   TPasswordGenerator::TByteSource source)
    : QDialog(owner), FUi(std::make_unique<Ui::TPasswordGenForm>()),
      FGenerator(source ? std::make_unique<TPasswordGenerator>(std::move(source))
                        : std::make_unique<TPasswordGenerator>()),
      FSeam(seam) {
  FUi->setupUi(this);
  setFixedSize(420, 260);
  setWindowTitle(TranslateQ("passwordgen.title"));
  FUi->LabelLength->setText(TranslateQ("passwordgen.length"));
  FUi->CheckCapitals->setText(TranslateQ("passwordgen.capitals"));
  FUi->CheckNumbers->setText(TranslateQ("passwordgen.numbers"));
  FUi->CheckSpecial->setText(TranslateQ("passwordgen.specialchars"));
  FUi->ButtonGenerate->setText(TranslateQ("passwordgen.generate"));
  FUi->ButtonCopy->setText(TranslateQ("passwordgen.copy"));
  // Characters such as l, 1 and I must be told apart.
  FUi->EditResult->setFont(FixedPitchFont());
  SetAccessibleTexts(FUi->EditResult, "access.passwordgen.result.name", nullptr);
  FUi->LabelLength->setBuddy(FUi->SpinLength);
  FUi->SpinLength->setAccessibleDescription(TranslateQ("access.passwordgen.length.description"));

  connect(FUi->ButtonGenerate, &QPushButton::clicked, this, &TPasswordGenForm::ButtonGenerateClick);
  connect(FUi->ButtonCopy, &QPushButton::clicked, this, &TPasswordGenForm::ButtonCopyClick);
  connect(FUi->ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
  // The field copies on its own too (Ctrl+C, its menu, and selecting, which fills the X selection):
  // each such copy is taken over and cleared as the Copy button's is.
  connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
          &TPasswordGenForm::TakeOverFieldCopy);
  FitLabelsToTexts(this);
}

void TPasswordGenForm::TakeOverFieldCopy(QClipboard::Mode mode) {
  if (mode != QClipboard::Clipboard && mode != QClipboard::Selection)
    return;
  QClipboard *clipboard = QGuiApplication::clipboard();
  TSecretClipboard &secret = TSecretClipboard::Instance();
  if (secret.ClipboardHoldsCopy(mode))
    return;
  // Only what the field gave: the selected part of the password (or all of it). The text tells,
  // not the owner: not every platform says who owns the clipboard.
  const QString text = clipboard->text(mode);
  const QString selected = FUi->EditResult->selectedText();
  if (text.isEmpty() || (text != selected && text != FUi->EditResult->text()))
    return;
  secret.Copy(text, std::chrono::seconds(ClearSeconds()), mode);
}

TPasswordGenForm::~TPasswordGenForm() = default;

void TPasswordGenForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TPasswordGenForm::FormShow() {
  ButtonGenerateClick();
}

void TPasswordGenForm::ButtonGenerateClick() {
  FGenerator->UseSpecialChars = FUi->CheckSpecial->isChecked();
  FGenerator->UseNumbers = FUi->CheckNumbers->isChecked();
  FGenerator->UseCapitals = FUi->CheckCapitals->isChecked();
  // An error must not unwind through Qt's event loop; the user sees its message and the last
  // password stays in the field.
  std::string password;
  try {
    password = FGenerator->Generate(FUi->SpinLength->value());
  } catch (const std::exception &e) {
    ShowBox(FSeam, this, TMsgKind::Error, ErrorText(e));
    return;
  }
  FUi->EditResult->setText(QString::fromStdString(password));
  // What was said about the copied password is past.
  FUi->LabelCopied->clear();
}

void TPasswordGenForm::ButtonCopyClick() {
  const int seconds = ClearSeconds();
  TSecretClipboard::Instance().Copy(FUi->EditResult->text(), std::chrono::seconds(seconds));
  // Said in the window, below the buttons: a box to click away would stand between the user and
  // the place to paste.
  FUi->LabelCopied->setText(seconds > 0
                                ? TranslatePluralQ("passwordgen.success.copied.clears", seconds)
                                : TranslateQ("passwordgen.success.copied"));
}

void ShowPasswordGenerator(QWidget *owner, IDialogSeam *seam) {
  TPasswordGenForm form(owner, seam);
  if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = form.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    form.move(frame.topLeft());
  }
  form.exec();
}
