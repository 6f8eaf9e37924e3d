// Three-way merge of entry trees; the rules are in the header. Two passes over a flat list of
// places, no recursion: the first matches children top-down and fixes their order, the second
// builds the result bottom-up, where it knows whether anything below a deleted entry must stay.
#include "core/notebook/unotebookmerge.h"

#include "core/i18n/umessages.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace {

enum TSide { Base = 0, Ours = 1, Theirs = 2 };
using TSides = std::array<const TEntryTreeNode *, 3>;

// One place of the merged tree with the entries that match there (nullptr where a side has none).
struct TSlot {
  TSides Side{};
  int Parent = -1;
  std::vector<int> Children; // places, in the order of the result
  // Made by the build pass; the raw pointers stay valid once the parents own the entries.
  std::unique_ptr<TEntryTreeNode> Built, BuiltTheirs;
  TEntryTreeNode *Entry = nullptr, *TheirsCopy = nullptr;
  int Conflict = -1; // a TMergeConflict::TKind
};

// An entry's attachments after a merge: a side's change wins over the other's keeping; where
// both changed them differently, ours stay and theirs that ours lack and base did not have join
// them (under a new name where the name is taken), so no side's new file is lost.
std::vector<TAttachment> MergedAttachments(const TEntryTreeNode *base, const TEntryTreeNode &ours,
                                           const TEntryTreeNode &theirs, int &oursChanges,
                                           int &theirsChanges) {
  if (ours.Attachments == theirs.Attachments)
    return ours.Attachments;
  if (base && ours.Attachments == base->Attachments) {
    ++theirsChanges;
    return theirs.Attachments;
  }
  ++oursChanges;
  if (base && theirs.Attachments == base->Attachments)
    return ours.Attachments;
  TEntryTreeNode merged("");
  merged.Attachments = ours.Attachments;
  const auto has = [](const std::vector<TAttachment> &list, const TAttachment &a) {
    return std::find(list.begin(), list.end(), a) != list.end();
  };
  for (const TAttachment &attachment : theirs.Attachments)
    if (!has(ours.Attachments, attachment) && !(base && has(base->Attachments, attachment))) {
      TAttachment added = attachment;
      added.Name = UniqueAttachmentName(merged, added.Name);
      merged.Attachments.push_back(std::move(added));
      ++theirsChanges;
    }
  return std::move(merged.Attachments);
}

// Whether side changed the order of the children it kept from base.
bool Reordered(const std::vector<TSides> &matched, const std::vector<int> &baseOrder,
               const std::vector<int> &sideOrder, TSide side) {
  std::vector<int> before, after;
  for (const int id : baseOrder)
    if (matched[static_cast<std::size_t>(id)][side])
      before.push_back(id);
  for (const int id : sideOrder)
    if (matched[static_cast<std::size_t>(id)][Base])
      after.push_back(id);
  return before != after;
}

// Whether the sides that have an entry here give it children with the same titles in the same
// order.
bool SameTitles(const TSides &parents) {
  const TEntryTreeNode *first = nullptr;
  for (const TEntryTreeNode *parent : parents) {
    if (!parent)
      continue;
    if (!first) {
      first = parent;
      continue;
    }
    if (parent->ChildCount() != first->ChildCount())
      return false;
    for (int c = 0; c < first->ChildCount(); ++c)
      if (parent->GetChild(c)->Title != first->GetChild(c)->Title)
        return false;
  }
  return true;
}

class TMerger {
public:
  TMerger(const TSides &roots, const std::string &theirsTitle) : FTheirsTitle(theirsTitle) {
    FSlots.emplace_back().Side = roots;
  }

  TMergeResult Run() {
    // Places are appended behind the one being matched, so every parent precedes its children.
    for (std::size_t i = 0; i < FSlots.size(); ++i)
      MatchChildren(static_cast<int>(i));
    for (std::size_t i = FSlots.size() - 1; i > 0; --i)
      Build(FSlots[i]);
    for (const int child : FSlots[0].Children)
      for (auto *made : {&FSlots[child].Built, &FSlots[child].BuiltTheirs})
        if (*made)
          FResult.Entries.push_back(std::move(*made));
    CollectConflicts();
    return std::move(FResult);
  }

private:
  void MatchChildren(int index) {
    const TSides parents = FSlots[static_cast<std::size_t>(index)].Side;
    std::vector<TSides> matched;
    std::array<std::vector<int>, 3> order; // per side, the matched ids in that side's order
    const bool aligned = SameTitles(parents);
    if (aligned) {
      // Most places of a merge: no side added, removed or moved a child here, so the pairs are
      // the children at the same index, and no table of titles is needed.
      const TEntryTreeNode *any = parents[Base]   ? parents[Base]
                                  : parents[Ours] ? parents[Ours]
                                                  : parents[Theirs];
      for (int c = 0; c < any->ChildCount(); ++c) {
        TSides &sides = matched.emplace_back();
        for (const TSide side : {Base, Ours, Theirs})
          if (parents[side]) {
            sides[side] = parents[side]->GetChild(c);
            order[side].push_back(c);
          }
      }
    } else {
      // The k-th child titled X on one side pairs with the k-th child titled X on the others.
      struct TTitle {
        std::vector<int> Ids;
        std::array<std::size_t, 3> Seen{};
      };
      std::unordered_map<std::string_view, TTitle> byTitle;
      for (const TSide side : {Base, Ours, Theirs}) {
        const TEntryTreeNode *parent = parents[side];
        if (!parent)
          continue;
        for (int c = 0; c < parent->ChildCount(); ++c) {
          const TEntryTreeNode *child = parent->GetChild(c);
          TTitle &title = byTitle[child->Title];
          const std::size_t k = title.Seen[side]++;
          if (k == title.Ids.size()) {
            title.Ids.push_back(static_cast<int>(matched.size()));
            matched.emplace_back();
          }
          const int id = title.Ids[k];
          matched[static_cast<std::size_t>(id)][side] = child;
          order[side].push_back(id);
        }
      }
    }
    if (matched.empty())
      return;

    // The side whose order leads; the other side's own entries follow their nearest preceding
    // sibling that both sides have, or, without one, precede the nearest following one, or, when
    // the sides share no sibling, come last. Entries only base has are deleted on both sides.
    const bool oursReordered = !aligned && Reordered(matched, order[Base], order[Ours], Ours);
    const bool theirsReordered = !aligned && Reordered(matched, order[Base], order[Theirs], Theirs);
    const TSide lead = theirsReordered && !oursReordered ? Theirs : Ours;
    const TSide other = lead == Ours ? Theirs : Ours;
    if (lead == Theirs)
      ++FResult.TheirsChanges;
    else if (oursReordered)
      ++FResult.OursChanges;
    std::vector<std::vector<int>> after(matched.size());
    std::vector<int> leading; // the other side's entries before its first shared one
    int anchor = -1, firstShared = -1;
    for (const int id : order[other]) {
      if (matched[static_cast<std::size_t>(id)][lead]) {
        anchor = id;
        if (firstShared < 0)
          firstShared = id;
      } else {
        (anchor < 0 ? leading : after[static_cast<std::size_t>(anchor)]).push_back(id);
      }
    }
    std::vector<int> children;
    const auto place = [&](int id) {
      children.push_back(static_cast<int>(FSlots.size()));
      TSlot &slot = FSlots.emplace_back();
      slot.Side = matched[static_cast<std::size_t>(id)];
      slot.Parent = index;
    };
    for (const int id : order[lead]) {
      if (id == firstShared)
        for (const int early : leading)
          place(early);
      place(id);
      for (const int follower : after[static_cast<std::size_t>(id)])
        place(follower);
    }
    if (firstShared < 0)
      for (const int late : leading)
        place(late);
    FSlots[static_cast<std::size_t>(index)].Children = std::move(children);
  }

  // Makes the entry of one place from what its children made; leaves it empty when the place's
  // entry is deleted.
  void Build(TSlot &slot) {
    const auto [base, ours, theirs] = slot.Side;
    bool keptBelow = false;
    for (const int child : slot.Children)
      keptBelow = keptBelow || FSlots[static_cast<std::size_t>(child)].Built;
    const TEntryTreeNode *source = ours ? ours : theirs;
    const std::string *content = &source->Content;
    std::vector<TAttachment> attachments = source->Attachments;

    if (ours && theirs) {
      attachments =
          MergedAttachments(base, *ours, *theirs, FResult.OursChanges, FResult.TheirsChanges);
      if (ours->Content == theirs->Content) {
        // the same on both sides, or changed alike
      } else if (base && ours->Content == base->Content) {
        content = &theirs->Content;
        ++FResult.TheirsChanges;
      } else if (base && theirs->Content == base->Content) {
        ++FResult.OursChanges;
      } else {
        slot.Conflict = base ? TMergeConflict::BothChanged : TMergeConflict::BothAdded;
        slot.BuiltTheirs =
            std::make_unique<TEntryTreeNode>(FillPlaceholders(FTheirsTitle, {theirs->Title}));
        slot.BuiltTheirs->Content = theirs->Content;
        slot.BuiltTheirs->Attachments = theirs->Attachments;
        slot.TheirsCopy = slot.BuiltTheirs.get();
      }
    } else if (!base) {
      ++(ours ? FResult.OursChanges : FResult.TheirsChanges); // added on one side
    } else {
      // Deleted on one side: it goes unless the other side changed its body or keeps something
      // below it.
      if (source->Content == base->Content && source->Attachments == base->Attachments &&
          !keptBelow) {
        ++(ours ? FResult.TheirsChanges : FResult.OursChanges);
        return;
      }
      const TSides &parent = FSlots[static_cast<std::size_t>(slot.Parent)].Side;
      if (parent[ours ? Theirs : Ours]) // the topmost entry whose deletion is not carried out
        slot.Conflict = ours ? TMergeConflict::TheirsDeleted : TMergeConflict::OursDeleted;
    }

    slot.Built = std::make_unique<TEntryTreeNode>(source->Title);
    slot.Built->Content = *content;
    slot.Built->Attachments = std::move(attachments);
    slot.Entry = slot.Built.get();
    for (const int child : slot.Children) {
      TSlot &made = FSlots[static_cast<std::size_t>(child)];
      if (made.Built)
        slot.Built->AddChild(std::move(made.Built));
      if (made.BuiltTheirs)
        slot.Built->AddChild(std::move(made.BuiltTheirs));
    }
  }

  void CollectConflicts() {
    std::vector<int> pending{0};
    while (!pending.empty()) {
      const TSlot &slot = FSlots[static_cast<std::size_t>(pending.back())];
      pending.pop_back();
      if (slot.Conflict >= 0)
        FResult.Conflicts.push_back(
            {static_cast<TMergeConflict::TKind>(slot.Conflict), slot.Entry, slot.TheirsCopy});
      for (auto child = slot.Children.rbegin(); child != slot.Children.rend(); ++child)
        if (FSlots[static_cast<std::size_t>(*child)].Entry)
          pending.push_back(*child);
    }
  }

  const std::string &FTheirsTitle;
  std::vector<TSlot> FSlots;
  TMergeResult FResult;
};

} // namespace

TMergeResult MergeEntryTrees(const TEntryTreeNode &base, const TEntryTreeNode &ours,
                             const TEntryTreeNode &theirs, const std::string &theirsTitle) {
  return TMerger({&base, &ours, &theirs}, theirsTitle).Run();
}
