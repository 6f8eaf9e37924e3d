#include "app/udesktopseam.h"

#include "app/uencryptpasswordform.h"
#include "app/upasswordpromptform.h"

bool TDesktopSeam::AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                               QString &password) {
  return ::AskPassword(parent, title, prompt, password);
}

bool TDesktopSeam::AskNewPassword(QWidget *parent, const QString &title, QString &password) {
  // The dialog's own messages (empty or unequal fields) go through this seam too.
  return ::AskNewPassword(parent, title, password, this);
}
