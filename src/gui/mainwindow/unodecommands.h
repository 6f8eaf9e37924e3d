#pragma once
// The node commands as undoable steps: adding, deleting, renaming and moving an entry, each a
// QUndoCommand on the history of TTreeCommands. A step changes the tree through its target
// (TTreeExpansionRule, which has the tree model tell the view) and then has the target show the
// outcome as a rebuild would: the tree with the rebuild's expanded nodes and one entry selected,
// or none.
//
// Entries keep their identity across undo and redo: a deleted entry is held, with its subtree, by
// its step until the step is dropped from the history, and comes back as the same object at the
// place it had. So steps may refer to entries by address; whoever changes the tree outside these
// steps must clear the history first.
//
// What each shows: the first run does what the command always did (Add selects the new entry
// and puts the focus in the editor; Rename and Delete leave nothing selected; a move selects the
// moved entry and focuses the editor). Undo and redo select the entry the step is about (after
// undoing an Add, the entry that was selected before it; after redoing a Delete, nothing) and
// leave the focus where it is, so that Ctrl+Z can be pressed again in the tree.

#include <QUndoCommand>

#include <functional>
#include <memory>
#include <string>

class TDataModel;
class TEntryTreeNode;

// What the steps change the tree through (TTreeExpansionRule).
class INodeCommandTarget {
public:
  virtual ~INodeCommandTarget() = default;
  // The tree changes, each told to the tree view. A null parent means the root.
  virtual TEntryTreeNode *InsertEntry(TEntryTreeNode *parent, int index,
                                      std::unique_ptr<TEntryTreeNode> entry) = 0;
  virtual std::unique_ptr<TEntryTreeNode> TakeEntry(TEntryTreeNode *entry) = 0;
  virtual void MoveEntry(TEntryTreeNode *entry, TEntryTreeNode *parent, int index) = 0;
  virtual void RenameEntry(TEntryTreeNode *entry, const std::string &title) = 0;
  // After a change: the tree as a rebuild followed by selecting entry shows it (none: the rebuild
  // alone), the editor showing entry, and the focus in the editor when focusEditor is true.
  virtual void ShowTreeChange(TEntryTreeNode *entry, bool focusEditor) = 0;
};

// A base that knows whether it runs for the first time.
class TNodeCommand : public QUndoCommand {
public:
  explicit TNodeCommand(INodeCommandTarget &target) : FTarget(target) {}

protected:
  // True on the run that push() makes.
  bool FirstRun() {
    const bool first = !FDone;
    FDone = true;
    return first;
  }
  INodeCommandTarget &FTarget;

private:
  bool FDone = false;
};

// A new entry titled title as the last child of parent (the root when null); previous is the
// entry selected before, which undo selects again.
class TAddEntryCommand : public TNodeCommand {
public:
  TAddEntryCommand(INodeCommandTarget &target, TEntryTreeNode *parent, int index, std::string title,
                   TEntryTreeNode *previous);
  // The same with a ready entry, which may carry a subtree (an import).
  TAddEntryCommand(INodeCommandTarget &target, TEntryTreeNode *parent, int index,
                   std::unique_ptr<TEntryTreeNode> entry, TEntryTreeNode *previous);
  ~TAddEntryCommand() override;
  void redo() override;
  void undo() override;
  TEntryTreeNode *Entry() const { return FEntry; }

private:
  TEntryTreeNode *FParent;
  int FIndex;
  TEntryTreeNode *FPrevious;
  TEntryTreeNode *FEntry = nullptr;
  std::unique_ptr<TEntryTreeNode> FHeld; // the entry while undone
};

// Deletes entry with its subtree; undo puts them back at their place.
class TDeleteEntryCommand : public TNodeCommand {
public:
  TDeleteEntryCommand(INodeCommandTarget &target, TEntryTreeNode *entry);
  ~TDeleteEntryCommand() override;
  void redo() override;
  void undo() override;

private:
  TEntryTreeNode *FEntry;
  TEntryTreeNode *FParent;
  int FIndex;
  std::unique_ptr<TEntryTreeNode> FHeld; // the entry while deleted
};

class TRenameEntryCommand : public TNodeCommand {
public:
  TRenameEntryCommand(INodeCommandTarget &target, TEntryTreeNode *entry, std::string title);
  void redo() override;
  void undo() override;

private:
  TEntryTreeNode *FEntry;
  std::string FOldTitle, FNewTitle;
};

// Moves entry to index among parent's children (counted once it has left its old place, as
// TDataModel::MoveNode counts); Move Up, Move Down and drops.
class TMoveEntryCommand : public TNodeCommand {
public:
  TMoveEntryCommand(INodeCommandTarget &target, TEntryTreeNode *entry, TEntryTreeNode *parent,
                    int index);
  void redo() override;
  void undo() override;

private:
  TEntryTreeNode *FEntry;
  TEntryTreeNode *FOldParent, *FNewParent;
  int FOldIndex, FNewIndex;
};

// The whole notebook replaced by another model (a restored backup); undo puts back the one it
// replaced, with the very entries that earlier steps refer to. swap puts the model it is given in
// place of the notebook's, shows it and returns the one it replaced.
class TReplaceNotebookCommand : public QUndoCommand {
public:
  using TSwap = std::function<std::unique_ptr<TDataModel>(std::unique_ptr<TDataModel>)>;
  TReplaceNotebookCommand(TSwap swap, std::unique_ptr<TDataModel> model);
  ~TReplaceNotebookCommand() override;
  void redo() override;
  void undo() override;

private:
  TSwap FSwap;
  std::unique_ptr<TDataModel> FHeld; // the model not shown
};
