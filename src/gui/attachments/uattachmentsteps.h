#pragma once
// The undoable changes to an entry's attachments, as steps of the window's undo timeline: adding
// one, removing one, renaming one. A step holds its entry as the node commands do; the timeline
// forgets its steps whenever the tree is replaced.

#include "core/notebook/uattachment.h"

#include <QUndoCommand>

#include <functional>

class TEntryTreeNode;

class TAttachmentStep : public QUndoCommand {
public:
  // Called after every change (first run, undo, redo) with the entry that changed.
  using TChanged = std::function<void(TEntryTreeNode *entry)>;

  // Adds attachment as the last of entry's (its name must be free there).
  static TAttachmentStep *Add(TEntryTreeNode *entry, TAttachment attachment, TChanged changed);
  // Removes the attachment at index.
  static TAttachmentStep *Remove(TEntryTreeNode *entry, int index, TChanged changed);
  // Gives the attachment at index the name newName (which must be free there).
  static TAttachmentStep *Rename(TEntryTreeNode *entry, int index, std::string newName,
                                 TChanged changed);

  void redo() override;
  void undo() override;

private:
  enum class TKind { Add, Remove, Rename };
  TAttachmentStep(TKind kind, TEntryTreeNode *entry, int index, TChanged changed);
  // Puts the held attachment in at FIndex, or takes the one at FIndex out into the hold.
  void PutIn();
  void TakeOut();
  void SwapName();

  TKind FKind;
  TEntryTreeNode *FEntry;
  int FIndex;
  TAttachment FHeld;      // the attachment while it is not in the entry
  std::string FOtherName; // for a rename: the name it does not have now
  TChanged FChanged;
};
