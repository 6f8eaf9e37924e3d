#include "gui/mainwindow/ueditorbinding.h"

#include "core/markdown/usynhighlightermarkdown.h"
#include "core/notebook/udatamodel.h"
#include "gui/editor/ufindbar.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/mainwindow/uopennotebook.h"

#include <QScopedValueRollback>

TEditorBinding::TEditorBinding(THushleafEditor *editor, TOpenNotebook &notebook, QObject *parent)
    : QObject(parent), FEditor(editor), FNotebook(notebook),
      FHighlighter(std::make_unique<TSynMarkdownSyn>()) {
  // The widget brings its usual key bindings; soft wrap at the right edge.
  FEditor->SetHighlighter(FHighlighter.get());
  FEditor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  connect(FEditor, &QPlainTextEdit::textChanged, this, &TEditorBinding::TextChanged);
  // Find and replace in the shown body; the editor owns the bar.
  new TFindBar(FEditor);
}

TEditorBinding::~TEditorBinding() = default;

void TEditorBinding::Show(TEntryTreeNode *entry) {
  Commit();
  // Reset also when filling fails.
  const QScopedValueRollback filling(FFilling, true);
  FEntry = entry;
  FDirty = false;
  // Enabled first: whoever follows the text (the preview) reads a disabled editor as no entry.
  FEditor->setEnabled(entry != nullptr);
  FEditor->SetTextClearingMarkers(entry ? QString::fromStdString(entry->Content) : QString());
}

void TEditorBinding::TextChanged() {
  if (FFilling || !FEntry)
    return;
  // The body is copied into the entry when someone reads the model, not on every key.
  FDirty = true;
  emit Edited();
}

void TEditorBinding::Commit() {
  if (!FDirty || !FEntry)
    return;
  FDirty = false;
  FNotebook.Document().Model().SetNodeContent(FEntry, FEditor->LinesText().toStdString());
}
