#pragma once
// The one door through which windows ask the user something: message boxes, the one-line input
// box, file dialogs and the two password dialogs. The program passes the desktop implementation
// to each window; tests pass a scripted one and check what was asked.

#include <QString>
#include <QStringList>

class QUrl;
class QWidget;

enum class TMsgKind { Error, Warning, Information, Confirmation };
enum class TMsgButtons { OK, YesNo, YesNoCancel };
enum class TMsgAnswer { OK, Yes, No, Cancel };
// The button Enter presses. A question whose Yes throws work away (discard changes, delete an
// entry) says No, so that one hasty Enter keeps the work. Escape always means No (Cancel where the
// box has one), whatever the default.
enum class TMsgDefault { Yes, No };

struct TFileDialogOptions {
  QString Title;            // empty: the toolkit's default caption
  QString DefaultExtension; // without the dot, e.g. "hushleaf"; added when the user types none
  QString Filter;           // in Qt's form: "Hushleaf Files (*.hushleaf);;All Files (*)"
  QString Directory;        // folder to start in; empty for the toolkit's choice
  bool Folder = false;      // OpenFileName chooses an existing folder, not a file
};

class IDialogSeam {
public:
  virtual ~IDialogSeam() = default;

  // An empty title means the toolkit's standard caption for the kind. defaultButton matters for
  // boxes with Yes and No; every implementation declares the same default for it.
  virtual TMsgAnswer MessageBox(QWidget *parent, TMsgKind kind, const QString &title,
                                const QString &text, TMsgButtons buttons,
                                TMsgDefault defaultButton = TMsgDefault::Yes) = 0;
  // The one-line input box; true when confirmed, with the text exactly as typed.
  virtual bool AskText(QWidget *parent, const QString &caption, const QString &prompt,
                       const QString &defaultText, QString &text) = 0;
  virtual bool OpenFileName(QWidget *parent, const TFileDialogOptions &options,
                            QString &fileName) = 0;
  virtual bool SaveFileName(QWidget *parent, const TFileDialogOptions &options,
                            QString &fileName) = 0;
  // The password prompt: true only when confirmed with a non-empty password. fileName: the file
  // the password opens, named in the prompt (empty: none). failure: a line saying that the
  // previous attempt failed (empty on the first attempt).
  virtual bool AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                           QString &password, const QString &fileName = QString(),
                           const QString &failure = QString()) = 0;
  // The two-field dialog for a new password: true when confirmed with two equal, non-empty fields.
  virtual bool AskNewPassword(QWidget *parent, const QString &title, QString &password) = 0;
  // A question with buttons of its own captions, in order: the index of the button pressed.
  // defaultButton is pressed by Enter; Escape or closing the box gives escapeButton.
  virtual int AskChoice(QWidget *parent, TMsgKind kind, const QString &title, const QString &text,
                        const QStringList &buttons, int defaultButton, int escapeButton) = 0;
  // A list to pick one line from; true with index set when confirmed, false when cancelled.
  virtual bool ChooseItem(QWidget *parent, const QString &title, const QString &prompt,
                          const QStringList &items, int &index) = 0;
  // Opens a link the user clicked in the default browser (or the desktop's program for it).
  virtual void OpenUrl(QWidget *parent, const QUrl &url) = 0;
};
