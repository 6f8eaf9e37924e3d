/*
 * Keeps deleted entries in a flat list of detached subtrees and moves them between that list and
 * the model's tree. MoveToTrash notes the parent's identifier and the position before it detaches
 * an entry. RestorePlace turns that note back into a place in the tree, and RestoreFromTrash uses
 * it to reattach the entry. Parents are found again by identifier through FindEntryById, since a
 * parent may itself have been deleted meanwhile.
 */
#include "core/notebook/utrash.h"

#include "core/notebook/udatamodel.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

const TTrashedEntry &TTrash::Item(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("Trash index (" + std::to_string(index) + ") out of bounds");
  return FItems[static_cast<std::size_t>(index)];
}

int TTrash::IndexOf(const TEntryTreeNode *entry) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Entry.get() == entry)
      return static_cast<int>(i);
  return -1;
}

void TTrash::Insert(int index, TTrashedEntry item) {
  if (index < 0 || index > Count())
    index = Count();
  FItems.insert(FItems.begin() + index, std::move(item));
}

TTrashedEntry TTrash::Take(int index) {
  Item(index); // raises for a bad index
  TTrashedEntry taken = std::move(FItems[static_cast<std::size_t>(index)]);
  // Later items move down by one, so indexes a caller holds beyond this one no longer fit.
  FItems.erase(FItems.begin() + index);
  return taken;
}

void TTrash::Purge(int index) {
  Take(index); // the entries' destructor wipes their texts
}

std::int64_t TrashClockNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEntryTreeNode *FindEntryById(const TEntryTreeNode &root, const TEntryId &id) {
  if (!HasEntryId(id))
    return nullptr;
  std::vector<const TEntryTreeNode *> pending{&root};
  while (!pending.empty()) {
    const TEntryTreeNode *node = pending.back();
    pending.pop_back();
    if (node->Id == id)
      return const_cast<TEntryTreeNode *>(node);
    // Pushed last to first so the first child is popped first: where an identifier occurs twice,
    // the earlier entry in tree order is found.
    for (int i = node->ChildCount() - 1; i >= 0; --i)
      pending.push_back(node->GetChild(i));
  }
  return nullptr;
}

int MoveToTrash(TDataModel &model, TEntryTreeNode *entry, std::int64_t deleted) {
  if (!entry || !entry->Parent())
    return -1;
  TEntryTreeNode *parent = entry->Parent();
  TTrashedEntry item;
  // A blank identifier stands for the top level, and RestorePlace reads it back as the root.
  item.Parent = parent == model.Root() ? TEntryId{} : parent->Id;
  // Must be read while entry is still attached; RemoveChild ends the link it is looked up by.
  item.Index = parent->IndexOfChild(entry);
  item.Deleted = deleted;
  item.Entry = parent->RemoveChild(entry);
  model.Trash().Insert(model.Trash().Count(), std::move(item));
  return model.Trash().Count() - 1;
}

TRestorePlace RestorePlace(const TDataModel &model, int item) {
  const TTrash &trash = model.Trash();
  const TTrashedEntry &trashed = trash.Item(item);
  TEntryTreeNode *root = model.Root();
  TEntryTreeNode *parent = HasEntryId(trashed.Parent) ? FindEntryById(*root, trashed.Parent) : root;
  // The clamp covers siblings that have gone since: index 5 under a parent with 2 children becomes
  // 2, the end.
  if (parent)
    return {parent, std::clamp(trashed.Index, 0, parent->ChildCount())};
  // The parent went too: up through the trash to the nearest ancestor still in the tree. Each
  // step leaves one item, so a damaged file whose items point at each other ends the walk.
  TEntryId wanted = trashed.Parent;
  // Example: B is deleted from A, then A from P. Restoring B looks for A in the tree, finds it in
  // a trashed item whose Parent is P, and on the next step returns the end of P.
  for (int steps = 0; HasEntryId(wanted) && steps < trash.Count(); ++steps) {
    if (TEntryTreeNode *alive = FindEntryById(*root, wanted))
      return {alive, alive->ChildCount()};
    TEntryId next{};
    for (int i = 0; i < trash.Count(); ++i)
      if (FindEntryById(*trash.Item(i).Entry, wanted)) {
        next = trash.Item(i).Parent;
        break;
      }
    wanted = next;
  }
  // When the step limit ended the walk, wanted has not been looked up yet; when it is blank, this
  // finds nothing and the top level is used.
  if (TEntryTreeNode *alive = FindEntryById(*root, wanted))
    return {alive, alive->ChildCount()};
  return {root, root->ChildCount()};
}

TEntryTreeNode *RestoreFromTrash(TDataModel &model, int item) {
  // Worked out before Take, so a bad index raises with the trash unchanged and the item's Parent
  // and Index are still there to read.
  const TRestorePlace place = RestorePlace(model, item);
  TTrashedEntry taken = model.Trash().Take(item);
  return place.Parent->InsertChild(place.Index, std::move(taken.Entry));
}
