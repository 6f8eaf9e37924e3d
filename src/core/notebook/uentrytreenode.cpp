#include "core/notebook/uentrytreenode.h"

#include <stdexcept>
#include <string.h>

namespace {

// A title and a body are the user's secrets: overwritten before their memory goes.
void WipeTexts(TEntryTreeNode &node) {
  ::explicit_bzero(node.Title.data(), node.Title.capacity());
  ::explicit_bzero(node.Content.data(), node.Content.capacity());
}

} // namespace

TEntryTreeNode::TEntryTreeNode(std::string title) : Title(std::move(title)) {}

TEntryTreeNode::~TEntryTreeNode() {
  // Frees the subtree without recursion, so a very deep tree cannot exhaust the stack.
  std::vector<std::unique_ptr<TEntryTreeNode>> pending = std::move(FChildren);
  while (!pending.empty()) {
    std::unique_ptr<TEntryTreeNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto &child : node->FChildren)
      pending.push_back(std::move(child));
    node->FChildren.clear();
    WipeTexts(*node);
  }
  WipeTexts(*this);
}

TEntryTreeNode *TEntryTreeNode::GetChild(int index) const {
  if (index < 0 || index >= ChildCount())
    throw std::out_of_range("List index (" + std::to_string(index) + ") out of bounds");
  return FChildren[static_cast<std::size_t>(index)].get();
}

void TEntryTreeNode::AddChild(TEntryTreeNode *node) {
  InsertChild(-1, node);
}

void TEntryTreeNode::InsertChild(int index, TEntryTreeNode *node) {
  // Check the position first (against the list as it is once node has left it), so a bad index
  // changes nothing.
  const int countAfterDetach = ChildCount() - (node->FParent == this ? 1 : 0);
  if (index < 0)
    index = countAfterDetach;
  if (index > countAfterDetach)
    throw std::out_of_range("List index (" + std::to_string(index) + ") out of bounds");
  std::unique_ptr<TEntryTreeNode> owned;
  if (node->FParent)
    owned = node->FParent->RemoveChild(node);
  else
    owned.reset(node);
  owned->FParent = this;
  FChildren.insert(FChildren.begin() + index, std::move(owned));
}

std::unique_ptr<TEntryTreeNode> TEntryTreeNode::RemoveChild(TEntryTreeNode *node) {
  const int index = IndexOfChild(node);
  if (index < 0)
    return nullptr;
  std::unique_ptr<TEntryTreeNode> owned = std::move(FChildren[static_cast<std::size_t>(index)]);
  FChildren.erase(FChildren.begin() + index);
  owned->FParent = nullptr;
  return owned;
}

int TEntryTreeNode::IndexOfChild(const TEntryTreeNode *node) const {
  for (std::size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i].get() == node)
      return static_cast<int>(i);
  return -1;
}
