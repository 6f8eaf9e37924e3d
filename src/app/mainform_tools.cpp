// TMainForm: the commands that open the tool windows.
#include "app/main.h"
#include "ui_main.h"

void TMainForm::ActionSearchExecute() {}

void TMainForm::ActionSettingsExecute() {}

void TMainForm::ActionPasswordGenExecute() {}

void TMainForm::ActionTextEncryptionExecute() {}

void TMainForm::ActionCheckUpdatesExecute() {}

void TMainForm::ActionAboutExecute() {}
