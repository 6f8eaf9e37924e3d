#pragma once
// The settings window: the interface language, which takes effect at the next start, how long a
// copied password stays on the clipboard, after how many minutes without input the main window
// locks itself, the languages of spell checking and the size limits of attachments.

#include <QDialog>

#include <memory>

class IDialogSeam;
class TAttachmentLimitsChoice;
class TSpellLanguageChoice;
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
  TSpellLanguageChoice *FSpelling;
  TAttachmentLimitsChoice *FLimits;
};

// Runs the window: preselects the stored values, stores the choices on OK and, when the language
// changed, says that it takes effect at the next start. seam: where that message goes (nullptr: a
// plain Qt message box).
void ShowSettingsDialog(QWidget *owner, IDialogSeam *seam = nullptr);
