#include "gui/history/urestoreversionstep.h"

#include "core/notebook/udatamodel.h"
#include "gui/mainwindow/ueditorbinding.h"
#include "gui/mainwindow/unodecommands.h"
#include "gui/mainwindow/uopennotebook.h"

#include <utility>

TRestoreVersionStep::TRestoreVersionStep(INodeCommandTarget &target, TEditorBinding &binding,
                                         TOpenNotebook &notebook, TEntryTreeNode *entry,
                                         std::string title, std::string content)
    : FTarget(target), FBinding(binding), FNotebook(notebook), FEntry(entry),
      FTitle(std::move(title)), FContent(std::move(content)) {}

void TRestoreVersionStep::Swap() {
  // Typing not yet in the model belongs to the text this step replaces or brings back.
  FBinding.Commit();
  std::string title = FEntry->Title;
  if (title != FTitle)
    FTarget.RenameEntry(FEntry, FTitle);
  FTitle = std::move(title);
  std::string content = FEntry->Content;
  FNotebook.Document().Model().SetNodeContent(FEntry, FContent);
  FContent = std::move(content);
  // Selecting the entry shows its new body in the editor.
  FTarget.ShowTreeChange(FEntry, false);
}

void TRestoreVersionStep::redo() {
  Swap();
}

void TRestoreVersionStep::undo() {
  Swap();
}
