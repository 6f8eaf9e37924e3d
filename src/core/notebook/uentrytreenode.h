#pragma once
// One entry of a notebook: a title, a body and its ordered children, which it owns.

#include <memory>
#include <string>
#include <vector>

class TEntryTreeNode {
public:
  explicit TEntryTreeNode(std::string title);
  virtual ~TEntryTreeNode(); // frees the whole subtree
  TEntryTreeNode(const TEntryTreeNode &) = delete;
  TEntryTreeNode &operator=(const TEntryTreeNode &) = delete;

  std::string Title;
  std::string Content;

  // The entry whose child list holds this one; nullptr for the root and for a detached entry.
  TEntryTreeNode *Parent() const { return FParent; }

  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // Raises std::out_of_range for an index outside 0 .. ChildCount() - 1.
  TEntryTreeNode *GetChild(int index) const;

  // Detaches node from its parent, if any, and appends it; this entry owns it from then on
  // (a detached node passes its ownership with the call).
  void AddChild(TEntryTreeNode *node);
  // The same, inserting at index 0 .. ChildCount() (ChildCount() appends).
  void InsertChild(int index, TEntryTreeNode *node);
  // Takes node out of the list without freeing it and hands it back; nullptr (and no change)
  // when node is not a child of this entry.
  std::unique_ptr<TEntryTreeNode> RemoveChild(TEntryTreeNode *node);
  // Zero-based position of node among the children, or -1.
  int IndexOfChild(const TEntryTreeNode *node) const;

private:
  TEntryTreeNode *FParent = nullptr;
  std::vector<std::unique_ptr<TEntryTreeNode>> FChildren;
};
