#include "core/notebook/uentrytreenode.h"
#include "core/security/uwipe.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string.h>

namespace {

// A title and a body are the user's secrets: overwritten before their memory goes (the strings are
// destroyed right after).
void WipeTexts(TEntryTreeNode &node) {
  WipeStringBeforeFree(node.Title);
  WipeStringBeforeFree(node.Content);
}

// Free places for entries, taken from slabs that are kept for the life of the process. Entries are
// made on the reader's thread and freed on the window's: one lock.
class TEntrySlabs {
public:
  void *Take() {
    const std::lock_guard lock(FMutex);
    if (!FFree)
      Grow();
    TPlace *place = FFree;
    FFree = place->Next;
    return place;
  }
  void Give(void *entry) {
    const std::lock_guard lock(FMutex);
    auto *place = static_cast<TPlace *>(entry);
    place->Next = FFree;
    FFree = place;
  }

private:
  union TPlace {
    TPlace *Next;
    alignas(TEntryTreeNode) unsigned char Bytes[sizeof(TEntryTreeNode)];
  };
  static constexpr std::size_t PlacesPerSlab = 512;
  void Grow() {
    FSlabs.push_back(std::make_unique<TPlace[]>(PlacesPerSlab));
    TPlace *slab = FSlabs.back().get();
    // Handed out in address order.
    for (std::size_t i = PlacesPerSlab; i-- > 0;) {
      slab[i].Next = FFree;
      FFree = &slab[i];
    }
  }
  std::mutex FMutex;
  TPlace *FFree = nullptr;
  std::vector<std::unique_ptr<TPlace[]>> FSlabs;
};

TEntrySlabs &Slabs() {
  // Never destroyed: an entry may be freed while the program ends.
  static auto *slabs = new TEntrySlabs;
  return *slabs;
}

} // namespace

void *TEntryTreeNode::operator new(std::size_t size) {
  // A larger class derived from this one takes ordinary memory.
  return size == sizeof(TEntryTreeNode) ? Slabs().Take() : ::operator new(size);
}

void TEntryTreeNode::operator delete(void *entry, std::size_t size) {
  if (!entry)
    return;
  if (size == sizeof(TEntryTreeNode))
    Slabs().Give(entry);
  else
    ::operator delete(entry);
}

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

TEntryTreeNode *TEntryTreeNode::AddChild(std::unique_ptr<TEntryTreeNode> &&node) {
  return InsertChild(ChildCount(), std::move(node));
}

TEntryTreeNode *TEntryTreeNode::InsertChild(int index, std::unique_ptr<TEntryTreeNode> &&node) {
  if (!node || node->FParent)
    throw std::invalid_argument("InsertChild: the entry must exist and be detached");
  if (index < 0 || index > ChildCount())
    throw std::out_of_range("List index (" + std::to_string(index) + ") out of bounds");
  TEntryTreeNode *added = node.get();
  FChildren.insert(FChildren.begin() + index, std::move(node));
  added->FParent = this;
  added->FPlace = index;
  return added;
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
  if (!node || node->FParent != this)
    return -1;
  // Outwards from the remembered place, both ways at once.
  const int count = ChildCount();
  const int hint = std::clamp(node->FPlace, 0, count - 1);
  for (int distance = 0; distance < count; ++distance)
    for (const int i : {hint + distance, hint - distance - 1})
      if (i >= 0 && i < count && FChildren[static_cast<std::size_t>(i)].get() == node) {
        node->FPlace = i;
        return i;
      }
  return -1;
}

int SubtreeHeight(const TEntryTreeNode &entry, int stopAfter) {
  int height = 0;
  std::vector<std::pair<const TEntryTreeNode *, int>> pending{{&entry, 0}};
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    height = std::max(height, level);
    if (height > stopAfter)
      break;
    for (int i = 0; i < node->ChildCount(); ++i)
      pending.emplace_back(node->GetChild(i), level + 1);
  }
  return height;
}

int EntryLevel(const TEntryTreeNode &entry) {
  int level = 0;
  for (const TEntryTreeNode *p = entry.Parent(); p; p = p->Parent())
    ++level;
  return level;
}
