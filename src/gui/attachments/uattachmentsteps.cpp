/*
 * Carries out and reverses one change to an entry's attachments. The factories only record the
 * change; redo() makes it and undo() reverses it, and both then report the entry through FChanged.
 * An attachment moves between the entry and FHeld, so it is in one of the two at a time. FIndex
 * stays right only if steps are undone and redone in strict order.
 */
#include "gui/attachments/uattachmentsteps.h"

#include "core/notebook/uentrytreenode.h"

#include <utility>

TAttachmentStep::TAttachmentStep(TKind kind, TEntryTreeNode *entry, int index, TChanged changed)
    : FKind(kind), FEntry(entry), FIndex(index), FChanged(std::move(changed)) {}

TAttachmentStep *TAttachmentStep::Add(TEntryTreeNode *entry, TAttachment attachment,
                                      TChanged changed) {
  // The size before the insertion is the index the new attachment will have: with two present it
  // goes in at 2.
  auto *step = new TAttachmentStep(TKind::Add, entry, static_cast<int>(entry->Attachments.size()),
                                   std::move(changed));
  step->FHeld = std::move(attachment);
  return step;
}

TAttachmentStep *TAttachmentStep::Remove(TEntryTreeNode *entry, int index, TChanged changed) {
  return new TAttachmentStep(TKind::Remove, entry, index, std::move(changed));
}

TAttachmentStep *TAttachmentStep::Rename(TEntryTreeNode *entry, int index, std::string newName,
                                         TChanged changed) {
  auto *step = new TAttachmentStep(TKind::Rename, entry, index, std::move(changed));
  step->FOtherName = std::move(newName);
  return step;
}

void TAttachmentStep::PutIn() {
  FEntry->Attachments.insert(FEntry->Attachments.begin() + FIndex, std::move(FHeld));
  FHeld = TAttachment();
}

void TAttachmentStep::TakeOut() {
  FHeld = std::move(FEntry->Attachments[static_cast<std::size_t>(FIndex)]);
  FEntry->Attachments.erase(FEntry->Attachments.begin() + FIndex);
}

void TAttachmentStep::SwapName() {
  // Swapping is its own inverse, so redo and undo share it: after the first run FOtherName holds
  // the old name, after an undo the new one again.
  std::swap(FEntry->Attachments[static_cast<std::size_t>(FIndex)].Name, FOtherName);
}

void TAttachmentStep::redo() {
  switch (FKind) {
  case TKind::Add:
    PutIn();
    break;
  case TKind::Remove:
    TakeOut();
    break;
  case TKind::Rename:
    SwapName();
    break;
  }
  FChanged(FEntry);
}

void TAttachmentStep::undo() {
  switch (FKind) {
  case TKind::Add:
    TakeOut();
    break;
  case TKind::Remove:
    PutIn();
    break;
  case TKind::Rename:
    SwapName();
    break;
  }
  FChanged(FEntry);
}
