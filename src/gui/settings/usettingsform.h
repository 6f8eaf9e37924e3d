#pragma once
// The settings window: the interface language, which takes effect at the next start.

#include <QDialog>

#include <memory>

class IDialogSeam;
namespace Ui {
class TSettingsForm;
}

class TSettingsForm : public QDialog {
  Q_OBJECT

public:
  explicit TSettingsForm(QWidget *owner);
  ~TSettingsForm() override;

private:
  friend void ShowSettingsDialog(QWidget *, IDialogSeam *);
  std::unique_ptr<Ui::TSettingsForm> FUi;
};

// Runs the window: preselects the stored language, stores the choice on OK and, when it changed,
// says that it takes effect at the next start. seam: where that message goes (nullptr: a plain
// Qt message box).
void ShowSettingsDialog(QWidget *owner, IDialogSeam *seam = nullptr);
