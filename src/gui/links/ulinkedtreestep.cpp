/*
 * Runs a tree change and the link edits that follow from it as one undo command; undo puts the old
 * bodies back before it reverses the change.
 */
#include "gui/links/ulinkedtreestep.h"

#include "gui/links/uentrylinks.h"

TLinkedTreeStep::TLinkedTreeStep(QUndoCommand *change, TLinkRewrite rewrite, TEntryLinks &links)
    : FChange(change), FRewrite(std::move(rewrite)), FLinks(links) {
  setText(change->text());
}

TLinkedTreeStep::~TLinkedTreeStep() = default;

void TLinkedTreeStep::redo() {
  FChange->redo();
  if (!FWorkedOut) {
    FWorkedOut = true;
    FNew = FRewrite.NewBodies(FLinks.Root());
    FOld.reserve(FNew.size());
    // The old bodies are copied before ReplaceBodies runs, as undo restores from them.
    for (const auto &[entry, text] : FNew)
      FOld.emplace_back(entry, entry->Content);
  }
  if (!FNew.empty())
    FLinks.ReplaceBodies(FNew);
}

void TLinkedTreeStep::undo() {
  if (!FOld.empty())
    FLinks.ReplaceBodies(FOld);
  FChange->undo();
}
