#pragma once
// The password generator window: length, character classes, a fresh password on showing and on
// Generate, and Copy to the clipboard.

#include "core/passwordgen/upasswordgenerator.h"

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
  std::unique_ptr<Ui::TPasswordGenForm> FUi;
  std::unique_ptr<TPasswordGenerator> FGenerator;
  IDialogSeam *FSeam;
};

// Shows the generator modally over owner and frees it when it closes.
void ShowPasswordGenerator(QWidget *owner, IDialogSeam *seam = nullptr);
