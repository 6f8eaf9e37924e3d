#pragma once
// TLinkedTreeStep: a rename or a move of an entry together with the rewriting of the links that
// led to it (core/notebook/ulinks.h, TLinkRewrite), as one step of the window's undo timeline.
// The new bodies are worked out the first time the step runs, right after the change, and kept
// with the old ones for undo and redo.

#include "core/notebook/ulinks.h"

#include <QUndoCommand>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TEntryLinks;

class TLinkedTreeStep : public QUndoCommand {
public:
  // Takes change (a node command), which runs first on redo and last on undo.
  TLinkedTreeStep(QUndoCommand *change, TLinkRewrite rewrite, TEntryLinks &links);
  ~TLinkedTreeStep() override;
  void redo() override;
  void undo() override;

private:
  std::unique_ptr<QUndoCommand> FChange;
  TLinkRewrite FRewrite;
  TEntryLinks &FLinks;
  bool FWorkedOut = false;
  std::vector<std::pair<TEntryTreeNode *, std::string>> FOld, FNew;
};
