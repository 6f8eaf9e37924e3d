// TMainForm: the node commands and drag and drop in the tree view. Each command is a step of the
// undo history (unodecommands.h): it changes the tree, marks the notebook modified, and shows the
// tree as a rebuild would with the entry it worked on selected.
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

bool TMainForm::RefuseTooDeep(int deepestLevel) {
  if (deepestLevel <= KMaxEntryDepth)
    return false;
  FSeam->MessageBox(this, TMsgKind::Warning, QString(),
                    TranslateFmtQ("dialog.toodeep.message", QString::number(KMaxEntryDepth)),
                    TMsgButtons::OK);
  return true;
}

void TMainForm::ActionAddSiblingExecute() {
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.new.title", QString(), title))
    return;
  TEntryTreeNode *root = Model()->Root();
  PushNodeCommand(
      new TAddEntryCommand(*this, root, root->ChildCount(), std::move(title), FCurrentEntry));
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
  // The top level's parent is the root, where a new entry goes as well.
  TEntryTreeNode *parent = FCurrentEntry->Parent();
  PushNodeCommand(
      new TAddEntryCommand(*this, parent, parent->ChildCount(), std::move(title), FCurrentEntry));
}

void TMainForm::ActionAddChildExecute() {
  if (!FCurrentEntry) {
    ActionAddSiblingExecute();
    return;
  }
  if (RefuseTooDeep(EntryLevel(*FCurrentEntry) + 1))
    return;
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.new.title", QString(), title))
    return;
  PushNodeCommand(new TAddEntryCommand(*this, FCurrentEntry, FCurrentEntry->ChildCount(),
                                       std::move(title), FCurrentEntry));
}

void TMainForm::ActionRenameExecute() {
  if (!FCurrentEntry)
    return;
  std::string title;
  if (!AskNewTitle(*this, "nodetitle.edit.title", QString::fromStdString(FCurrentEntry->Title),
                   title))
    return;
  // The renamed entry is not selected again: the editor stays empty until the user picks one.
  PushNodeCommand(new TRenameEntryCommand(*this, FCurrentEntry, std::move(title)));
}

void TMainForm::ActionDeleteExecute() {
  if (!FCurrentEntry)
    return;
  // Yes throws the entry away: Enter and Escape keep it.
  if (FSeam->MessageBox(this, TMsgKind::Confirmation, QString(),
                        TranslateQ("dialog.deletenode.message"), TMsgButtons::YesNo,
                        TMsgDefault::No) != TMsgAnswer::Yes)
    return;
  PushNodeCommand(new TDeleteEntryCommand(*this, FCurrentEntry));
}

// Move Up and Move Down stay among the siblings; nothing happens past either end.
void TMainForm::ActionMoveUpExecute() {
  TEntryTreeNode *entry = FCurrentEntry;
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  const int index = parent ? parent->IndexOfChild(entry) - 1 : -1;
  if (parent && Model()->CanMoveNode(entry, parent, index))
    PushNodeCommand(new TMoveEntryCommand(*this, entry, parent, index));
}

void TMainForm::ActionMoveDownExecute() {
  TEntryTreeNode *entry = FCurrentEntry;
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  const int index = parent ? parent->IndexOfChild(entry) + 1 : -1;
  if (parent && Model()->CanMoveNode(entry, parent, index))
    PushNodeCommand(new TMoveEntryCommand(*this, entry, parent, index));
}

bool TMainForm::TreeDragOver(QObject *source, int x, int y) {
  return source == ui->FTreeView && ui->FTreeView->indexAt(QPoint(x, y)).isValid();
}

void TMainForm::TreeDragDrop(QObject *source, int x, int y) {
  (void)source;
  const QModelIndex targetNode = ui->FTreeView->indexAt(QPoint(x, y));
  if (!targetNode.isValid())
    return;
  // The drag starts from the node the mouse press selected. The dragged entry becomes the
  // target's last child; a drop onto the entry itself or into its subtree is refused.
  TEntryTreeNode *moved = FCurrentEntry;
  TEntryTreeNode *target = NodeToEntry(targetNode);
  if (!moved || !target || !Model()->CanMoveNode(moved, target, TDataModel::MoveToEnd))
    return;
  if (RefuseTooDeep(EntryLevel(*target) + 1 + SubtreeHeight(*moved, KMaxEntryDepth)))
    return;
  const int index = target->ChildCount() - (moved->Parent() == target ? 1 : 0);
  PushNodeCommand(new TMoveEntryCommand(*this, moved, target, index));
}
