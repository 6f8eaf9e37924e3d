/*
 * Moves one entry between the trash and the tree: redo records the item's trash index, old parent,
 * old index and deletion time as the entry leaves, and undo builds an equal item from them.
 */
#include "gui/trash/utrashsteps.h"

#include "core/notebook/udatamodel.h"
#include "gui/mainwindow/unodecommands.h"

TRestoreFromTrashCommand::TRestoreFromTrashCommand(INodeCommandTarget &target,
                                                   std::function<TDataModel &()> model,
                                                   TEntryTreeNode *entry)
    : FTarget(target), FModel(std::move(model)), FEntry(entry) {}

void TRestoreFromTrashCommand::redo() {
  TDataModel &model = FModel();
  FTrashIndex = model.Trash().IndexOf(FEntry);
  if (FTrashIndex < 0)
    return;
  // Worked out before Take, while the index still refers to this item.
  const TRestorePlace place = RestorePlace(model, FTrashIndex);
  TTrashedEntry item = model.Trash().Take(FTrashIndex);
  FParent = item.Parent;
  FIndex = item.Index;
  FDeleted = item.Deleted;
  FTarget.InsertEntry(place.Parent == model.Root() ? nullptr : place.Parent, place.Index,
                      std::move(item.Entry));
  FTarget.ShowTreeChange(FEntry, false);
}

void TRestoreFromTrashCommand::undo() {
  // There is nothing to take back when redo found no such item, or when the entry has no parent
  // and so is not in the tree.
  if (FTrashIndex < 0 || !FEntry->Parent())
    return;
  TTrashedEntry item;
  item.Entry = FTarget.TakeEntry(FEntry);
  item.Parent = FParent;
  item.Index = FIndex;
  item.Deleted = FDeleted;
  FModel().Trash().Insert(FTrashIndex, std::move(item));
  FTarget.ShowTreeChange(nullptr, false);
}
