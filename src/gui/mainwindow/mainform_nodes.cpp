// TMainForm: the node commands and drag and drop in the tree view. Each command changes the model
// through its operations, marks the notebook modified, rebuilds the tree and selects the entry it
// worked on.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "gui/i18n/umessagesqt.h"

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

void TMainForm::TreeChanged(TEntryTreeNode *entry) {
  SetModified();
  BuildTree();
  SelectEntry(entry, true);
}

void TMainForm::ActionAddSiblingExecute() {
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.new.title", QString(), title))
    return;
  TreeChanged(Model()->AddNode(nullptr, title));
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
  TreeChanged(Model()->AddNode(FCurrentEntry->Parent(), title));
}

void TMainForm::ActionAddChildExecute() {
  if (!FCurrentEntry) {
    ActionAddSiblingExecute();
    return;
  }
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.new.title", QString(), title))
    return;
  TreeChanged(Model()->AddNode(FCurrentEntry, title));
}

void TMainForm::ActionRenameExecute() {
  if (!FCurrentEntry)
    return;
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.edit.title", QString::fromStdString(FCurrentEntry->Title),
                   title))
    return;
  Model()->RenameNode(FCurrentEntry, title);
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
  Model()->DeleteNode(entry);
  SetModified();
  BuildTree();
  ShowEntry(nullptr);
}

// Move Up and Move Down stay among the siblings; the model refuses a move past either end.
void TMainForm::ActionMoveUpExecute() {
  TEntryTreeNode *entry = FCurrentEntry;
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  if (parent && Model()->MoveNode(entry, parent, parent->IndexOfChild(entry) - 1))
    TreeChanged(entry);
}

void TMainForm::ActionMoveDownExecute() {
  TEntryTreeNode *entry = FCurrentEntry;
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  if (parent && Model()->MoveNode(entry, parent, parent->IndexOfChild(entry) + 1))
    TreeChanged(entry);
}

bool TMainForm::TreeDragOver(QObject *source, int x, int y) {
  return source == ui->FTreeView && ui->FTreeView->itemAt(x, y) != nullptr;
}

void TMainForm::TreeDragDrop(QObject *source, int x, int y) {
  (void)source;
  QTreeWidgetItem *targetNode = ui->FTreeView->itemAt(x, y);
  if (!targetNode)
    return;
  // The drag starts from the node the mouse press selected. The dragged entry becomes the
  // target's last child; the model refuses a drop onto the entry itself or into its subtree.
  TEntryTreeNode *moved = FCurrentEntry;
  TEntryTreeNode *target = NodeToEntry(targetNode);
  if (moved && target && Model()->MoveNode(moved, target, TDataModel::MoveToEnd))
    TreeChanged(moved);
}
