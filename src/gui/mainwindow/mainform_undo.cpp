// TMainForm: the history of node commands, and Edit's Undo and Redo. Undo and Redo act on the
// tree's history unless the editor has the focus; then they act on the editor's text, which
// keeps its own history while an entry is shown.
//
// The modified mark follows the history: back at the step where the notebook was last saved or
// loaded, the mark goes; one step away, it comes back. An edit outside the history (typing, a new
// password) makes the saved state unreachable by undo until the next save.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/unotebookdocument.h"
#include "gui/editor/usynedit.h"

#include <QApplication>
#include <QUndoStack>

void TMainForm::SetUpUndo() {
  // Which history Undo and Redo serve depends on the focus; their state follows it.
  connect(qApp, &QApplication::focusChanged, this, &TMainForm::UpdateUndoActions);
  connect(ui->FEditor, &QPlainTextEdit::undoAvailable, this, &TMainForm::UpdateUndoActions);
  connect(ui->FEditor, &QPlainTextEdit::redoAvailable, this, &TMainForm::UpdateUndoActions);
  UpdateUndoActions();
}

void TMainForm::PushNodeCommand(TNodeCommand *command) {
  FUndoStack->push(command);
  HistoryMoved();
}

void TMainForm::HistoryMoved() {
  const bool modified = !FUndoStack->isClean();
  if (modified != FDocument->Modified()) {
    if (modified) {
      FDocument->SetModified();
    } else {
      FDocument->SetUnmodified();
      // Back at what the file holds: a recovery copy would only offer the undone steps again.
      DropRecoveryCopy(FDocument->FileName());
    }
    UpdateTitle();
  }
  if (modified)
    ScheduleRecoveryCopy();
  UpdateUndoActions();
}

void TMainForm::ActionUndoExecute() {
  StepHistory(true);
}

void TMainForm::ActionRedoExecute() {
  StepHistory(false);
}

void TMainForm::StepHistory(bool back) {
  if (QApplication::focusWidget() == ui->FEditor) {
    back ? ui->FEditor->undo() : ui->FEditor->redo();
    return;
  }
  if (!(back ? FUndoStack->canUndo() : FUndoStack->canRedo()))
    return;
  back ? FUndoStack->undo() : FUndoStack->redo();
  HistoryMoved();
}

void TMainForm::UpdateUndoActions() {
  const bool editorFocused = QApplication::focusWidget() == ui->FEditor;
  const QTextDocument *text = ui->FEditor->document();
  ui->ActionUndo->setEnabled(editorFocused ? text->isUndoAvailable() : FUndoStack->canUndo());
  ui->ActionRedo->setEnabled(editorFocused ? text->isRedoAvailable() : FUndoStack->canRedo());
}
