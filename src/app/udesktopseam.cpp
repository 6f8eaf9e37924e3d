/*
 * Passes both password questions unchanged to the free functions of the same names.
 */
#include "app/udesktopseam.h"

#include "app/uencryptpasswordform.h"
#include "app/upasswordpromptform.h"

bool TDesktopSeam::AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                               QString &password) {
  // The leading :: matters: a bare AskPassword would find this member again and recurse without
  // end.
  return ::AskPassword(parent, title, prompt, password);
}

bool TDesktopSeam::AskNewPassword(QWidget *parent, const QString &title, QString &password) {
  return ::AskNewPassword(parent, title, password);
}
