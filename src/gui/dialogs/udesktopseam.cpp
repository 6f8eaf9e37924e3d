#include "gui/dialogs/udesktopseam.h"

#include "gui/dialogs/uencryptpasswordform.h"
#include "gui/dialogs/upasswordpromptform.h"

bool TDesktopSeam::AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                               QString &password, const QString &fileName, const QString &failure) {
  return ::AskPassword(parent, title, prompt, password, fileName, failure);
}

bool TDesktopSeam::AskNewPassword(QWidget *parent, const QString &title, QString &password) {
  return ::AskNewPassword(parent, title, password);
}
