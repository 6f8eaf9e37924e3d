#pragma once
// TDesktopSeam: the program's dialog seam: QMessageBox, QInputDialog and QFileDialog, and the
// password prompt and set-password dialog of this folder.
//
// File dialogs: a non-empty fileName on entry preselects that file. The save dialog replaces an
// existing file without asking.

#include "gui/dialogs/udialogseam.h"

class QAbstractButton;
class QInputDialog;
class QMessageBox;

#include <QList>

class TDesktopSeam : public IDialogSeam {
public:
  TMsgAnswer MessageBox(QWidget *parent, TMsgKind kind, const QString &title, const QString &text,
                        TMsgButtons buttons, TMsgDefault defaultButton = TMsgDefault::Yes) override;
  bool AskText(QWidget *parent, const QString &caption, const QString &prompt,
               const QString &defaultText, QString &text) override;
  bool OpenFileName(QWidget *parent, const TFileDialogOptions &options, QString &fileName) override;
  bool SaveFileName(QWidget *parent, const TFileDialogOptions &options, QString &fileName) override;
  int AskChoice(QWidget *parent, TMsgKind kind, const QString &title, const QString &text,
                const QStringList &buttons, int defaultButton, int escapeButton) override;
  bool ChooseItem(QWidget *parent, const QString &title, const QString &prompt,
                  const QStringList &items, int &index) override;
  void OpenUrl(QWidget *parent, const QUrl &url) override;
  bool AskPassword(QWidget *parent, const QString &title, const QString &prompt, QString &password,
                   const QString &fileName = QString(),
                   const QString &failure = QString()) override;
  bool AskNewPassword(QWidget *parent, const QString &title, QString &password) override;

  // Builds the box MessageBox shows (not yet shown); for tests and callers that need the object.
  static void SetUpMessageBox(QMessageBox &box, TMsgKind kind, const QString &title,
                              const QString &text, TMsgButtons buttons,
                              TMsgDefault defaultButton = TMsgDefault::Yes);
  // Builds the box AskChoice shows; its buttons are in the order given.
  static QList<QAbstractButton *> SetUpChoiceBox(QMessageBox &box, TMsgKind kind,
                                                 const QString &title, const QString &text,
                                                 const QStringList &buttons, int defaultButton,
                                                 int escapeButton);
  // Builds the input box AskText shows, wide enough for its caption and a long entry title.
  static void SetUpInputBox(QInputDialog &dialog, const QString &caption, const QString &prompt,
                            const QString &defaultText);
};
