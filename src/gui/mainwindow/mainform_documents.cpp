// TMainForm: New, Open, Save, Save As, Set Password; the save question and the close check with
// the one automatic save.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "core/settings/usettings.h"
#include "gui/editor/usynedit.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/platform/uwipetext.h"
#include "gui/textcrypt/uencryptiondialog.h"

#include <QCloseEvent>
#include <QSessionManager>

#include <exception>

namespace {

QString ErrorText(const std::exception &e) {
  return QString::fromLocal8Bit(e.what());
}

} // namespace

TFileDialogOptions TMainForm::NotebookFileOptions() const {
  TFileDialogOptions options;
  options.DefaultExtension = QStringLiteral("hushleaf");
  options.Filter = QStringLiteral("Hushleaf Files (*.hushleaf);;All Files (*)");
  return options;
}

// The old model is freed only after the tree no longer shows its entries.
void TMainForm::ReplaceModel(std::unique_ptr<TDataModel> model) {
  std::unique_ptr<TDataModel> old = std::move(FModel);
  FModel = std::move(model);
  FCurrentEntry = nullptr;
  BuildTree();
}

void TMainForm::ActionNewExecute() {
  if (ConfirmSave() == TMsgAnswer::Cancel)
    return;
  ReplaceModel(std::make_unique<TDataModel>());
  FFileName.clear();
  FModified = false;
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

void TMainForm::OpenFile(const QString &fileName) {
  QString password;
  TWipeTextOnExit wipePassword(password);
  if (!FSeam->AskPassword(this, TranslateQ("password.decrypt.title"),
                          TranslateQ("password.decrypt.label"), password) ||
      password.isEmpty())
    return;
  auto model = std::make_unique<TDataModel>();
  model->Password = password.toStdString();
  try {
    model->LoadFromFile(fileName.toStdString());
  } catch (const std::exception &e) {
    // The open notebook stays exactly as it was.
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
    return;
  }
  ReplaceModel(std::move(model));
  FFileName = fileName;
  FModified = false;
  try {
    AddRecentFile(fileName.toStdString());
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
}

void TMainForm::ActionSaveExecute() {
  if (FFileName.isEmpty()) {
    ActionSaveAsExecute();
    return;
  }
  if (FModel->Password.empty()) {
    QString password;
    TWipeTextOnExit wipePassword(password);
    if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
      return;
    FModel->Password = password.toStdString();
  }
  SaveDocumentTo(FFileName);
}

void TMainForm::ActionSaveAsExecute() {
  QString fileName;
  if (!FSeam->SaveFileName(this, NotebookFileOptions(), fileName))
    return;
  QString password;
  TWipeTextOnExit wipePassword(password);
  if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
    return;
  FModel->Password = password.toStdString();
  SaveDocumentTo(fileName);
}

void TMainForm::ActionSetPasswordExecute() {
  QString password;
  TWipeTextOnExit wipePassword(password);
  if (!FSeam->AskNewPassword(this, TranslateQ("password.encrypt.title"), password))
    return;
  FModel->Password = password.toStdString();
  SetModified();
  if (FFileName.isEmpty()) {
    QString fileName;
    if (!FSeam->SaveFileName(this, NotebookFileOptions(), fileName))
      return;
    FFileName = fileName;
  }
  if (SaveDocumentTo(FFileName))
    FSeam->MessageBox(this, TMsgKind::Information, TranslateQ("dialog.success.title"),
                      TranslateQ("dialog.success.password"), TMsgButtons::OK);
}

bool TMainForm::SaveDocumentTo(const QString &fileName) {
  try {
    FModel->SaveToFile(fileName.toStdString());
    FFileName = fileName;
    FModified = false;
    ui->FEditor->MarkSaved();
    try {
      AddRecentFile(fileName.toStdString());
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
  if (!FModified)
    return TMsgAnswer::No;
  const TMsgAnswer answer =
      FSeam->MessageBox(this, TMsgKind::Confirmation, TranslateQ("dialog.save.title"),
                        TranslateQ("dialog.save.message"), TMsgButtons::YesNoCancel);
  if (answer == TMsgAnswer::Yes) {
    ActionSaveExecute();
    if (FModified)
      return TMsgAnswer::Cancel;
  }
  return answer;
}

bool TMainForm::FormCloseQuery() {
  return CloseCheck(nullptr);
}

// manager: the desktop session asking before it ends, or null for an ordinary close.
bool TMainForm::CloseCheck(QSessionManager *manager) {
  if (!FModified)
    return true;
  // Asks the session for leave to show a box; without it the check cannot ask.
  auto mayAsk = [manager] { return !manager || manager->allowsInteraction(); };
  if (!FFileName.isEmpty() && !FModel->Password.empty()) {
    try {
      FModel->SaveToFile(FFileName.toStdString());
      FModified = false;
      return true;
    } catch (const std::exception &e) {
      if (!mayAsk())
        return true;
      FSeam->MessageBox(this, TMsgKind::Error, TranslateQ("dialog.error.title"),
                        TranslateFmtQ("dialog.error.autosave", ErrorText(e)), TMsgButtons::OK);
      return FSeam->MessageBox(this, TMsgKind::Warning, TranslateQ("dialog.confirmexit.title"),
                               TranslateQ("dialog.confirmexit.message"),
                               TMsgButtons::YesNo) == TMsgAnswer::Yes;
    }
  }
  if (!mayAsk())
    return true;
  return ConfirmSave() != TMsgAnswer::Cancel;
}

void TMainForm::closeEvent(QCloseEvent *event) {
  // The text encryption windows end with this one: each first asks about its unsaved text.
  if (FormCloseQuery() && CloseTextEncryptionWindows(this))
    event->accept();
  else
    event->ignore();
}

void TMainForm::CommitDataRequest(QSessionManager &manager) {
  const bool canEnd = CloseCheck(&manager);
  manager.release();
  if (!canEnd)
    manager.cancel();
}
