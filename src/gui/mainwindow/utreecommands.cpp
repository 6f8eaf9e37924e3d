/*
 * Turns the user's actions on the entry tree into undo steps. A method takes the selected entry
 * from FCurrent or works on the root, settles questions and refusals first, then builds a command
 * on FTarget and hands it to Push. The tree changes only when the timeline runs that command, so a
 * cancelled or refused action leaves no step behind. Renames and moves pass through KeepingLinks
 * on the way.
 */
#include "gui/mainwindow/utreecommands.h"

#include "core/notebook/udatamodel.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/links/uentrylinks.h"
#include "gui/mainwindow/unodecommands.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/uundotimeline.h"

#include <QWidget>

// The notebook, target and timeline are held by reference and must outlive this object. FLinks
// stays null until SetLinks is called.
TTreeCommands::TTreeCommands(QWidget *window, IDialogSeam *seam, TOpenNotebook &notebook,
                             INodeCommandTarget &target, std::function<TEntryTreeNode *()> current,
                             TUndoTimeline &timeline)
    : QObject(window), FWindow(window), FSeam(seam), FNotebook(notebook), FTarget(target),
      FCurrent(std::move(current)), FTimeline(timeline) {}

// title is written only on success. The text is not trimmed, so a title of spaces alone is
// accepted.
bool TTreeCommands::AskNewTitle(const char *captionKey, const QString &defaultTitle,
                                std::string &title) {
  QString text;
  if (!FSeam->AskText(FWindow, TranslateQ(captionKey), TranslateQ("nodetitle.label"), defaultTitle,
                      text) ||
      text.isEmpty())
    return false;
  title = text.toStdString();
  return true;
}

// True means refused, and the caller must stop. An entry exactly at KMaxEntryDepth is still
// allowed.
bool TTreeCommands::RefuseTooDeep(int deepestLevel) {
  if (deepestLevel <= KMaxEntryDepth)
    return false;
  FSeam->MessageBox(FWindow, TMsgKind::Warning, QString(),
                    TranslatePluralQ("dialog.toodeep.message", KMaxEntryDepth), TMsgButtons::OK);
  return true;
}

void TTreeCommands::AddSibling() {
  std::string title;
  if (!AskNewTitle("nodetitle.new.title", QString(), title))
    return;
  TEntryTreeNode *root = FNotebook.Document().Model().Root();
  // Works without a selection, which is why AddChild falls back on it.
  Push(new TAddEntryCommand(FTarget, root, root->ChildCount(), std::move(title), FCurrent()));
}

void TTreeCommands::NewSibling() {
  TEntryTreeNode *current = FCurrent();
  if (!current) {
    FSeam->MessageBox(FWindow, TMsgKind::Warning, QString(),
                      TranslateQ("dialog.noselection.message"), TMsgButtons::OK);
    return;
  }
  std::string title;
  if (!AskNewTitle("nodetitle.new.title", QString(), title))
    return;
  // The top level's parent is the root, where a new entry goes as well.
  TEntryTreeNode *parent = current->Parent();
  // The new entry goes after the parent's last child, not next to current. It lands on current's
  // own level, so no depth check is needed.
  Push(new TAddEntryCommand(FTarget, parent, parent->ChildCount(), std::move(title), current));
}

void TTreeCommands::AddChild() {
  TEntryTreeNode *current = FCurrent();
  if (!current) {
    AddSibling();
    return;
  }
  // Checked before the title is asked for, so nobody types one that is then refused.
  if (RefuseTooDeep(EntryLevel(*current) + 1))
    return;
  std::string title;
  if (!AskNewTitle("nodetitle.new.title", QString(), title))
    return;
  Push(new TAddEntryCommand(FTarget, current, current->ChildCount(), std::move(title), current));
}

void TTreeCommands::Rename() {
  TEntryTreeNode *current = FCurrent();
  if (!current)
    return;
  std::string title;
  if (!AskNewTitle("nodetitle.edit.title", QString::fromStdString(current->Title), title))
    return;
  // The renamed entry is not selected again: the editor stays empty until the user picks one.
  const std::string newTitle = title;
  Push(KeepingLinks(current, &newTitle, new TRenameEntryCommand(FTarget, current, title)));
}

void TTreeCommands::Delete() {
  TEntryTreeNode *current = FCurrent();
  if (!current)
    return;
  // Yes throws the entry away: Enter and Escape keep it.
  const QString question =
      FLinks ? FLinks->DeleteQuestion(*current) : TranslateQ("dialog.deletenode.message");
  if (FSeam->MessageBox(FWindow, TMsgKind::Confirmation, QString(), question, TMsgButtons::YesNo,
                        TMsgDefault::No) != TMsgAnswer::Yes)
    return;
  // Pushed without KeepingLinks, unlike a rename or a move.
  Push(new TDeleteEntryCommand(FTarget, current));
}

void TTreeCommands::MoveUp() {
  TEntryTreeNode *entry = FCurrent();
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  const int index = parent ? parent->IndexOfChild(entry) - 1 : -1;
  if (parent && FNotebook.Document().Model().CanMoveNode(entry, parent, index))
    Push(KeepingLinks(entry, nullptr, new TMoveEntryCommand(FTarget, entry, parent, index)));
}

void TTreeCommands::MoveDown() {
  TEntryTreeNode *entry = FCurrent();
  TEntryTreeNode *parent = entry ? entry->Parent() : nullptr;
  // The index is the entry's place after the move: of three children, the one at 1 goes to 2. For
  // the last child it is 3, past the end, and CanMoveNode has to decide.
  const int index = parent ? parent->IndexOfChild(entry) + 1 : -1;
  if (parent && FNotebook.Document().Model().CanMoveNode(entry, parent, index))
    Push(KeepingLinks(entry, nullptr, new TMoveEntryCommand(FTarget, entry, parent, index)));
}

void TTreeCommands::DropOnto(TEntryTreeNode *target) {
  // The drag starts from the node the mouse press selected. The dragged entry becomes the
  // target's last child; a drop onto the entry itself or into its subtree is refused.
  TEntryTreeNode *moved = FCurrent();
  if (!moved || !target ||
      !FNotebook.Document().Model().CanMoveNode(moved, target, TDataModel::MoveToEnd))
    return;
  // The deepest entry of the dragged subtree counts: two levels below moved, dropped on a target
  // at level 2, reach 2 + 1 + 2 = 5.
  if (RefuseTooDeep(EntryLevel(*target) + 1 + SubtreeHeight(*moved, KMaxEntryDepth)))
    return;
  // An entry already under target leaves its old place first: with four children the last index is
  // 3, but 4 for an entry from elsewhere.
  const int index = target->ChildCount() - (moved->Parent() == target ? 1 : 0);
  Push(KeepingLinks(moved, nullptr, new TMoveEntryCommand(FTarget, moved, target, index)));
}

bool TTreeCommands::AddTopLevel(std::unique_ptr<TEntryTreeNode> entry) {
  // entry must not be null. On refusal it is destroyed with its subtree when this method returns.
  if (RefuseTooDeep(1 + SubtreeHeight(*entry, KMaxEntryDepth)))
    return false;
  TEntryTreeNode *root = FNotebook.Document().Model().Root();
  Push(new TAddEntryCommand(FTarget, root, root->ChildCount(), std::move(entry), FCurrent()));
  return true;
}

QUndoCommand *TTreeCommands::KeepingLinks(TEntryTreeNode *entry, const std::string *newTitle,
                                          TNodeCommand *command) {
  // A null newTitle marks a move. Push the returned command, not the one passed in, as they may
  // differ.
  return FLinks ? FLinks->KeepingLinks(*entry, newTitle, command) : command;
}

void TTreeCommands::Push(QUndoCommand *command) {
  // The stack takes ownership and runs the command at once, and may delete it after a merge, so
  // callers must not touch it afterwards.
  FTimeline.Push(command);
}
