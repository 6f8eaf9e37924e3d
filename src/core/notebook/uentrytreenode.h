#pragma once
// One entry of a notebook: a title, a body, its identity, its attachments, its history and its
// ordered children, which it owns.

#include "core/notebook/uattachment.h"
#include "core/notebook/uentryhistory.h"
#include "core/notebook/uentryid.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The deepest nesting the program works with: a top-level entry lies at level 1, its children at
// level 2, and no entry deeper than this. The window refuses to open a deeper notebook and refuses
// a command that would make one; hushleaf-cli refuses to list, search or export one. Such files
// are still read and written whole (verify, passwd), since the file format sets no limit.
inline constexpr int KMaxEntryDepth = 1000;

class TEntryTreeNode {
public:
  explicit TEntryTreeNode(std::string title);
  virtual ~TEntryTreeNode(); // frees the whole subtree
  TEntryTreeNode(const TEntryTreeNode &) = delete;
  TEntryTreeNode &operator=(const TEntryTreeNode &) = delete;

  // Entries come from slabs of many at a time, so that a notebook's entries lie side by side
  // instead of one between every two bodies: a walk over the tree (the window laying out its rows,
  // a search, a save) then touches a few pages instead of a page per entry.
  static void *operator new(std::size_t size);
  static void operator delete(void *entry, std::size_t size);

  std::string Title;
  std::string Content;
  // Files kept with the entry, in the order the user added them (uattachment.h).
  std::vector<TAttachment> Attachments;
  TEntryId Id{};                      // none until given (uentryid.h)
  std::vector<TEntryVersion> History; // earlier versions, oldest first (uentryhistory.h)
  // When Title and Content were saved as they are (seconds since the epoch, UTC); 0: not known.
  std::int64_t SavedAt = 0;

  // The entry whose child list holds this one; nullptr for the root and for a detached entry.
  TEntryTreeNode *Parent() const { return FParent; }

  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // Raises std::out_of_range for an index outside 0 .. ChildCount() - 1.
  TEntryTreeNode *GetChild(int index) const;

  // Takes a detached entry (one without a parent) and appends it; returns it. The caller's
  // pointer is emptied only when the entry was taken.
  TEntryTreeNode *AddChild(std::unique_ptr<TEntryTreeNode> &&node);
  // The same, inserting at index 0 .. ChildCount() (ChildCount() appends). A bad index raises
  // std::out_of_range and changes nothing: the entry stays with the caller.
  TEntryTreeNode *InsertChild(int index, std::unique_ptr<TEntryTreeNode> &&node);
  // Takes node out of the list without freeing it and hands it back; nullptr (and no change)
  // when node is not a child of this entry.
  std::unique_ptr<TEntryTreeNode> RemoveChild(TEntryTreeNode *node);
  // Zero-based position of node among the children, or -1. Each entry remembers where it was
  // last found and is looked for there first: a change moves it by a few places at most, so on
  // a long list of siblings this is not a walk over the list.
  int IndexOfChild(const TEntryTreeNode *node) const;

private:
  TEntryTreeNode *FParent = nullptr;
  mutable int FPlace = 0; // where this entry was last found among its parent's children
  std::vector<std::unique_ptr<TEntryTreeNode>> FChildren;
};

// How many levels the subtree below entry reaches: 0 for an entry without children, 1 when its
// children have none, and so on. Without recursion; counting stops once it passes stopAfter.
int SubtreeHeight(const TEntryTreeNode &entry, int stopAfter = INT_MAX);
// The number of steps from entry up to the topmost entry above it: 0 for the root, 1 for a
// top-level entry.
int EntryLevel(const TEntryTreeNode &entry);
