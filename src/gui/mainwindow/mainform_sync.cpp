// TMainForm: a notebook file that another program (a sync client, hushleaf-cli, a second window)
// changes while it is open here. The window watches the file and checks it again right before
// every save, so those changes are never overwritten silently.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/crypto/uloaderror.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookdocument.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/ufilewatch.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/platform/ucorebridge.h"

#include <QApplication>
#include <QStatusBar>

#include <exception>

namespace {

// An entry's place by titles: each step the title and which of the siblings with that title it
// is, so equal titles are told apart.
using TEntryPath = std::vector<std::pair<std::string, int>>;

TEntryPath TitlePathOf(const TEntryTreeNode *entry) {
  TEntryPath path;
  for (; entry && entry->Parent(); entry = entry->Parent()) {
    const TEntryTreeNode *parent = entry->Parent();
    int same = 0;
    for (int i = 0; i < parent->ChildCount() && parent->GetChild(i) != entry; ++i)
      if (parent->GetChild(i)->Title == entry->Title)
        ++same;
    path.insert(path.begin(), {entry->Title, same});
  }
  return path;
}

// The entry at path below root, or the deepest of its ancestors that still exists (nullptr when
// not even the first step does).
TEntryTreeNode *FindByPath(TEntryTreeNode *root, const TEntryPath &path) {
  TEntryTreeNode *found = nullptr;
  TEntryTreeNode *at = root;
  for (const auto &[title, same] : path) {
    TEntryTreeNode *next = nullptr;
    int seen = 0;
    for (int i = 0; i < at->ChildCount() && !next; ++i)
      if (at->GetChild(i)->Title == title && seen++ == same)
        next = at->GetChild(i);
    if (!next)
      break;
    found = at = next;
  }
  return found;
}

} // namespace

void TMainForm::CheckFileOnDisk() {
  // While locked the notebook is not on screen (and may be encrypted): the check waits for the
  // unlock. Never in the middle of a question the user is answering, nor while a notebook is being
  // read; look again afterwards.
  if (IsLocked())
    return;
  if (FLoading || QApplication::activeModalWidget()) {
    FFileWatch->CheckLater();
    return;
  }
  switch (FNotebook->Document().CheckFile()) {
  case TDiskState::NotKnown:
  case TDiskState::Unchanged:
  case TDiskState::Unreadable:
    break;
  case TDiskState::Changed:
    // With unsaved changes, the question comes when the user saves; no box while they type.
    if (!FNotebook->Document().Modified())
      ReloadFromDisk();
    else if (FFileWatch->NoteChanged())
      statusBar()->showMessage(TranslateQ("status.file.changed"));
    break;
  case TDiskState::Missing:
    if (FFileWatch->NoteMissing())
      statusBar()->showMessage(TranslateQ("status.file.missing"));
    break;
  }
}

bool TMainForm::ReloadFromDisk() {
  const TEntryPath selected = TitlePathOf(FCurrentEntry);
  const QString fileName = FileName();
  std::unique_ptr<TDataModel> old;
  bool newPassword = false;
  try {
    try {
      old = FNotebook->Adopt(LoadNotebook(FNotebook->Document().FileName(),
                                          TSecret(FNotebook->Document().Password().View())));
    } catch (const ELoadError &e) {
      if (e.Kind() != TLoadErrorKind::WrongPassword)
        throw;
      // The password was changed elsewhere: the one that opens the file is the notebook's now.
      if (!WithPassword(fileName, [&](TSecret password) {
            old = FNotebook->Adopt(
                LoadNotebook(FNotebook->Document().FileName(), std::move(password)));
          }))
        return false;
      newPassword = true;
    }
  } catch (const std::exception &e) {
    statusBar()->showMessage(TranslateFmtQ("status.file.reloadfailed", ErrorText(e)));
    return false;
  }
  ShowModelFromDisk(std::move(old), selected);
  statusBar()->showMessage(
      TranslateQ(newPassword ? "status.file.reloaded.password" : "status.file.reloaded"));
  return true;
}

bool TMainForm::ReadyToSave() {
  // What was typed counts: it decides between reloading and asking, and a merge takes it along.
  FNotebook->Document().FlushEdits();
  switch (FNotebook->Document().CheckFile()) {
  case TDiskState::NotKnown:
  case TDiskState::Unchanged:
  case TDiskState::Unreadable: // the save itself says what is wrong
    return true;
  case TDiskState::Missing:
    FFileWatch->NoteMissing();
    return true;
  case TDiskState::Changed:
    break;
  }
  if (!FNotebook->Document().Modified()) {
    // Nothing of ours to write: their version is the newer one.
    ReloadFromDisk();
    return false;
  }
  // Merge is the default; no answer writes over the other program's version. A locked notebook
  // (closing while locked) has no password to merge with: Save As or Cancel.
  const QString name = FileName().mid(FileName().lastIndexOf(u'/') + 1);
  QStringList buttons = {TranslateQ("dialog.changed.merge"), TranslateQ("dialog.changed.saveas"),
                         TranslateQ("button.cancel")};
  const bool canMerge = !FNotebook->Document().Locked();
  if (!canMerge)
    buttons.removeFirst();
  const int answer = FSeam->AskChoice(this, TMsgKind::Warning, TranslateQ("dialog.changed.title"),
                                      TranslateFmtQ("dialog.changed.message", name), buttons, 0,
                                      static_cast<int>(buttons.size()) - 1);
  const int merge = canMerge ? 0 : -1;
  if (answer == merge)
    MergeFromDisk();
  else if (answer == merge + 1)
    ActionSaveAsExecute();
  return false;
}

bool TMainForm::MergeFromDisk() {
  const TEntryPath selected = TitlePathOf(FCurrentEntry);
  const std::string theirsTitle = Translate("merge.conflict.theirs");
  TNotebookDocument::TFileMerge merged;
  try {
    try {
      merged = FNotebook->MergeFileChanges(theirsTitle);
    } catch (const ELoadError &e) {
      if (e.Kind() != TLoadErrorKind::WrongPassword)
        throw;
      // The other program saved it under another password.
      if (!WithPassword(FileName(), [&](TSecret password) {
            merged = FNotebook->MergeFileChanges(theirsTitle, password);
          }))
        return false;
    }
  } catch (const std::exception &e) {
    FSeam->MessageBox(this, TMsgKind::Error, QString(),
                      TranslateFmtQ("dialog.error.load", ErrorText(e)), TMsgButtons::OK);
    return false;
  }
  ShowModelFromDisk(std::move(merged.Replaced), selected);
  // The merged notebook is unsaved: its recovery copy follows.
  FNotebook->Edit();
  // A password taken from the file is the one every later save and recovery copy uses.
  statusBar()->showMessage(
      TranslatePluralQ(merged.PasswordTaken ? "status.file.merged.password" : "status.file.merged",
                       static_cast<long long>(merged.Conflicts)));
  return true;
}

void TMainForm::ShowModelFromDisk(std::unique_ptr<TDataModel> old, const TEntryPath &selected) {
  ShowReplacedModel(std::move(old));
  if (TEntryTreeNode *entry = FindByPath(Model()->Root(), selected))
    SelectEntry(entry, false);
  else
    SelectFirstEntry(false);
}
