#pragma once
// The notebook's trash: entries deleted with their subtrees, each remembering where it was (its
// parent by identity and its place among the siblings) and when it went, until the user restores
// it or removes it for good. The trash lives in the model beside the tree (udatamodel.h), so it is
// saved, locked away and freed with it.

#include "core/notebook/uentrytreenode.h"

#include <cstdint>
#include <memory>
#include <vector>

class TDataModel;

struct TTrashedEntry {
  std::unique_ptr<TEntryTreeNode> Entry; // detached, with its subtree
  TEntryId Parent{};                     // the parent it had; none for the top level
  int Index = 0;                         // its place among that parent's children
  std::int64_t Deleted = 0;              // when, in seconds since 1970-01-01 UTC
};

class TTrash {
public:
  bool Empty() const { return FItems.empty(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Oldest first. Raises std::out_of_range for an index outside 0 .. Count() - 1.
  const TTrashedEntry &Item(int index) const;
  // The item whose entry is entry, or -1.
  int IndexOf(const TEntryTreeNode *entry) const;

  // Puts item at index (Count(): last); an index out of range appends.
  void Insert(int index, TTrashedEntry item);
  // Takes an item out and hands it back.
  TTrashedEntry Take(int index);
  // Removes an item for good: its titles and bodies are wiped as its entries are freed.
  void Purge(int index);
  // Empty Trash.
  void Clear() { FItems.clear(); }

private:
  std::vector<TTrashedEntry> FItems;
};

// The time now, in seconds since 1970-01-01 UTC.
std::int64_t TrashClockNow();

// Moves entry (with its subtree) out of model's tree into its trash, as the newest item; returns
// that item's index. Nothing happens for nullptr or the root (-1).
int MoveToTrash(TDataModel &model, TEntryTreeNode *entry, std::int64_t deleted);

// Where a trashed item goes back: its old parent at its old place when that parent is in the tree;
// otherwise the end of the nearest ancestor still in the tree (followed up through the trash), or
// the end of the top level. Parent is never nullptr (the root for the top level).
struct TRestorePlace {
  TEntryTreeNode *Parent;
  int Index;
};
TRestorePlace RestorePlace(const TDataModel &model, int item);
// Takes item out of the trash and puts it at RestorePlace; returns the restored entry.
TEntryTreeNode *RestoreFromTrash(TDataModel &model, int item);

// The entry of the tree below root (root itself included) with identifier id; nullptr when none.
TEntryTreeNode *FindEntryById(const TEntryTreeNode &root, const TEntryId &id);
