// TMainForm: the node commands and drag and drop in the tree view. Each command changes the model,
// marks the notebook modified, rebuilds the tree and selects the entry it worked on.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "gui/i18n/umessagesqt.h"

bool TMainForm::IsInSubtree(const TEntryTreeNode *ancestor, const TEntryTreeNode *entry) const {
  if (!ancestor || !entry)
    return false;
  for (const TEntryTreeNode *p = entry->Parent(); p; p = p->Parent())
    if (p == ancestor)
      return true;
  return false;
}

bool TMainForm::AskEntryTitle(const QString &caption, const QString &prompt,
                              const QString &defaultTitle, QString &title) {
  return FSeam->AskText(this, caption, prompt, defaultTitle, title);
}

namespace {

// The title the user confirmed, taken exactly as typed; false on Cancel or an empty title.
bool AskNewTitle(TMainForm &form, const char *captionKey, const QString &defaultTitle,
                 std::string &title) {
  QString text;
  if (!form.AskEntryTitle(TranslateQ(captionKey), TranslateQ("nodetitle.label"), defaultTitle,
                          text) ||
      text.isEmpty())
    return false;
  title = text.toStdString();
  return true;
}

} // namespace

void TMainForm::ActionAddSiblingExecute() {
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.new.title", QString(), title))
    return;
  TEntryTreeNode *entry = FModel->AddNode(nullptr, title);
  SetModified();
  BuildTree();
  SelectEntry(entry, true);
}

void TMainForm::ActionNewSiblingExecute() {
  if (!FCurrentEntry) {
    FSeam->MessageBox(this, TMsgKind::Warning, QString(), TranslateQ("dialog.noselection.message"),
                      TMsgButtons::OK);
    return;
  }
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.new.title", QString(), title))
    return;
  // The top level's parent is the root, where AddNode puts a new entry as well.
  TEntryTreeNode *entry = FModel->AddNode(FCurrentEntry->Parent(), title);
  SetModified();
  BuildTree();
  SelectEntry(entry, true);
}

void TMainForm::ActionAddChildExecute() {
  if (!FCurrentEntry) {
    ActionAddSiblingExecute();
    return;
  }
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.new.title", QString(), title))
    return;
  TEntryTreeNode *entry = FModel->AddNode(FCurrentEntry, title);
  SetModified();
  BuildTree();
  SelectEntry(entry, true);
}

void TMainForm::ActionRenameExecute() {
  if (!FCurrentEntry)
    return;
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.edit.title", QString::fromStdString(FCurrentEntry->Title),
                   title))
    return;
  FModel->RenameNode(FCurrentEntry, title);
  SetModified();
  // The renamed entry is not selected again: the editor stays empty until the user picks one.
  BuildTree();
}

void TMainForm::ActionDeleteExecute() {
  if (!FCurrentEntry)
    return;
  if (FSeam->MessageBox(this, TMsgKind::Confirmation, QString(),
                        TranslateQ("dialog.deletenode.message"),
                        TMsgButtons::YesNo) != TMsgAnswer::Yes)
    return;
  TEntryTreeNode *entry = FCurrentEntry;
  // The tree still refers to the entry: let go of it before the entry is freed.
  FCurrentEntry = nullptr;
  ui->FTreeView->clear();
  ShowEntry(nullptr);
  FModel->DeleteNode(entry);
  SetModified();
  BuildTree();
  ShowEntry(nullptr);
}

void TMainForm::ActionMoveUpExecute() {
  TEntryTreeNode *entry = FCurrentEntry;
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  if (!parent)
    return;
  const int i = parent->IndexOfChild(entry);
  if (i <= 0)
    return;
  parent->InsertChild(i - 1, parent->RemoveChild(entry).release());
  SetModified();
  BuildTree();
  SelectEntry(entry, true);
}

void TMainForm::ActionMoveDownExecute() {
  TEntryTreeNode *entry = FCurrentEntry;
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  if (!parent)
    return;
  const int i = parent->IndexOfChild(entry);
  if (i < 0 || i >= parent->ChildCount() - 1)
    return;
  parent->InsertChild(i + 1, parent->RemoveChild(entry).release());
  SetModified();
  BuildTree();
  SelectEntry(entry, true);
}

bool TMainForm::TreeDragOver(QObject *source, int x, int y) {
  return source == ui->FTreeView && ui->FTreeView->itemAt(x, y) != nullptr;
}

void TMainForm::TreeDragDrop(QObject *source, int x, int y) {
  (void)source;
  QTreeWidgetItem *targetNode = ui->FTreeView->itemAt(x, y);
  if (!targetNode)
    return;
  // The drag starts from the node the mouse press selected.
  TEntryTreeNode *moved = FCurrentEntry;
  TEntryTreeNode *target = NodeToEntry(targetNode);
  if (!moved || !target || moved == target || IsInSubtree(moved, target))
    return;
  target->AddChild(moved);
  SetModified();
  BuildTree();
  SelectEntry(moved, true);
}
