#include "gui/mainwindow/uundotimeline.h"

#include "gui/mainwindow/uopennotebook.h"

#include <QAction>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QUndoStack>
#include <QWidget>

TUndoTimeline::TUndoTimeline(TOpenNotebook &notebook, QAction *undo, QAction *redo, QWidget *editor,
                             QObject *parent)
    : QObject(parent), FNotebook(notebook), FUndo(undo), FRedo(redo), FStack(new QUndoStack(this)) {
  // Undoing back to a saved state clears the modified mark again.
  connect(&FNotebook, &TOpenNotebook::saved, FStack, &QUndoStack::setClean);
  connect(FStack, &QUndoStack::canUndoChanged, this, &TUndoTimeline::UpdateActions);
  connect(FStack, &QUndoStack::canRedoChanged, this, &TUndoTimeline::UpdateActions);
  editor->installEventFilter(this);
  UpdateActions();
}

bool TUndoTimeline::eventFilter(QObject *watched, QEvent *event) {
  // A text editor claims Undo and Redo keys before the window's shortcuts see them; refused
  // here, they reach the window's actions.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QAction *action : {FUndo, FRedo})
      for (const QKeySequence &shortcut : action->shortcuts())
        if (shortcut == pressed) {
          event->ignore();
          return true;
        }
  }
  return QObject::eventFilter(watched, event);
}

void TUndoTimeline::Push(QUndoCommand *step) {
  FStack->push(step);
  HistoryMoved();
}

void TUndoTimeline::BeginGroup() {
  FStack->beginMacro(QString());
}

void TUndoTimeline::EndGroup() {
  FStack->endMacro();
  HistoryMoved();
}

void TUndoTimeline::Step(bool back) {
  if (FStepping || !(back ? FStack->canUndo() : FStack->canRedo()))
    return;
  {
    // A step shows what it changes: what that showing changes is no step of its own.
    const QScopedValueRollback stepping(FStepping, true);
    back ? FStack->undo() : FStack->redo();
  }
  HistoryMoved();
}

void TUndoTimeline::HistoryMoved() {
  if (FStack->isClean())
    FNotebook.SetModified(false);
  else
    FNotebook.Edit();
  UpdateActions();
}

void TUndoTimeline::Forget() {
  FStack->clear();
  if (FNotebook.Document().Modified())
    FStack->resetClean();
  UpdateActions();
}

void TUndoTimeline::EditedOutside() {
  FStack->resetClean();
}

void TUndoTimeline::UpdateActions() {
  FUndo->setEnabled(FStack->canUndo());
  FRedo->setEnabled(FStack->canRedo());
}
