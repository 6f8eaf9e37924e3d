/*
 * Combines two sides' trashes into one, given the already merged tree and, optionally, the common
 * base. Items of the base that either side no longer has as a trash item are dropped. The others
 * are copied through AddPruned, which leaves out entries present in the merged tree or already
 * copied. One set of identifiers, started from the tree and extended after each item, carries that
 * rule from item to item.
 */
#include "core/notebook/utrashmerge.h"

#include "core/notebook/utrash.h"

#include <unordered_set>
#include <vector>

namespace {

using TIdSet = std::unordered_set<TEntryId, TEntryIdHash>;

void CollectIds(const TEntryTreeNode &top, TIdSet &ids) {
  std::vector<const TEntryTreeNode *> pending{&top};
  while (!pending.empty()) {
    const TEntryTreeNode *node = pending.back();
    pending.pop_back();
    if (HasEntryId(node->Id))
      ids.insert(node->Id);
    for (int i = 0; i < node->ChildCount(); ++i)
      pending.push_back(node->GetChild(i));
  }
}

// Only the items' own entries count here, not their descendants. Blank identifiers may get in, so
// callers test HasEntryId first.
TIdSet TopIds(const TTrash &trash) {
  TIdSet ids;
  for (int i = 0; i < trash.Count(); ++i)
    ids.insert(trash.Item(i).Entry->Id);
  return ids;
}

// A copy of item without the entries whose identifier is in excluded: what is left falls into
// pieces, each an item of its own, whose parent is the excluded entry above it (as restoring puts
// it back there). The pieces' identifiers join excluded.
void AddPruned(const TTrashedEntry &item, TIdSet &excluded, TTrash &into) {
  struct TPending {
    const TEntryTreeNode *Source;
    TEntryTreeNode *CopyParent; // nullptr: the start of a piece
    TEntryId PieceParent;
    int PieceIndex;
  };
  std::vector<TPending> pending{{item.Entry.get(), nullptr, item.Parent, item.Index}};
  std::vector<TEntryId> kept;
  while (!pending.empty()) {
    // Copied, not referenced, because the pushes below may reallocate pending.
    const TPending at = pending.back();
    pending.pop_back();
    const TEntryTreeNode &source = *at.Source;
    if (HasEntryId(source.Id) && excluded.count(source.Id)) {
      // Example: in A > B > (C, D) with B excluded, A stays one item, while C and D become items
      // with parent B and indexes 0 and 1.
      for (int i = source.ChildCount() - 1; i >= 0; --i)
        pending.push_back({source.GetChild(i), nullptr, source.Id, i});
      continue;
    }
    auto copy = std::make_unique<TEntryTreeNode>(source.Title);
    copy->Content = source.Content;
    copy->Attachments = source.Attachments;
    copy->Id = source.Id;
    copy->History = source.History;
    copy->SavedAt = source.SavedAt;
    // Taken before copy is moved away; the node itself stays put, so its children can still be
    // attached to it.
    TEntryTreeNode *made = copy.get();
    kept.push_back(source.Id);
    if (at.CopyParent)
      at.CopyParent->AddChild(std::move(copy));
    else
      into.Insert(into.Count(), {std::move(copy), at.PieceParent, at.PieceIndex, item.Deleted});
    // Reversed so that children are popped, and appended by AddChild, in their source order.
    for (int i = source.ChildCount() - 1; i >= 0; --i)
      pending.push_back({source.GetChild(i), made, {}, 0});
  }
  // Added only once the whole item is copied, so an item is never pruned against its own entries.
  excluded.insert(kept.begin(), kept.end());
}

} // namespace

// Clears into before reading the sides, so into must be a different object from ours, theirs and
// base. Without a base nothing counts as dropped.
void MergeTrash(const TTrash *base, const TTrash &ours, const TTrash &theirs,
                const TEntryTreeNode &mergedRoot, TTrash &into) {
  into.Clear();
  TIdSet dropped;
  if (base) {
    const TIdSet inOurs = TopIds(ours), inTheirs = TopIds(theirs);
    for (int i = 0; i < base->Count(); ++i) {
      const TEntryId &id = base->Item(i).Entry->Id;
      if (HasEntryId(id) && (!inOurs.count(id) || !inTheirs.count(id)))
        dropped.insert(id);
    }
  }
  TIdSet excluded;
  CollectIds(mergedRoot, excluded);
  // Ours goes first, so an entry with an identifier that lies in both trashes is kept as ours has
  // it.
  for (const TTrash *side : {&ours, &theirs})
    for (int i = 0; i < side->Count(); ++i) {
      const TTrashedEntry &item = side->Item(i);
      if (!dropped.count(item.Entry->Id))
        AddPruned(item, excluded, into);
    }
}
