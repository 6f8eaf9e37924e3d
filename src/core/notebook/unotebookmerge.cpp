// Three-way merge of entry trees; the rules are in the header. Flat passes, no recursion: the
// entries of the three sides are paired into groups (by identifier, then by title below paired
// parents), each group gets its place in the result (its parent, then the order among its
// siblings), and the result is built bottom-up, where it is known whether anything below a deleted
// entry must stay.
#include "core/notebook/unotebookmerge.h"

#include "core/i18n/umessages.h"
#include "core/notebook/uentryhistory.h"
#include "core/notebook/ulinemerge.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

enum TSide { Base = 0, Ours = 1, Theirs = 2 };
constexpr TSide KSides[] = {Base, Ours, Theirs};

// One side's tree laid out breadth first: the children of an entry lie side by side.
struct TFlatEntry {
  const TEntryTreeNode *Node;
  int Parent;     // -1 for the root
  int FirstChild; // the index of its first child
};

std::vector<TFlatEntry> Flatten(const TEntryTreeNode &root) {
  std::vector<TFlatEntry> flat{{&root, -1, 0}};
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const TEntryTreeNode *node = flat[i].Node;
    flat[i].FirstChild = static_cast<int>(flat.size());
    for (int c = 0; c < node->ChildCount(); ++c)
      flat.push_back({node->GetChild(c), static_cast<int>(i), 0});
  }
  return flat;
}

// The entries of the sides that are one entry of the result.
struct TGroup {
  std::array<int, 3> At{-1, -1, -1}; // the entry's flat index on each side, -1 where it has none
  bool Joined = false;               // taken into another group
  int Parent = -1;                   // in the result; -1 while not placed (deleted on both sides)
  int Place = 0;                     // scratch: the position among the leading side's siblings
  std::vector<int> Children;         // in the order of the result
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

class TMerger {
public:
  TMerger(const std::array<const TEntryTreeNode *, 3> &roots, const std::string &theirsTitle)
      : FTheirsTitle(theirsTitle) {
    for (const TSide side : KSides) {
      FFlat[side] = Flatten(*roots[side]);
      FGroupOf[side].assign(FFlat[side].size(), -1);
    }
    TGroup &root = FGroups.emplace_back();
    for (const TSide side : KSides) {
      root.At[side] = 0;
      FGroupOf[side][0] = 0;
    }
  }

  TMergeResult Run() {
    PairByIds();
    PairByTitles();
    ChooseParents();
    BreakCycles();
    for (std::size_t g = 0; g < FGroups.size(); ++g)
      if (g == 0 || (!FGroups[g].Joined && FGroups[g].Parent >= 0))
        OrderChildren(static_cast<int>(g));
    std::vector<int> tree{0};
    for (std::size_t i = 0; i < tree.size(); ++i)
      for (const int child : FGroups[static_cast<std::size_t>(tree[i])].Children)
        tree.push_back(child);
    for (std::size_t i = tree.size() - 1; i > 0; --i)
      Build(tree[i]);
    for (const int child : FGroups[0].Children)
      for (auto *made : {&Group(child).Built, &Group(child).BuiltTheirs})
        if (*made)
          FResult.Entries.push_back(std::move(*made));
    CollectConflicts();
    // The marked copies are new entries; everything else keeps the identifier it came with.
    GiveMissingEntryIds(FResult.Entries);
    return std::move(FResult);
  }

private:
  TGroup &Group(int g) { return FGroups[static_cast<std::size_t>(g)]; }

  const TEntryTreeNode *Node(int g, TSide side) {
    const int at = Group(g).At[side];
    return at < 0 ? nullptr : FFlat[side][static_cast<std::size_t>(at)].Node;
  }

  // The group of the entry's parent on that side; -1 where the side has no such entry.
  int ParentOn(int g, TSide side) {
    const int at = Group(g).At[side];
    if (at < 0)
      return -1;
    return FGroupOf[side]
                   [static_cast<std::size_t>(FFlat[side][static_cast<std::size_t>(at)].Parent)];
  }

  int NewGroup(TSide side, int at) {
    const int g = static_cast<int>(FGroups.size());
    FGroups.emplace_back().At[side] = at;
    FGroupOf[side][static_cast<std::size_t>(at)] = g;
    return g;
  }

  // The flat indices of the children of a side's entry.
  std::pair<int, int> ChildRange(TSide side, int at) {
    const TFlatEntry &entry = FFlat[side][static_cast<std::size_t>(at)];
    return {entry.FirstChild, entry.FirstChild + entry.Node->ChildCount()};
  }

  // Entries with the same identifier are one entry, wherever each side keeps it. An identifier
  // found twice on one side pairs only its first entry; the others pair by title.
  void PairByIds() {
    std::unordered_map<TEntryId, int, TEntryIdHash> byId;
    byId.reserve(FFlat[Ours].size());
    for (const TSide side : {Ours, Base, Theirs})
      for (std::size_t i = 1; i < FFlat[side].size(); ++i) {
        const TEntryId &id = FFlat[side][i].Node->Id;
        if (!HasEntryId(id))
          continue;
        const auto [found, added] = byId.try_emplace(id, -1);
        if (added) {
          found->second = NewGroup(side, static_cast<int>(i));
        } else if (Group(found->second).At[side] < 0) {
          Group(found->second).At[side] = static_cast<int>(i);
          FGroupOf[side][i] = found->second;
        }
      }
  }

  // Below each group, top-down: entries that still lack a partner on another side (no
  // identifier, or one that side does not know) pair with that side's unpaired children by
  // title, the k-th child titled X with the k-th child titled X. The common version pairs first.
  void PairByTitles() {
    std::vector<char> seen(FGroups.size(), 0);
    std::vector<int> pending{0};
    seen[0] = 1;
    for (std::size_t q = 0; q < pending.size(); ++q) {
      const int g = pending[q];
      if (Group(g).Joined)
        continue;
      for (const TSide side : KSides)
        if (Group(g).At[side] >= 0) {
          const auto [from, to] = ChildRange(side, Group(g).At[side]);
          for (int c = from; c < to; ++c)
            if (FGroupOf[side][static_cast<std::size_t>(c)] < 0)
              NewGroup(side, c);
        }
      for (const auto &[s, t] : {std::pair{Base, Ours}, {Base, Theirs}, {Ours, Theirs}})
        if (Group(g).At[s] >= 0 && Group(g).At[t] >= 0)
          PairChildren(g, s, t, pending);
      seen.resize(FGroups.size(), 0);
      for (const TSide side : KSides)
        if (Group(g).At[side] >= 0) {
          const auto [from, to] = ChildRange(side, Group(g).At[side]);
          for (int c = from; c < to; ++c) {
            const int child = FGroupOf[side][static_cast<std::size_t>(c)];
            if (!seen[static_cast<std::size_t>(child)]) {
              seen[static_cast<std::size_t>(child)] = 1;
              pending.push_back(child);
            }
          }
        }
    }
  }

  void PairChildren(int g, TSide s, TSide t, std::vector<int> &pending) {
    const auto unpaired = [&](TSide side, TSide other) {
      std::vector<int> found;
      const auto [from, to] = ChildRange(side, Group(g).At[side]);
      for (int c = from; c < to; ++c)
        if (Group(FGroupOf[side][static_cast<std::size_t>(c)]).At[other] < 0)
          found.push_back(c);
      return found;
    };
    const std::vector<int> fromS = unpaired(s, t);
    if (fromS.empty())
      return;
    const std::vector<int> fromT = unpaired(t, s);
    if (fromT.empty())
      return;
    const auto title = [&](TSide side, int at) -> const std::string & {
      return FFlat[side][static_cast<std::size_t>(at)].Node->Title;
    };
    bool aligned = fromS.size() == fromT.size();
    for (std::size_t k = 0; aligned && k < fromS.size(); ++k)
      aligned = title(s, fromS[k]) == title(t, fromT[k]);
    if (aligned) {
      // The usual case without identifiers: the same titles in the same order.
      for (std::size_t k = 0; k < fromS.size(); ++k)
        Join(s, fromS[k], t, fromT[k], pending);
      return;
    }
    struct TTitle {
      std::vector<int> Entries;
      std::size_t Taken = 0;
    };
    std::unordered_map<std::string_view, TTitle> byTitle;
    for (const int c : fromS)
      byTitle[title(s, c)].Entries.push_back(c);
    for (const int c : fromT) {
      const auto found = byTitle.find(title(t, c));
      if (found != byTitle.end() && found->second.Taken < found->second.Entries.size())
        Join(s, found->second.Entries[found->second.Taken++], t, c, pending);
    }
  }

  // Puts the group of t's entry into the group of s's entry, unless both have an entry on the
  // same side.
  void Join(TSide s, int atS, TSide t, int atT, std::vector<int> &pending) {
    const int keep = FGroupOf[s][static_cast<std::size_t>(atS)];
    const int take = FGroupOf[t][static_cast<std::size_t>(atT)];
    for (const TSide side : KSides)
      if (Group(keep).At[side] >= 0 && Group(take).At[side] >= 0)
        return;
    for (const TSide side : KSides)
      if (const int at = Group(take).At[side]; at >= 0) {
        Group(keep).At[side] = at;
        FGroupOf[side][static_cast<std::size_t>(at)] = keep;
      }
    Group(take).Joined = true;
    // Its children on the new side have not been paired yet.
    pending.push_back(keep);
  }

  // A move on one side is taken; when both sides moved an entry, ours wins.
  void ChooseParents() {
    for (std::size_t i = 1; i < FGroups.size(); ++i) {
      const int g = static_cast<int>(i);
      if (Group(g).Joined)
        continue;
      const int ours = ParentOn(g, Ours), theirs = ParentOn(g, Theirs), base = ParentOn(g, Base);
      if (ours >= 0 && theirs >= 0)
        Group(g).Parent = theirs != base && ours == base ? theirs : ours;
      else
        Group(g).Parent = ours >= 0 ? ours : theirs;
    }
  }

  // Each side moved an entry below the other (A below B on ours, B below A on theirs): ours wins,
  // as with other moves made on both sides.
  void BreakCycles() {
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(FGroups.size(), Unseen);
    state[0] = Done;
    std::vector<int> path;
    for (std::size_t i = 1; i < FGroups.size(); ++i) {
      if (Group(static_cast<int>(i)).Joined || Group(static_cast<int>(i)).Parent < 0)
        continue;
      path.clear();
      int h = static_cast<int>(i);
      while (state[static_cast<std::size_t>(h)] == Unseen) {
        state[static_cast<std::size_t>(h)] = OnPath;
        path.push_back(h);
        h = Group(h).Parent;
      }
      if (state[static_cast<std::size_t>(h)] == OnPath) {
        // The circle runs from h to the end of the path. Ours is a tree, so one of its links
        // came from theirs: that one goes back to ours' place.
        int undo = path.back();
        for (auto p = std::find(path.begin(), path.end(), h); p != path.end(); ++p) {
          const int ours = ParentOn(*p, Ours);
          if (ours >= 0 && ours != Group(*p).Parent) {
            undo = *p;
            break;
          }
        }
        const int ours = ParentOn(undo, Ours);
        Group(undo).Parent = ours >= 0 && ours != Group(undo).Parent ? ours : 0;
        for (const int p : path)
          state[static_cast<std::size_t>(p)] = Unseen;
        --i; // walk again from the same entry
        continue;
      }
      for (const int p : path)
        state[static_cast<std::size_t>(p)] = Done;
    }
  }

  // The entries of the group's entry on side, as groups, in that side's order.
  std::vector<int> ChildrenOn(int g, TSide side) {
    std::vector<int> children;
    if (Group(g).At[side] < 0)
      return children;
    const auto [from, to] = ChildRange(side, Group(g).At[side]);
    children.reserve(static_cast<std::size_t>(to - from));
    for (int c = from; c < to; ++c)
      children.push_back(FGroupOf[side][static_cast<std::size_t>(c)]);
    return children;
  }

  // Whether side changed the order of the children it kept here from base.
  bool Reordered(int g, const std::vector<int> &baseOrder, const std::vector<int> &sideOrder,
                 TSide side) {
    std::vector<int> before, after;
    for (const int child : baseOrder)
      if (ParentOn(child, side) == g)
        before.push_back(child);
    for (const int child : sideOrder)
      if (ParentOn(child, Base) == g)
        after.push_back(child);
    return before != after;
  }

  // The order of siblings: the leading side's, with the other side's own entries after their
  // nearest preceding sibling that both sides have here, or, without one, before the first such
  // sibling, or, when the sides share none, last. Only the entries placed here are taken.
  void OrderChildren(int g) {
    std::array<std::vector<int>, 3> order;
    for (const TSide side : KSides)
      order[side] = ChildrenOn(g, side);
    if (order[Ours].empty() && order[Theirs].empty())
      return;
    const bool same = order[Ours] == order[Base] && order[Theirs] == order[Base];
    const bool oursReordered = !same && Reordered(g, order[Base], order[Ours], Ours);
    const bool theirsReordered = !same && Reordered(g, order[Base], order[Theirs], Theirs);
    const TSide lead = theirsReordered && !oursReordered ? Theirs : Ours;
    const TSide other = lead == Ours ? Theirs : Ours;
    if (lead == Theirs)
      ++FResult.TheirsChanges;
    else if (oursReordered)
      ++FResult.OursChanges;
    const std::vector<int> &leading = order[lead];
    for (std::size_t k = 0; k < leading.size(); ++k)
      Group(leading[k]).Place = static_cast<int>(k);
    std::vector<std::vector<int>> after(leading.size());
    std::vector<int> before; // the other side's entries before its first shared one
    int anchor = -1, firstShared = -1;
    for (const int child : order[other]) {
      if (ParentOn(child, lead) == g) {
        anchor = Group(child).Place;
        if (firstShared < 0)
          firstShared = anchor;
      } else {
        (anchor < 0 ? before : after[static_cast<std::size_t>(anchor)]).push_back(child);
      }
    }
    std::vector<int> &children = Group(g).Children;
    const auto place = [&](int child) {
      if (Group(child).Parent == g)
        children.push_back(child);
    };
    for (std::size_t k = 0; k < leading.size(); ++k) {
      if (static_cast<int>(k) == firstShared)
        for (const int early : before)
          place(early);
      place(leading[k]);
      for (const int follower : after[k])
        place(follower);
    }
    if (firstShared < 0)
      for (const int late : before)
        place(late);
  }

  // Makes the entry of one group from what its children made; leaves it empty when the entry is
  // deleted.
  void Build(int g) {
    TGroup &group = Group(g);
    const TEntryTreeNode *base = Node(g, Base), *ours = Node(g, Ours), *theirs = Node(g, Theirs);
    bool keptBelow = false;
    for (const int child : group.Children)
      keptBelow = keptBelow || Group(child).Built;
    const TEntryTreeNode *source = ours ? ours : theirs;
    const std::string *title = &source->Title, *content = &source->Content;
    std::string merged;
    std::vector<TAttachment> attachments = source->Attachments;

    // Without a common version, the texts merge against the newest one both sides' histories
    // share (the attachments and the place have none).
    const TEntryTreeNode *textBase = base;
    std::optional<TEntryTreeNode> shared;
    if (ours && theirs && !base &&
        (ours->Title != theirs->Title || ours->Content != theirs->Content) &&
        SharedVersion(*ours, *theirs, shared.emplace("").Title, shared->Content))
      textBase = &*shared;

    if (ours && theirs) {
      attachments =
          MergedAttachments(base, *ours, *theirs, FResult.OursChanges, FResult.TheirsChanges);
      bool conflict = false;
      if (ours->Title == theirs->Title) {
        // the same on both sides, or renamed alike
      } else if (textBase && ours->Title == textBase->Title) {
        title = &theirs->Title;
        ++FResult.TheirsChanges;
      } else if (textBase && theirs->Title == textBase->Title) {
        ++FResult.OursChanges;
      } else {
        conflict = true; // renamed differently: their title stays on the marked copy
      }
      if (ours->Content == theirs->Content) {
        // the same on both sides, or changed alike
      } else if (textBase && ours->Content == textBase->Content) {
        content = &theirs->Content;
        ++FResult.TheirsChanges;
      } else if (textBase && theirs->Content == textBase->Content) {
        ++FResult.OursChanges;
      } else if (TLineMerge lines =
                     textBase ? MergeLines(textBase->Content, ours->Content, theirs->Content)
                              : TLineMerge{};
                 lines.Clean) {
        merged = std::move(lines.Text);
        content = &merged;
        ++FResult.OursChanges;
        ++FResult.TheirsChanges;
      } else {
        conflict = true;
      }
      if (base) {
        const int from = ParentOn(g, Base);
        if (ParentOn(g, Ours) != from)
          ++FResult.OursChanges;
        else if (group.Parent != from)
          ++FResult.TheirsChanges;
      }
      if (conflict) {
        group.Conflict = textBase ? TMergeConflict::BothChanged : TMergeConflict::BothAdded;
        group.BuiltTheirs =
            std::make_unique<TEntryTreeNode>(FillPlaceholders(FTheirsTitle, {theirs->Title}));
        group.BuiltTheirs->Content = theirs->Content;
        group.BuiltTheirs->Attachments = theirs->Attachments;
        group.TheirsCopy = group.BuiltTheirs.get();
      }
    } else if (!base) {
      ++(ours ? FResult.OursChanges : FResult.TheirsChanges); // added on one side
    } else {
      // Deleted on one side: it goes unless the other side changed it (body, title or place) or
      // keeps something below it.
      const bool moved = ParentOn(g, ours ? Ours : Theirs) != ParentOn(g, Base);
      if (source->Content == base->Content && source->Title == base->Title &&
          source->Attachments == base->Attachments && !moved && !keptBelow) {
        ++(ours ? FResult.TheirsChanges : FResult.OursChanges);
        return;
      }
      if (Group(group.Parent).At[ours ? Theirs : Ours] >= 0) // the topmost entry kept
        group.Conflict = ours ? TMergeConflict::TheirsDeleted : TMergeConflict::OursDeleted;
    }

    group.Built = std::make_unique<TEntryTreeNode>(*title);
    group.Built->Content = content == &merged ? std::move(merged) : *content;
    group.Built->Attachments = std::move(attachments);
    group.Built->Id = source->Id;
    if (ours && theirs) {
      group.Built->History =
          MergedHistory(*ours, *theirs, group.Built->Title, group.Built->Content);
      // The time of the text the entry keeps, where it is one side's.
      for (const TEntryTreeNode *side : {ours, theirs})
        if (side->Title == group.Built->Title && side->Content == group.Built->Content)
          group.Built->SavedAt = std::max(group.Built->SavedAt, side->SavedAt);
    } else {
      group.Built->History = source->History;
      group.Built->SavedAt = source->SavedAt;
    }
    group.Entry = group.Built.get();
    for (const int child : group.Children) {
      TGroup &made = Group(child);
      if (made.Built)
        group.Built->AddChild(std::move(made.Built));
      if (made.BuiltTheirs)
        group.Built->AddChild(std::move(made.BuiltTheirs));
    }
  }

  void CollectConflicts() {
    std::vector<int> pending{0};
    while (!pending.empty()) {
      const TGroup &group = Group(pending.back());
      pending.pop_back();
      if (group.Conflict >= 0)
        FResult.Conflicts.push_back(
            {static_cast<TMergeConflict::TKind>(group.Conflict), group.Entry, group.TheirsCopy});
      for (auto child = group.Children.rbegin(); child != group.Children.rend(); ++child)
        if (Group(*child).Entry)
          pending.push_back(*child);
    }
  }

  const std::string &FTheirsTitle;
  std::array<std::vector<TFlatEntry>, 3> FFlat;
  std::array<std::vector<int>, 3> FGroupOf; // per side and flat index: the entry's group
  std::vector<TGroup> FGroups;
  TMergeResult FResult;
};

} // namespace

TMergeResult MergeEntryTrees(const TEntryTreeNode &base, const TEntryTreeNode &ours,
                             const TEntryTreeNode &theirs, const std::string &theirsTitle) {
  return TMerger({&base, &ours, &theirs}, theirsTitle).Run();
}
