#pragma once
// The password generator window: length, character classes, a fresh password on showing and on
// Generate, and Copy to the clipboard. However the password leaves the window (the Copy button,
// Ctrl+C or selecting in its field), the copy is taken off again after the set time.

#include "core/passwordgen/upasswordgenerator.h"

#include <QClipboard>
#include <QDialog>

#include <memory>

class IDialogSeam;
namespace Ui {
class TPasswordGenForm;
}

class TPasswordGenForm : public QDialog {
  Q_OBJECT

public:
  // seam: where message boxes go (nullptr: plain Qt message boxes). source: the random bytes
  // (empty: the system's random source).
  explicit TPasswordGenForm(QWidget *owner, IDialogSeam *seam = nullptr,
                            TPasswordGenerator::TByteSource source = {});
  ~TPasswordGenForm() override;

  void FormShow();
  void ButtonGenerateClick();
  void ButtonCopyClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  // The clipboard or selection changed: a copy the field made itself becomes one that clears.
  void TakeOverFieldCopy(QClipboard::Mode mode);

  std::unique_ptr<Ui::TPasswordGenForm> FUi;
  std::unique_ptr<TPasswordGenerator> FGenerator;
  IDialogSeam *FSeam;
};

// Shows the generator modally over owner and frees it when it closes.
void ShowPasswordGenerator(QWidget *owner, IDialogSeam *seam = nullptr);
