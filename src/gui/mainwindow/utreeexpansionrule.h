#pragma once
// TTreeExpansionRule: keeps the tree view's expanded nodes where a full rebuild followed by
// selecting an entry would put them: expanded are the first top-level entry with all its
// descendants, the ancestors of the selected entry, and the selected entry with all its
// descendants; every other node is collapsed. It changes only the nodes that can differ (those the
// user expanded or collapsed since, those of the last and the new selection, and those a node
// command moved), so a command costs the same in a notebook of ten entries and of ten thousand.
//
// It is the target of the node commands (unodecommands.h): their changes go through it to the
// tree model, which tells the view, and it notes what they touched.

#include "gui/mainwindow/unodecommands.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

#include <memory>
#include <string>
#include <vector>

class TEntryTreeModel;
class TEntryTreeNode;
class TEntryTreeView;

class TTreeExpansionRule : public QObject, public INodeCommandTarget {
  Q_OBJECT
public:
  TTreeExpansionRule(TEntryTreeView *view, TEntryTreeModel *model, QObject *parent);

  // The model was shown afresh: the first top-level entry expanded with its descendants.
  void Reset();
  // Opens what a selected node shows: its ancestors, and the node with its descendants.
  void ExpandAround(const QModelIndex &node);

  TEntryTreeNode *InsertEntry(TEntryTreeNode *parent, int index,
                              std::unique_ptr<TEntryTreeNode> entry) override;
  std::unique_ptr<TEntryTreeNode> TakeEntry(TEntryTreeNode *entry) override;
  void MoveEntry(TEntryTreeNode *entry, TEntryTreeNode *parent, int index) override;
  void RenameEntry(TEntryTreeNode *entry, const std::string &title) override;
  void ShowTreeChange(TEntryTreeNode *entry, bool focusEditor) override;

signals:
  // An entry is about to leave the tree: what was typed into it must be in it by then.
  void EntryLeaving();
  // After a node command, with the expanded nodes in place: select entry (none: clear the
  // selection).
  void SelectAfterChange(TEntryTreeNode *entry, bool focusEditor);

private:
  void Toggled(const QModelIndex &node);
  // Expands node and every node below it that has children.
  void ExpandWithDescendants(const QModelIndex &node);
  // Brings the expanded nodes to a rebuild's, with selected as the entry about to be selected.
  void RestoreRebuildExpansion(TEntryTreeNode *selected);

  TEntryTreeView *FView;
  TEntryTreeModel *FModel;
  // The first top-level entry and the selected entry with its ancestors when the rule was last
  // applied; the nodes the user expanded or collapsed since; the subtrees and parents that node
  // commands changed since.
  TEntryTreeNode *FRuleFirst = nullptr;
  TEntryTreeNode *FRuleSelected = nullptr;
  std::vector<TEntryTreeNode *> FRulePath;
  QList<QPersistentModelIndex> FToggled;
  std::vector<TEntryTreeNode *> FChangedSubtrees;
  std::vector<TEntryTreeNode *> FChangedParents;
  bool FApplyingRule = false;
};
