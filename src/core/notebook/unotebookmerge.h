#pragma once
// Three-way merge of notebooks: the entries as they were when last loaded or saved here (base), as
// we have them now (ours) and as the file has them now (theirs) become one new tree that keeps the
// changes of both sides and never drops a text.
//
// Matching. An entry is known by its identifier (uentryid.h), wherever each side keeps it: a
// rename, a move or a reorder on one side and an edit on the other are one entry with both changes.
// An entry that has no partner by identifier on another side (files written without identifiers get
// new ones on every read) pairs by its path of titles: below entries that are paired, the k-th
// unpaired child titled "X" on one side pairs with the k-th unpaired child titled "X" on the other;
// pairs with the common version are made first. Entries that pair only by title treat a changed
// title or a changed place as another entry (a deletion plus an addition).
//
// Rules, entry by entry:
// - added on one side: kept, with everything below it.
// - added on both sides at the same place: one entry when the bodies are equal; otherwise ours in
//   place and theirs as the sibling right after it, titled from the caller's pattern (BothAdded).
//   Their children merge below ours either way, entry by entry by the same rules.
// - on both sides: a title or body changed on one side only is taken from that side; changed alike
//   on both sides, it is taken once. Bodies changed on both sides merge line by line against the
//   common version (ulinemerge.h); when both changed the same lines, or the title was changed
//   differently, or there is no common version, ours stays in place and theirs is the marked
//   sibling right after it (BothChanged, BothAdded), titled from their title and holding their
//   body only: the children merge below our entry.
// - place: a move on one side is taken; when both sides moved the entry, ours wins, and so it does
//   when the two sides' moves would put two entries each below the other.
// - deleted on both sides: deleted.
// - deleted on one side: deleted with its subtree, except every entry that the other side added,
//   renamed, moved or whose body it changed, which is kept together with the chain of its parents
//   (as the other side has them), so no text is lost (OursDeleted, TheirsDeleted: reported once, at
//   the topmost entry whose deletion was not carried out). A subtree the other side left alone
//   goes.
// - renames and moves of entries paired by title only: the old place counts as deleted, the new one
//   as added. When the other side left the entry alone it appears once, where the moving side put
//   it; when the other side changed it, both are kept: the changed one at the old place (reported
//   as a deletion conflict) and the moved one at the new place.
// - equal titles (entries paired by title only): deleting or reordering one of several siblings
//   with the same title shifts the positions of the later ones, so they pair with different entries
//   of the other side. Nothing is lost, but an old body may stay beside the new one, or show up
//   twice (once marked).
//
// Order of siblings: the order of ours, unless theirs changed the order of the entries it kept
// from base and ours did not, in which case theirs' order is taken. The entries only the other
// side has are placed right after their nearest preceding sibling (in that side's order) that both
// sides have; those before the first such sibling go right before it; when the sides share no
// sibling at all, the other side's entries come after the leading side's. When both sides
// reordered, ours wins: order carries no text.
//
// The merge walks the trees without recursion, so a notebook 100,000 levels deep merges as well as
// a flat one. The input trees are only read; the result shares nothing with them. Its entries keep
// their identifiers (ours' where the sides' differ); the marked copies get new ones.
//
// The common version is the caller's: the version the window loaded, or BASE of `merge`. Two files
// without a common one merge against an empty base (every entry counts as added on both sides),
// and so does an entry the common version lacks; but where both sides have such an entry, its
// title and body merge against the newest version both sides' histories share (SharedVersion in
// uentryhistory.h), so an entry edited apart on two copies of a notebook merges line by line.
//
// History: an entry both sides have gets the union of their histories and of each side's own text
// where the result differs from it (MergedHistory); an entry from one side keeps its history. The
// result is not pruned: the save that writes it does that.

#include "core/notebook/uentrytreenode.h"

#include <memory>
#include <string>
#include <vector>

struct TMergeConflict {
  enum TKind {
    BothChanged,   // the body changed differently on both sides
    BothAdded,     // both sides added an entry with that title at that place, bodies differ
    OursDeleted,   // we deleted it, they changed or added something in it: kept as they have it
    TheirsDeleted, // they deleted it, we changed or added something in it: kept as we have it
  };
  TKind Kind;
  // Both point into TMergeResult::Entries and live as long as those entries do.
  TEntryTreeNode *Entry;  // the entry in place (ours, or the one kept despite the deletion)
  TEntryTreeNode *Theirs; // the marked sibling holding their body; nullptr for the deletions
};

struct TMergeResult {
  // The merged top-level entries, detached, in order: append them to a root to make a notebook.
  std::vector<std::unique_ptr<TEntryTreeNode>> Entries;
  // How many changes each side brought into the result: entries added, bodies changed, entries
  // deleted (each entry of a deleted subtree counts), sibling orders taken.
  int OursChanges = 0;
  int TheirsChanges = 0;
  // In tree order (an entry before its descendants, siblings in order).
  std::vector<TMergeConflict> Conflicts;
};

// Merges the trees below the three roots (the roots' own titles and bodies are not part of a
// notebook and are ignored). theirsTitle is the pattern for the title of the sibling that keeps
// their body in a conflict: "{0}" in it stands for the entry's title; callers take it from the
// catalogue key "merge.conflict.theirs".
TMergeResult MergeEntryTrees(const TEntryTreeNode &base, const TEntryTreeNode &ours,
                             const TEntryTreeNode &theirs, const std::string &theirsTitle);
