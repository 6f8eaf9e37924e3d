/*
 * Undoable changes of the notebook. The entry commands change the tree through FTarget, then pass
 * ShowTreeChange the entry concerned, or null for none. While an added or deleted entry is out of
 * the tree, its command owns it in FHeld; the raw pointers kept by the commands rely on undo and
 * redo running in strict order.
 */
#include "gui/mainwindow/unodecommands.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/uentrytreenode.h"

TAddEntryCommand::TAddEntryCommand(INodeCommandTarget &target, TEntryTreeNode *parent, int index,
                                   std::string title, TEntryTreeNode *previous)
    : TNodeCommand(target), FParent(parent), FIndex(index), FPrevious(previous),
      FHeld(std::make_unique<TEntryTreeNode>(std::move(title))) {
  FHeld->Id = NewEntryId();
}

// Takes a ready-made entry and leaves its Id as it is, where the other constructor assigns a new
// one.
TAddEntryCommand::TAddEntryCommand(INodeCommandTarget &target, TEntryTreeNode *parent, int index,
                                   std::unique_ptr<TEntryTreeNode> entry, TEntryTreeNode *previous)
    : TNodeCommand(target), FParent(parent), FIndex(index), FPrevious(previous),
      FHeld(std::move(entry)) {}

TAddEntryCommand::~TAddEntryCommand() = default;

void TAddEntryCommand::redo() {
  // The move empties FHeld, so undo can find the entry only through FEntry; undo fills FHeld again
  // for the next redo.
  FEntry = FTarget.InsertEntry(FParent, FIndex, std::move(FHeld));
  const bool first = FirstRun();
  FTarget.ShowTreeChange(FEntry, first);
}

void TAddEntryCommand::undo() {
  FHeld = FTarget.TakeEntry(FEntry);
  FTarget.ShowTreeChange(FPrevious, false);
}

// entry must have a parent, so the root cannot be deleted this way. Its position is read while it
// is still in the tree: a third child is kept as index 2, and undo inserts it there.
TDeleteEntryCommand::TDeleteEntryCommand(INodeCommandTarget &target, TEntryTreeNode *entry)
    : TNodeCommand(target), FEntry(entry), FParent(entry->Parent()),
      FIndex(entry->Parent()->IndexOfChild(entry)) {}

TDeleteEntryCommand::~TDeleteEntryCommand() = default;

void TDeleteEntryCommand::redo() {
  FirstRun();
  FHeld = FTarget.TakeEntry(FEntry);
  FTarget.ShowTreeChange(nullptr, false);
}

void TDeleteEntryCommand::undo() {
  FTarget.InsertEntry(FParent, FIndex, std::move(FHeld));
  FTarget.ShowTreeChange(FEntry, false);
}

TRenameEntryCommand::TRenameEntryCommand(INodeCommandTarget &target, TEntryTreeNode *entry,
                                         std::string title)
    : TNodeCommand(target), FEntry(entry), FOldTitle(entry->Title), FNewTitle(std::move(title)) {}

void TRenameEntryCommand::redo() {
  FTarget.RenameEntry(FEntry, FNewTitle);
  // The first rename leaves nothing selected, as Rename always has.
  FTarget.ShowTreeChange(FirstRun() ? nullptr : FEntry, false);
}

void TRenameEntryCommand::undo() {
  FTarget.RenameEntry(FEntry, FOldTitle);
  FTarget.ShowTreeChange(FEntry, false);
}

// The old parent and position are read here because the first redo changes both, and undo needs
// them.
TMoveEntryCommand::TMoveEntryCommand(INodeCommandTarget &target, TEntryTreeNode *entry,
                                     TEntryTreeNode *parent, int index)
    : TNodeCommand(target), FEntry(entry), FOldParent(entry->Parent()), FNewParent(parent),
      FOldIndex(entry->Parent()->IndexOfChild(entry)), FNewIndex(index) {}

void TMoveEntryCommand::redo() {
  FTarget.MoveEntry(FEntry, FNewParent, FNewIndex);
  const bool first = FirstRun();
  FTarget.ShowTreeChange(FEntry, first);
}

void TMoveEntryCommand::undo() {
  FTarget.MoveEntry(FEntry, FOldParent, FOldIndex);
  FTarget.ShowTreeChange(FEntry, false);
}

TReplaceNotebookCommand::TReplaceNotebookCommand(TSwap swap, std::unique_ptr<TDataModel> model)
    : FSwap(std::move(swap)), FHeld(std::move(model)) {}

TReplaceNotebookCommand::~TReplaceNotebookCommand() = default;

void TReplaceNotebookCommand::redo() {
  // Undo makes the same exchange: with A in use and B held, redo brings in B and holds A, and undo
  // swaps them back.
  FHeld = FSwap(std::move(FHeld));
}

void TReplaceNotebookCommand::undo() {
  FHeld = FSwap(std::move(FHeld));
}
