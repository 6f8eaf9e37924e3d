// TMainForm: New, Open, Save, Save As, Set Password; the save question and the close check with
// the one automatic save. The document (TNotebookDocument) holds the notebook and decides; these
// handlers ask the user and show the outcome.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/crypto/uloaderror.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/editor/usynedit.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/uwipetext.h"
#include "gui/textcrypt/uencryptiondialog.h"

#include <QApplication>

#include <QCloseEvent>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QUndoStack>

#include <cstring>
#include <exception>
#include <optional>
#include <thread>

TFileDialogOptions TMainForm::NotebookFileOptions() const {
  TFileDialogOptions options;
  options.DefaultExtension = QStringLiteral("hushleaf");
  options.Filter = TranslateQ("filter.notebook") + QStringLiteral(";;") + TranslateQ("filter.all");
  return options;
}

void TMainForm::ShowReplacedModel(std::unique_ptr<TDataModel> old) {
  FCurrentEntry = nullptr;
  // Also forgets the history of node commands, whose steps hold entries of the old model.
  BuildTree();
  // Only now that no node of the tree refers to its entries.
  old.reset();
}

std::unique_ptr<TDataModel> TMainForm::LoadNotebookCopy(const std::string &path) {
  std::unique_ptr<TDataModel> copy;
  try {
    try {
      copy = LoadNotebook(path, TSecret(FDocument->Password().View())).Model;
    } catch (const ELoadError &e) {
      if (e.Kind() != TLoadErrorKind::WrongPassword || FDocument->Password().Empty())
        throw;
      WithPassword(FileNameFromLocal(path),
                   [&](TSecret password) { copy = LoadNotebook(path, std::move(password)).Model; });
    }
  } catch (const std::exception &e) {
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
    return nullptr;
  }
  return copy;
}

void TMainForm::ShowNotebookCopy(std::unique_ptr<TDataModel> copy) {
  ShowReplacedModel(FDocument->ReplaceModel(std::move(copy)));
  SelectFirstEntry(true);
  UpdateTitle();
}

void TMainForm::ActionNewExecute() {
  if (ConfirmSave() == TMsgAnswer::Cancel)
    return;
  // The unsaved changes were given up on purpose: their recovery copy goes too.
  DropRecoveryCopy(FDocument->FileName());
  ShowReplacedModel(FDocument->New());
  WatchFile();
  SelectFirstEntry(true);
  UpdateTitle();
}

void TMainForm::ActionOpenExecute() {
  if (ConfirmSave() == TMsgAnswer::Cancel)
    return;
  QString fileName;
  if (!FSeam->OpenFileName(this, NotebookFileOptions(), fileName))
    return;
  OpenFile(fileName);
}

bool TMainForm::WithPassword(const QString &fileName, const std::function<void(TSecret)> &attempt) {
  QString failure;
  for (;;) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskPassword(this, TranslateQ("password.decrypt.title"),
                            TranslateQ("password.decrypt.label"), password, fileName, failure) ||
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

void TMainForm::OpenFile(const QString &fileName) {
  const std::string previous = FDocument->FileName();
  const bool previousModified = FDocument->Modified();
  std::unique_ptr<TDataModel> old;
  try {
    if (!WithPassword(fileName, [&](TSecret password) {
          old = FDocument->Adopt(LoadNotebook(LocalPath(fileName), std::move(password)));
        }))
      return;
  } catch (const ENotebookTooDeep &) {
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.toodeep", QString::number(KMaxEntryDepth)),
                      TMsgButtons::OK);
    return;
  } catch (const std::exception &e) {
    // A damaged or unreadable file gets this box once; the open notebook stays exactly as it
    // was.
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
    return;
  }
  ShowReplacedModel(std::move(old));
  // The notebook replaced: its unsaved changes were given up when the save question said No.
  if (previousModified)
    DropRecoveryCopy(previous);
  WatchFile();
  try {
    AddRecentFile(FDocument->FileName());
    BuildRecentMenu();
  } catch (const std::exception &e) {
    // The notebook is open; only the recent-files list could not be kept. Not said again when
    // the user already knows that settings cannot be stored.
    if (!FSettingsUnavailable)
      FSeam->MessageBox(this, TMsgKind::Error, QString(),
                        TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
  }
  SelectFirstEntry(true);
  UpdateTitle();
  OfferRecoveryCopy();
}

namespace {

// The reader's stack holds pieces of the decrypted text its parser worked on, and a finished
// thread's stack is kept for the next thread: overwritten before the thread ends.
[[gnu::noinline]] void WipeUsedStack() {
  unsigned char scratch[512 * 1024];
  explicit_bzero(scratch, sizeof scratch);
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
  if (FDocument->FileName().empty()) {
    ActionSaveAsExecute();
    return;
  }
  // A locked notebook is written as it is held: encrypted under its password.
  if (!FDocument->Locked() && FDocument->Password().Empty()) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
      return;
    FDocument->SetPassword(SecretFromText(password));
  }
  SaveDocumentTo(FileName());
}

void TMainForm::ActionSaveAsExecute() {
  QString fileName;
  if (!FSeam->SaveFileName(this, NotebookFileOptions(), fileName))
    return;
  // Locked (the close check's save question), it is written encrypted as it is held.
  if (!FDocument->Locked()) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
      return;
    // The new password stays, also when the write fails.
    FDocument->SetPassword(SecretFromText(password));
  }
  SaveDocumentTo(fileName);
}

void TMainForm::ActionSetPasswordExecute() {
  QString password;
  TWipeTextOnExit wipePassword(password);
  if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
    return;
  FDocument->SetPassword(SecretFromText(password));
  SetModified();
  if (FDocument->FileName().empty()) {
    QString fileName;
    if (!FSeam->SaveFileName(this, NotebookFileOptions(), fileName))
      return;
    // Named at once: a failed write leaves a notebook that the next Save writes there.
    FDocument->SetFileName(LocalPath(fileName));
  }
  if (SaveDocumentTo(FileName()))
    FSeam->MessageBox(this, TMsgKind::Information, TranslateQ("dialog.success.title"),
                      TranslateQ("dialog.success.password"), TMsgButtons::OK);
}

bool TMainForm::SaveDocumentTo(const QString &fileName) {
  const std::string previous = FDocument->FileName();
  // Writing over the notebook's own file: first make sure no one else changed it meanwhile.
  if (LocalPath(fileName) == previous && !ReadyToSave())
    return false;
  try {
    try {
      FDocument->SaveAs(LocalPath(fileName));
    } catch (const EBackupError &e) {
      FSeam->MessageBox(this, TMsgKind::Error, QString(),
                        TranslateFmtQ("dialog.error.backup", ErrorText(e)), TMsgButtons::OK);
      return false;
    }
    DropRecoveryCopy(previous);
    DropRecoveryCopy(FDocument->FileName());
    const bool recreated = FFileWasMissing && FDocument->FileName() == previous;
    WatchFile();
    if (recreated)
      ShowStatus(TranslateQ("status.file.recreated"));
    ui->FEditor->MarkSaved();
    // Undoing back to here clears the modified mark again.
    FUndoStack->setClean();
    try {
      AddRecentFile(FDocument->FileName());
      BuildRecentMenu();
    } catch (const std::exception &) {
      // The notebook is written. When the user already knows that settings cannot be stored,
      // a recent-files list that cannot be kept is no failure of this save.
      if (!FSettingsUnavailable)
        throw;
    }
    UpdateTitle();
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
  if (!FDocument->Modified())
    return TMsgAnswer::No;
  const TMsgAnswer answer =
      FSeam->MessageBox(this, TMsgKind::Confirmation, TranslateQ("dialog.save.title"),
                        TranslateQ("dialog.save.message"), TMsgButtons::YesNoCancel);
  if (answer == TMsgAnswer::Yes) {
    ActionSaveExecute();
    if (FDocument->Modified())
      return TMsgAnswer::Cancel;
  }
  return answer;
}

bool TMainForm::CloseCheck(QSessionManager *manager) {
  // Asks the session for leave to show a box; without it the check cannot ask.
  auto mayAsk = [manager] { return !manager || manager->allowsInteraction(); };
  switch (FDocument->CloseDecision()) {
  case TCloseDecision::Close:
    return true;
  case TCloseDecision::SaveAutomatically:
    // Changed elsewhere: never written over. Without leave to ask, the recovery copy keeps our
    // changes for the next start (a locked notebook's was written when it locked); otherwise the
    // user decides and the window stays.
    FDocument->FlushEdits();
    if (FDocument->CheckFile() == TDiskState::Changed) {
      if (!mayAsk()) {
        WriteRecoveryCopyNow();
        FRecovery->Wait();
        return true;
      }
      ReadyToSave();
      // Closes only when Save As wrote the changes elsewhere.
      return !FDocument->Modified();
    }
    try {
      // The title and the recent-files list stay as they are: the window is closing. A backup
      // that cannot be written stops this save like any other failure.
      FDocument->Save();
      DropRecoveryCopy(FDocument->FileName());
      // The closing may still be called off (a text window keeps its text): undoing back to here
      // must then clear the mark.
      FUndoStack->setClean();
      return true;
    } catch (const std::exception &e) {
      if (!mayAsk()) {
        // The session ends: the recovery copy keeps the changes for the next start.
        WriteRecoveryCopyNow();
        FRecovery->Wait();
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
      DropRecoveryCopy(FDocument->FileName());
      return true;
    }
  case TCloseDecision::AskToSave:
    if (!mayAsk())
      return true;
    if (ConfirmSave() == TMsgAnswer::Cancel)
      return false;
    DropRecoveryCopy(FDocument->FileName());
    return true;
  }
  return true;
}

bool TMainForm::FormCloseQuery() {
  return CloseCheck(nullptr);
}

void TMainForm::closeEvent(QCloseEvent *event) {
  // While a notebook is being read, the window waits for it before anything else.
  if (FLoading) {
    event->ignore();
    return;
  }
  // The text encryption windows end with this one: each first asks about its unsaved text.
  if (FormCloseQuery() && CloseTextEncryptionWindows(this)) {
    SaveWindowPlacement();
    event->accept();
  } else {
    event->ignore();
  }
}

void TMainForm::CommitDataRequest(QSessionManager &manager) {
  const bool canEnd = CloseCheck(&manager);
  manager.release();
  if (!canEnd)
    manager.cancel();
}
