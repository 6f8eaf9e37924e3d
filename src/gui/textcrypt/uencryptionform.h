#pragma once
// The text encryption window: a small plain-text editor that replaces its whole text by the
// password-encrypted armored message and back, and reads and writes plain text files. Each window
// is modeless, independent of the others, and frees itself when closed.

#include "gui/dialogs/udialogseam.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>

#include <memory>
#include <string>
#include <string_view>

namespace Ui {
class TEncryptionForm;
}
class QCloseEvent;

class TEncryptionForm : public QMainWindow {
  Q_OBJECT

public:
  // dialogs answers every question the window asks; it must outlive the window. owner (may be
  // null) keeps the window as a separate top-level window that ends with it.
  explicit TEncryptionForm(IDialogSeam &dialogs, QWidget *owner = nullptr);
  ~TEncryptionForm() override;

  bool Saved() const { return FSaved; }
  const QString &FileName() const { return FFileName; }
  // The editor's text exactly as held, with LF line breaks.
  QString EditorText() const;

  // Caption: the window title, " - " and the file's name when there is one, " *" when unsaved.
  void UpdateTitle();
  // Offers to save unsaved, non-empty text. Returns Yes only when the text was saved, No when
  // there is nothing to save or the user declines, and Cancel when the user cancels or a Yes
  // ends without a save (dialog cancelled, write failed), so callers never drop the text.
  TMsgAnswer AskSaveChanges();
  // Puts the file's text into the editor. A file that is not UTF-8 text is refused (the load
  // error box), as showing it would replace its bytes on the next save.
  bool LoadTextFromFile(const QString &fileName);
  // Save (to the current file when the text is saved there) or Save As; a name whose extension
  // is not ".txt" gets ".txt" appended. True when the file was written.
  bool SaveText(bool saveAs);
  // Replaces the file atomically with the editor's text as UTF-8. True when written.
  bool SaveTextToFile(const QString &fileName);

  // The icons of the actions, indexed as the main window's image list.
  void SetToolImages(const QList<QIcon> &images);

  // The main window's lock. With a password, the text is encrypted under it into memory (the
  // armored message form) and the editor emptied, undo steps included; without one (a notebook
  // that is only hidden) nothing is encrypted. Either way the window hides until Unlock, which
  // decrypts with the password the notebook was unlocked with and shows it again. Closing while
  // locked asks before locked unsaved text is dropped.
  void Lock(std::string_view password);
  void Unlock(std::string_view password);
  bool IsLocked() const { return FLocked; }

private:
  void ActionNewExecute();
  void ActionOpenExecute();
  void ActionSaveExecute();
  void ActionSaveAsExecute();
  void ActionCutExecute();
  void ActionCopyExecute();
  void ActionPasteExecute();
  void ActionEncryptExecute();
  void ActionDecryptExecute();
  void ActionExitExecute();
  void FEditorChange();
  void FormCloseHandler(QCloseEvent &event);
  void ApplyTranslations();
  void SetEditorText(const QString &text);
  void ShowError(const QString &text);

  void closeEvent(QCloseEvent *event) override;

  std::unique_ptr<Ui::TEncryptionForm> ui;
  IDialogSeam &FDialogs;
  TFileDialogOptions FOpenDialog;
  TFileDialogOptions FSaveDialog;
  bool FSaved = false;
  QString FFileName;
  bool FLocked = false;
  std::string FLockedText; // the armored text while locked; empty when it was empty or hidden only
};

// Opens another text encryption window and returns at once. owner is normally the main window,
// so any windows still open end with the program.
TEncryptionForm *ShowTextEncryption(IDialogSeam &dialogs, QWidget *owner = nullptr);

// Closes every text encryption window of owner, each asking about its unsaved text. False when
// one of them stays open (the user cancelled), so the caller can keep the program running.
bool CloseTextEncryptionWindows(QWidget *owner);

// name, with ".txt" appended unless its extension already is ".txt" in any letter case.
QString WithTxtExtension(const QString &name);
