#pragma once
// The program's dialog seam: the desktop dialogs, with the password prompt and the set-password
// dialog of this folder.

#include "gui/dialogs/udesktopdialogs.h"

class TDesktopSeam : public TDesktopDialogSeam {
public:
  bool AskPassword(QWidget *parent, const QString &title, const QString &prompt, QString &password,
                   const QString &fileName = QString(),
                   const QString &failure = QString()) override;
  bool AskNewPassword(QWidget *parent, const QString &title, QString &password) override;
};
