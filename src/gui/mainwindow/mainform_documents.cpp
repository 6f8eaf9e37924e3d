// TMainForm: New, Open, Save, Save As, Set Password; the save question and the close check with
// the one automatic save. The document (TNotebookDocument) holds the notebook and decides; these
// handlers ask the user and show the outcome.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/crypto/uloaderror.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/security/uwipe.h"
#include "core/settings/usettings.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uafterfirstpaint.h"
#include "gui/mainwindow/ufilewatch.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/urecentfilesmenu.h"
#include "gui/mainwindow/urecoveryscheduler.h"
#include "gui/mainwindow/uwindowplacement.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/uwipetext.h"
#include "gui/textcrypt/uencryptionform.h"

#include <QApplication>

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QStatusBar>

#include <cstring>
#include <exception>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

// The file dialogs start in the folder of the open notebook (notebook: its file, empty when
// untitled).
TFileDialogOptions NotebookFileOptions(const QString &notebook) {
  TFileDialogOptions options;
  options.DefaultExtension = QStringLiteral("hushleaf");
  options.Filter = TranslateQ("filter.notebook") + QStringLiteral(";;") + TranslateQ("filter.all");
  if (!notebook.isEmpty())
    options.Directory = QFileInfo(notebook).absolutePath();
  return options;
}

// A save renames a new file over the old one: a file with more than one name (hard links) is
// split, the other names keeping the old version and its password. True when the user wants that
// (or there is only one name); asked before the save takes the file's lock.
bool MayBreakHardLinks(IDialogSeam &seam, QWidget *parent, const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 2)
    return true;
  const QString name =
      QString::fromStdString(path).mid(QString::fromStdString(path).lastIndexOf(u'/') + 1);
  const QStringList buttons = {TranslateQ("dialog.hardlinks.save"), TranslateQ("button.cancel")};
  return seam.AskChoice(
             parent, TMsgKind::Warning, TranslateQ("dialog.hardlinks.title"),
             QString::fromStdString(TranslateFmt(
                 "dialog.hardlinks.message", {name.toStdString(), std::to_string(info.st_nlink)})),
             buttons, 0, 1) == 0;
}

} // namespace

std::unique_ptr<TDataModel> TMainForm::LoadNotebookCopy(const std::string &path,
                                                        const char *failureKey, const TSecret *key,
                                                        const QString &prompt) {
  std::unique_ptr<TDataModel> copy;
  try {
    try {
      if (key) {
        copy = LoadNotebook(path, TSecret(key->View())).Model;
        return copy;
      }
      copy = LoadNotebook(path, TSecret(FNotebook->Document().Password().View())).Model;
    } catch (const ELoadError &e) {
      if (e.Kind() != TLoadErrorKind::WrongPassword || key ||
          FNotebook->Document().Password().Empty())
        throw;
      WithPassword(
          QString(),
          [&](TSecret password) { copy = LoadNotebook(path, std::move(password)).Model; }, prompt);
    }
  } catch (const std::exception &e) {
    // The copy is what failed, not the notebook: the message names the copy.
    const QString name = FileName().mid(FileName().lastIndexOf(u'/') + 1);
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      QString::fromStdString(TranslateFmt(
                          failureKey, {name.toStdString(), path, ErrorText(e).toStdString()})),
                      TMsgButtons::OK);
    return nullptr;
  }
  return copy;
}

void TMainForm::ShowNotebookCopy(std::unique_ptr<TDataModel> copy) {
  ShowReplacedModel(FNotebook->ReplaceModel(std::move(copy)));
  SelectFirstEntry(true);
}

void TMainForm::ActionNewExecute() {
  if (ConfirmSave() == TMsgAnswer::Cancel)
    return;
  // The unsaved changes were given up on purpose (the notebook announces it).
  ShowReplacedModel(FNotebook->New());
  statusBar()->clearMessage();
  SelectFirstEntry(true);
}

void TMainForm::ActionOpenExecute() {
  if (ConfirmSave() == TMsgAnswer::Cancel)
    return;
  QString fileName;
  if (!FSeam->OpenFileName(this, NotebookFileOptions(FileName()), fileName))
    return;
  OpenFile(fileName);
}

bool TMainForm::WithPassword(const QString &fileName, const std::function<void(TSecret)> &attempt,
                             const QString &prompt) {
  QString failure;
  for (;;) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskPassword(this, TranslateQ("password.decrypt.title"),
                            prompt.isEmpty() ? TranslateQ("password.decrypt.label") : prompt,
                            password, fileName, failure) ||
        password.isEmpty())
      return false;
    try {
      attempt(SecretFromText(password));
      return true;
    } catch (const ELoadError &e) {
      if (e.Kind() != TLoadErrorKind::WrongPassword)
        throw;
      failure = TranslateQ("password.decrypt.wrong");
    }
  }
}

void TMainForm::OpenFile(const QString &name, bool afterFirstPaint) {
  // The full path: a name relative to the folder the program started in (a command line) names
  // the same file for the recent files, the file watch and the file dialogs' folder.
  const QString fileName = QFileInfo(name).absoluteFilePath();
  std::unique_ptr<TDataModel> old;
  try {
    if (!WithPassword(fileName, [&](TSecret password) {
          old = FNotebook->Adopt(LoadNotebook(LocalPath(fileName), std::move(password)));
        }))
      return;
  } catch (const ENotebookTooDeep &) {
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslatePluralQ("dialog.error.toodeep", KMaxEntryDepth), TMsgButtons::OK);
    return;
  } catch (const std::exception &e) {
    // A damaged or unreadable file gets this box once; the open notebook stays exactly as it
    // was.
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
    return;
  }
  ShowReplacedModel(std::move(old));
  // What the status bar said was about the notebook before.
  statusBar()->clearMessage();
  SelectFirstEntry(true);
  auto finish = [this, opened = FNotebook->Document().FileName()] {
    try {
      FRecentMenu->Add(opened);
    } catch (const std::exception &e) {
      // The notebook is open; only the recent-files list could not be kept. Not said again when
      // the user already knows that settings cannot be stored.
      if (!FSettingsUnavailable)
        FSeam->MessageBox(this, TMsgKind::Error, QString(),
                          TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
    }
    // Only for the notebook still open.
    if (FNotebook->Document().FileName() == opened)
      OfferRecoveryCopy();
  };
  if (afterFirstPaint)
    TAfterFirstPaint::Run(this, ui->FTreeView->viewport(), std::move(finish));
  else
    finish();
}

namespace {

// The reader's stack holds pieces of the decrypted text its parser worked on, and a finished
// thread's stack is kept for the next thread: overwritten before the thread ends.
[[gnu::noinline]] void WipeUsedStack() {
  unsigned char scratch[512 * 1024];
  SecureWipe(scratch, sizeof scratch);
  asm volatile("" : : "r"(scratch) : "memory");
}

} // namespace

TLoadedNotebook TMainForm::LoadNotebook(const std::string &fileName, TSecret password) {
  // Reading, decrypting and parsing a large notebook takes longer than a user-interface thread
  // may stand still; it runs on a thread of its own that touches nothing of this window, while
  // this one keeps painting. Input waits (the window is busy) and closing is put off.
  const QScopedValueRollback loading(FLoading, true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::optional<TLoadedNotebook> loaded;
  std::exception_ptr error;
  QEventLoop waiting;
  std::thread reader([&] {
    try {
      loaded.emplace(TNotebookDocument::Load(fileName, std::move(password)));
    } catch (...) {
      error = std::current_exception();
    }
    WipeUsedStack();
    QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
  });
  waiting.exec(QEventLoop::ExcludeUserInputEvents);
  reader.join();
  QApplication::restoreOverrideCursor();
  if (error)
    std::rethrow_exception(error);
  return std::move(*loaded);
}

void TMainForm::ActionSaveExecute() {
  if (FNotebook->Document().FileName().empty()) {
    ActionSaveAsExecute();
    return;
  }
  // A locked notebook is written as it is held: encrypted under its password.
  if (!FNotebook->Document().Locked() && FNotebook->Document().Password().Empty()) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
      return;
    FNotebook->Document().SetPassword(SecretFromText(password));
  }
  SaveDocumentTo(FileName());
}

void TMainForm::ActionSaveAsExecute() {
  // Proposes the notebook's own name, in its folder.
  QString fileName = FileName();
  if (!FSeam->SaveFileName(this, NotebookFileOptions(fileName), fileName))
    return;
  // Locked (the close check's save question), it is written encrypted as it is held.
  if (!FNotebook->Document().Locked()) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
      return;
    // The new password stays, also when the write fails.
    FNotebook->Document().SetPassword(SecretFromText(password));
  }
  SaveDocumentTo(fileName);
}

void TMainForm::ActionSetPasswordExecute() {
  QString password;
  TWipeTextOnExit wipePassword(password);
  if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
    return;
  FNotebook->Document().SetPassword(SecretFromText(password));
  SetModified();
  if (FNotebook->Document().FileName().empty()) {
    QString fileName;
    if (!FSeam->SaveFileName(this, NotebookFileOptions(QString()), fileName))
      return;
    // Named at once: a failed write leaves a notebook that the next Save writes there.
    FNotebook->SetFileName(LocalPath(fileName));
  }
  if (SaveDocumentTo(FileName()))
    FSeam->MessageBox(this, TMsgKind::Information, TranslateQ("dialog.success.title"),
                      TranslateQ("dialog.success.password"), TMsgButtons::OK);
}

bool TMainForm::SaveDocumentTo(const QString &fileName) {
  const std::string previous = FNotebook->Document().FileName();
  // Writing over the notebook's own file: first make sure no one else changed it meanwhile.
  if (LocalPath(fileName) == previous && !ReadyToSave())
    return false;
  if (!MayBreakHardLinks(*FSeam, this, LocalPath(fileName)))
    return false;
  try {
    // A save brings back a file that went missing: the watch forgets that once it is written.
    const bool wasMissing = FFileWatch->WasMissing();
    try {
      FNotebook->SaveAs(LocalPath(fileName));
    } catch (const EBackupError &e) {
      FSeam->MessageBox(this, TMsgKind::Error, QString(),
                        TranslateFmtQ("dialog.error.backup", ErrorText(e)), TMsgButtons::OK);
      return false;
    } catch (const EFileChangedElsewhere &) {
      // Another program wrote the file after the check above: the save found it under the lock
      // and wrote nothing. The same question as before any save that finds the file changed.
      ReadyToSave();
      return false;
    }
    if (wasMissing && FNotebook->Document().FileName() == previous)
      statusBar()->showMessage(TranslateQ("status.file.recreated"));
    ui->FEditor->MarkSaved();
    try {
      FRecentMenu->Add(FNotebook->Document().FileName());
    } catch (const std::exception &) {
      // The notebook is written. When the user already knows that settings cannot be stored,
      // a recent-files list that cannot be kept is no failure of this save.
      if (!FSettingsUnavailable)
        throw;
    }
    return true;
  } catch (const std::exception &e) {
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.save", ErrorText(e)), TMsgButtons::OK);
    return false;
  }
}

// Yes runs Save. When that save does not take place (a dialog cancelled, the write failed), the
// answer is Cancel: every caller then keeps the notebook instead of discarding unsaved changes.
TMsgAnswer TMainForm::ConfirmSave() {
  if (!FNotebook->Document().Modified())
    return TMsgAnswer::No;
  const TMsgAnswer answer =
      FSeam->MessageBox(this, TMsgKind::Confirmation, TranslateQ("dialog.save.title"),
                        TranslateQ("dialog.save.message"), TMsgButtons::YesNoCancel);
  if (answer == TMsgAnswer::Yes) {
    ActionSaveExecute();
    if (FNotebook->Document().Modified())
      return TMsgAnswer::Cancel;
  }
  return answer;
}

bool TMainForm::CloseCheck(QSessionManager *manager) {
  // Asks the session for leave to show a box; without it the check cannot ask.
  auto mayAsk = [manager] { return !manager || manager->allowsInteraction(); };
  switch (FNotebook->Document().CloseDecision()) {
  case TCloseDecision::Close:
    return true;
  case TCloseDecision::SaveAutomatically:
    // Changed elsewhere: never written over. Without leave to ask, the recovery copy keeps our
    // changes for the next start (a locked notebook's was written when it locked); otherwise the
    // user decides and the window stays.
    FNotebook->Document().FlushEdits();
    if (FNotebook->Document().CheckFile() == TDiskState::Changed) {
      if (!mayAsk()) {
        FRecovery->WriteNow();
        return true;
      }
      ReadyToSave();
      // Closes only when Save As wrote the changes elsewhere.
      return !FNotebook->Document().Modified();
    }
    try {
      // The title and the recent-files list stay as they are: the window is closing. A backup
      // that cannot be written stops this save like any other failure.
      // The closing may still be called off (a text window keeps its text): the history's saved
      // state follows the save, as after any other.
      FNotebook->Save();
      return true;
    } catch (const std::exception &e) {
      if (!mayAsk()) {
        // The session ends: the recovery copy keeps the changes for the next start.
        FRecovery->WriteNow();
        return true;
      }
      FSeam->MessageBox(this, TMsgKind::Error, TranslateQ("dialog.error.title"),
                        TranslateFmtQ("dialog.error.autosave", ErrorText(e)), TMsgButtons::OK);
      // Yes throws the changes away: Enter and Escape keep them.
      if (FSeam->MessageBox(this, TMsgKind::Warning, TranslateQ("dialog.confirmexit.title"),
                            TranslateQ("dialog.confirmexit.message"), TMsgButtons::YesNo,
                            TMsgDefault::No) != TMsgAnswer::Yes)
        return false;
      // Quitting without saving, on purpose.
      FNotebook->Discard();
      return true;
    }
  case TCloseDecision::AskToSave:
    if (!mayAsk())
      return true;
    if (ConfirmSave() == TMsgAnswer::Cancel)
      return false;
    FNotebook->Discard();
    return true;
  }
  return true;
}

void TMainForm::closeEvent(QCloseEvent *event) {
  // While a notebook is being read, the window waits for it before anything else.
  if (FLoading) {
    event->ignore();
    return;
  }
  // The text encryption windows end with this one: each first asks about its unsaved text.
  if (CloseCheck(nullptr) && CloseTextEncryptionWindows(this)) {
    FPlacement->Save();
    event->accept();
  } else {
    event->ignore();
  }
}
