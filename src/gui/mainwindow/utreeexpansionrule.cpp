#include "gui/mainwindow/utreeexpansionrule.h"

#include "core/notebook/udatamodel.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/uentrytreeview.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>

#include <unordered_map>
#include <unordered_set>
#include <utility>

TTreeExpansionRule::TTreeExpansionRule(TEntryTreeView *view, TEntryTreeModel *model,
                                       QObject *parent)
    : QObject(parent), FView(view), FModel(model) {
  connect(FView, &QTreeView::expanded, this, &TTreeExpansionRule::Toggled);
  connect(FView, &QTreeView::collapsed, this, &TTreeExpansionRule::Toggled);
}

void TTreeExpansionRule::Toggled(const QModelIndex &node) {
  FModel->IconChanged(node);
  if (!FApplyingRule)
    FToggled.append(QPersistentModelIndex(node));
}

void TTreeExpansionRule::Reset() {
  FToggled.clear();
  FChangedSubtrees.clear();
  FChangedParents.clear();
  FRulePath.clear();
  FRuleSelected = nullptr;
  TEntryTreeNode *root = FModel->Model()->Root();
  FRuleFirst = root->ChildCount() > 0 ? root->GetChild(0) : nullptr;
  if (FRuleFirst) {
    const QScopedValueRollback applying(FApplyingRule, true);
    ExpandWithDescendants(FModel->IndexOf(FRuleFirst));
  }
}

void TTreeExpansionRule::ExpandAround(const QModelIndex &node) {
  // Its ancestors, then the node with its descendants; laid out once when there are several.
  std::vector<QModelIndex> ancestors;
  for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
    if (!FView->isExpanded(p))
      ancestors.push_back(p);
  if (ancestors.size() > 1)
    FView->LayOutLater();
  for (auto p = ancestors.rbegin(); p != ancestors.rend(); ++p)
    FView->expand(*p);
  ExpandWithDescendants(node);
}

void TTreeExpansionRule::ExpandWithDescendants(const QModelIndex &node) {
  // Without recursion: a branch may be as deep as a notebook may be.
  std::vector<QModelIndex> toExpand;
  std::vector<QModelIndex> pending{node};
  while (!pending.empty()) {
    const QModelIndex index = pending.back();
    pending.pop_back();
    const int rows = FModel->rowCount(index);
    if (rows == 0)
      continue;
    if (!FView->isExpanded(index))
      toExpand.push_back(index);
    for (int row = 0; row < rows; ++row)
      pending.push_back(FModel->index(row, 0, index));
  }
  if (toExpand.size() > 1)
    FView->LayOutLater();
  for (const QModelIndex &index : toExpand)
    FView->expand(index);
}

TEntryTreeNode *TTreeExpansionRule::InsertEntry(TEntryTreeNode *parent, int index,
                                                std::unique_ptr<TEntryTreeNode> entry) {
  TEntryTreeNode *added = FModel->InsertEntry(parent, index, std::move(entry));
  FChangedSubtrees.push_back(added);
  FChangedParents.push_back(added->Parent());
  return added;
}

std::unique_ptr<TEntryTreeNode> TTreeExpansionRule::TakeEntry(TEntryTreeNode *entry) {
  // The entry keeps what was typed into it, for an undo to bring back.
  emit EntryLeaving();
  // Without a selection inside it, the view does not pick a neighbour to select meanwhile.
  const TEntryTreeNode *selected = FModel->EntryOf(FView->currentIndex());
  for (const TEntryTreeNode *p = selected; p; p = p->Parent())
    if (p == entry) {
      FView->selectionModel()->clear();
      // Nothing selected, a rebuild would leave the selection's ancestors closed. Closed before
      // the removal, the view need not carry each of them through it (Qt follows every open node
      // up to the top to see whether the removal touches it), and the command's own step shows
      // the tree as the rule has it after the change.
      const QScopedValueRollback applying(FApplyingRule, true);
      RestoreRebuildExpansion(nullptr);
      break;
    }
  TEntryTreeNode *parent = entry->Parent();
  std::unique_ptr<TEntryTreeNode> taken = FModel->TakeEntry(entry);
  FChangedParents.push_back(parent);
  return taken;
}

void TTreeExpansionRule::MoveEntry(TEntryTreeNode *entry, TEntryTreeNode *parent, int index) {
  FChangedParents.push_back(entry->Parent());
  FModel->MoveEntry(entry, parent, index);
  FChangedSubtrees.push_back(entry);
  FChangedParents.push_back(entry->Parent());
}

void TTreeExpansionRule::RenameEntry(TEntryTreeNode *entry, const std::string &title) {
  FModel->RenameEntry(entry, title);
}

void TTreeExpansionRule::ShowTreeChange(TEntryTreeNode *entry, bool focusEditor) {
  const QScopedValueRollback applying(FApplyingRule, true);
  if (!FModel->Shows(entry))
    entry = nullptr;
  RestoreRebuildExpansion(entry);
  emit SelectAfterChange(entry, focusEditor);
}

void TTreeExpansionRule::RestoreRebuildExpansion(TEntryTreeNode *selected) {
  TEntryTreeNode *root = FModel->Model()->Root();
  TEntryTreeNode *first = root->ChildCount() > 0 ? root->GetChild(0) : nullptr;

  // The nodes whose state can differ from a rebuild's: every other node is as the rule left it.
  std::vector<TEntryTreeNode *> candidates;
  auto addSubtree = [&candidates](TEntryTreeNode *top) {
    std::vector<TEntryTreeNode *> pending{top};
    while (!pending.empty()) {
      TEntryTreeNode *node = pending.back();
      pending.pop_back();
      if (node->ChildCount() == 0)
        continue;
      candidates.push_back(node);
      for (int i = 0; i < node->ChildCount(); ++i)
        pending.push_back(node->GetChild(i));
    }
  };
  for (const QPersistentModelIndex &node : std::as_const(FToggled))
    if (TEntryTreeNode *entry = FModel->EntryOf(node))
      candidates.push_back(entry);
  candidates.insert(candidates.end(), FRulePath.begin(), FRulePath.end());
  candidates.insert(candidates.end(), FChangedParents.begin(), FChangedParents.end());
  if (FRuleSelected)
    addSubtree(FRuleSelected);
  for (TEntryTreeNode *subtree : FChangedSubtrees)
    addSubtree(subtree);
  if (first != FRuleFirst) {
    if (FRuleFirst)
      addSubtree(FRuleFirst);
    if (first)
      addSubtree(first);
  }

  // Where a node stands: below the first top-level entry or the selected one (In), elsewhere in
  // the tree (Out), or outside it (Detached, taken out by a command). Remembered along each walk.
  enum TPlace : signed char { In, Out, Detached };
  std::unordered_map<const TEntryTreeNode *, TPlace> places;
  std::vector<const TEntryTreeNode *> walked;
  auto placeOf = [&](const TEntryTreeNode *node) {
    walked.clear();
    TPlace place = Detached;
    for (const TEntryTreeNode *p = node; p; p = p->Parent()) {
      if (p == first || p == selected) {
        place = In;
        break;
      }
      if (p == root) {
        place = Out;
        break;
      }
      if (auto known = places.find(p); known != places.end()) {
        place = known->second;
        break;
      }
      walked.push_back(p);
    }
    for (const TEntryTreeNode *p : walked)
      places.emplace(p, place);
    return place;
  };
  std::vector<TEntryTreeNode *> path;
  if (selected)
    for (TEntryTreeNode *p = selected->Parent(); p && p != root; p = p->Parent())
      path.push_back(p);
  const std::unordered_set<const TEntryTreeNode *> onPath(path.begin(), path.end());

  std::vector<std::pair<QModelIndex, bool>> changes;
  std::unordered_set<const TEntryTreeNode *> seen;
  for (TEntryTreeNode *node : candidates) {
    // The root has no node of its own.
    if (node == root || !seen.insert(node).second)
      continue;
    const TPlace place = placeOf(node);
    if (place == Detached)
      continue;
    const bool expand = node->ChildCount() > 0 && (place == In || onPath.count(node) > 0);
    const QModelIndex index = FModel->IndexOfShown(node);
    if (FView->isExpanded(index) != expand)
      changes.emplace_back(index, expand);
  }
  if (changes.size() > 1)
    FView->LayOutLater();
  for (const auto &[index, expand] : changes)
    FView->setExpanded(index, expand);

  FToggled.clear();
  FChangedSubtrees.clear();
  FChangedParents.clear();
  FRuleFirst = first;
  FRuleSelected = selected;
  FRulePath = std::move(path);
}
