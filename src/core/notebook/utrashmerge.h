#pragma once
// The trash of a merged notebook (unotebookmerge.h merges the trees; this, their trashes), by
// identity:
// - an item either side has in its trash is in the merged trash (once, ours where both have it);
// - an item the common version had in its trash and one side no longer has was emptied (or
//   restored) there: it stays out, so Empty Trash on one machine is not undone by another;
// - an entry the merged tree keeps is not in the trash: trashed on one side and changed on the
//   other, it stays alive, as the tree merge keeps it. Where only part of a trashed subtree stays
//   alive, the rest stays in the trash as items of their own, below the entry that stayed;
// - an entry found in two items (each side trashed another level of one subtree) is kept in the
//   first item that has it, ours first.
// The inputs are only read; the merged trash shares nothing with them.

class TEntryTreeNode;
class TTrash;

// base: the common version's trash, nullptr where there is none. mergedRoot: the merged tree.
// The merged items go into into, which is emptied first.
void MergeTrash(const TTrash *base, const TTrash &ours, const TTrash &theirs,
                const TEntryTreeNode &mergedRoot, TTrash &into);
