#include "core/notebook/udatamodel.h"

#include "core/i18n/umessages.h"
#include "core/security/uwipe.h"

TDataModel::TDataModel() {
  CreateRootNode();
  AddDefaultNode();
}

TDataModel::~TDataModel() = default;

void TDataModel::CreateRootNode() {
  FRoot.reset();
  FRoot = std::make_unique<TEntryTreeNode>(Translate("tree.rootnode"));
}

void TDataModel::AddDefaultNode() {
  auto entry = std::make_unique<TEntryTreeNode>(Translate("tree.defaultnode"));
  entry->Content = Translate("tree.defaultcontent");
  entry->Id = NewEntryId();
  FRoot->AddChild(std::move(entry));
}

TEntryTreeNode *TDataModel::AddNode(TEntryTreeNode *parent, const std::string &title) {
  auto entry = std::make_unique<TEntryTreeNode>(title);
  entry->Id = NewEntryId();
  return (parent ? parent : FRoot.get())->AddChild(std::move(entry));
}

void TDataModel::DeleteNode(TEntryTreeNode *node) {
  if (node && node->Parent())
    node->Parent()->RemoveChild(node); // the returned owner frees the subtree here
}

void TDataModel::RenameNode(TEntryTreeNode *node, const std::string &title) {
  node->Title = title;
}

void TDataModel::SetNodeContent(TEntryTreeNode *node, const std::string &content) {
  // The old body goes without a trace: a shorter new one would leave its end in the buffer.
  WipeStringBuffer(node->Content);
  node->Content = content;
}

bool TDataModel::Contains(const TEntryTreeNode *node) const {
  while (node && node->Parent())
    node = node->Parent();
  return node == FRoot.get();
}

bool TDataModel::CanMoveNode(const TEntryTreeNode *entry, const TEntryTreeNode *newParent,
                             int index) const {
  const TEntryTreeNode *parent = newParent ? newParent : FRoot.get();
  if (!entry || !entry->Parent() || !Contains(entry))
    return false;
  // One walk up from the new parent: it must reach the root without passing entry.
  const TEntryTreeNode *p = parent;
  for (; p && p != entry; p = p->Parent())
    if (p == FRoot.get())
      break;
  if (p != FRoot.get())
    return false;
  const int countAfter = parent->ChildCount() - (entry->Parent() == parent ? 1 : 0);
  return index == MoveToEnd || (index >= 0 && index <= countAfter);
}

bool TDataModel::MoveNode(TEntryTreeNode *entry, TEntryTreeNode *newParent, int index) {
  if (!CanMoveNode(entry, newParent, index))
    return false;
  TEntryTreeNode *parent = newParent ? newParent : FRoot.get();
  if (index == MoveToEnd)
    index = parent->ChildCount() - (entry->Parent() == parent ? 1 : 0);
  TEntryTreeNode *oldParent = entry->Parent();
  const int oldIndex = oldParent->IndexOfChild(entry);
  std::unique_ptr<TEntryTreeNode> taken = oldParent->RemoveChild(entry);
  try {
    parent->InsertChild(index, std::move(taken));
  } catch (...) {
    // Out of memory growing the new parent's list: the entry goes back where it was, into the
    // room it left.
    oldParent->InsertChild(oldIndex, std::move(taken));
    throw;
  }
  return true;
}

void TDataModel::Clear() {
  FTrash.Clear();
  CreateRootNode();
}
