#pragma once
// Restoring an entry from the trash as a step of the window's undo timeline: redo puts the trashed
// entry back (at its old place, or where RestorePlace says), undo puts it into the trash again at
// the place it had there, with what it remembered. The entry stays the same object throughout, so
// the steps before and after this one may refer to it.

#include <QUndoCommand>

#include <cstdint>
#include <functional>

#include "core/notebook/uentryid.h"

class INodeCommandTarget;
class TDataModel;
class TEntryTreeNode;

class TRestoreFromTrashCommand : public QUndoCommand {
public:
  // entry: the trashed entry (an item of model()'s trash).
  TRestoreFromTrashCommand(INodeCommandTarget &target, std::function<TDataModel &()> model,
                           TEntryTreeNode *entry);
  void redo() override;
  void undo() override;

private:
  INodeCommandTarget &FTarget;
  std::function<TDataModel &()> FModel;
  TEntryTreeNode *FEntry;
  int FTrashIndex = 0;
  TEntryId FParent{};
  int FIndex = 0;
  std::int64_t FDeleted = 0;
};
