#pragma once
// One notebook's entries: the invisible root entry with its tree, and the operations that change
// it. The model knows nothing of windows or files, and holds no file name or password: the file
// unit (unotebookfile.h) reads and writes it, the document (unotebookdocument.h) holds name and
// password, and whoever changes the tree refreshes its own views.

#include "core/notebook/uentrytreenode.h"
#include "core/notebook/utrash.h"

#include <limits>
#include <memory>
#include <string>

class TDataModel {
public:
  // A root titled from "tree.rootnode" with one default entry ("tree.defaultnode" and
  // "tree.defaultcontent").
  TDataModel();
  ~TDataModel();
  TDataModel(const TDataModel &) = delete;
  TDataModel &operator=(const TDataModel &) = delete;

  TEntryTreeNode *Root() const { return FRoot.get(); }
  // The deleted entries kept for restoring (utrash.h); empty in a new notebook.
  TTrash &Trash() { return FTrash; }
  const TTrash &Trash() const { return FTrash; }

  // Appends a new entry as the last child of parent (of the root when parent is nullptr).
  TEntryTreeNode *AddNode(TEntryTreeNode *parent, const std::string &title);
  // Frees node and its subtree; nullptr or the root changes nothing.
  void DeleteNode(TEntryTreeNode *node);
  void RenameNode(TEntryTreeNode *node, const std::string &title);
  void SetNodeContent(TEntryTreeNode *node, const std::string &content);
  // Takes entry from where it is and puts it at index among newParent's children (the root's when
  // newParent is nullptr), counted once entry has left its old place; MoveToEnd appends. False,
  // and nothing changes, when entry is nullptr or the root, when newParent is entry or lies below
  // it, when either is not in this tree, or when index is out of range. Moving an entry to the
  // place it already has is a move (true).
  static constexpr int MoveToEnd = std::numeric_limits<int>::max();
  bool MoveNode(TEntryTreeNode *entry, TEntryTreeNode *newParent, int index);
  // Whether MoveNode with these arguments would move; changes nothing.
  bool CanMoveNode(const TEntryTreeNode *entry, const TEntryTreeNode *newParent, int index) const;
  // A fresh root without children, and an empty trash.
  void Clear();

private:
  void CreateRootNode();
  void AddDefaultNode();
  bool Contains(const TEntryTreeNode *node) const;

  std::unique_ptr<TEntryTreeNode> FRoot;
  TTrash FTrash;
};
