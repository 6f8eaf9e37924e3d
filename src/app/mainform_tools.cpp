// TMainForm: the commands that open the tool windows.
#include "app/main.h"
#include "ui_main.h"

#include "app/uabout.h"
#include "passwordgen/upasswordgenform.h"
#include "settings/usettingsform.h"
#include "textcrypt/uencryptiondialog.h"

// Settings, password generation and text encryption are handed to their own modules' functions
// along with this window and the shared FSeam.
void TMainForm::ActionSearchExecute() {}

void TMainForm::ActionSettingsExecute() { ShowSettingsDialog(this, FSeam); }

void TMainForm::ActionPasswordGenExecute() { ShowPasswordGenerator(this, FSeam); }

// FSeam is dereferenced here, so it must be set before this command runs.
void TMainForm::ActionTextEncryptionExecute() { ShowTextEncryption(*FSeam, this); }

void TMainForm::ActionCheckUpdatesExecute() {}

void TMainForm::ActionAboutExecute() {
  // With no form the command does nothing; exec() blocks until the dialog closes.
  if (FAboutForm)
    FAboutForm->exec();
}
