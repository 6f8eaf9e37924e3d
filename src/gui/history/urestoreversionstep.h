#pragma once
// Restoring an earlier version of an entry as one step of the window's undo timeline: the entry's
// title and body become the version's, and undo brings back the ones it had. The title changes
// through the tree's target (which tells the tree view); afterwards the entry is shown selected,
// its body in the editor. A step holds its entry as the node commands do; the timeline forgets its
// steps whenever the tree is replaced.

#include <QUndoCommand>

#include <string>

class INodeCommandTarget;
class TEditorBinding;
class TEntryTreeNode;
class TOpenNotebook;

class TRestoreVersionStep : public QUndoCommand {
public:
  TRestoreVersionStep(INodeCommandTarget &target, TEditorBinding &binding, TOpenNotebook &notebook,
                      TEntryTreeNode *entry, std::string title, std::string content);
  void redo() override;
  void undo() override;

private:
  // Puts the held title and body into the entry and holds the ones it had.
  void Swap();

  INodeCommandTarget &FTarget;
  TEditorBinding &FBinding;
  TOpenNotebook &FNotebook;
  TEntryTreeNode *FEntry;
  std::string FTitle, FContent; // the ones the entry does not have now
};
