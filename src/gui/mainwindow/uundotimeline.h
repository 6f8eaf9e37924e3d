#pragma once
// TUndoTimeline: the window's one history of changes to the notebook, in the order they were
// made: node commands (unodecommands.h), typing in an entry (utextsteps.h) and a restored backup.
// Undo and Redo take back and make again the most recent change of whichever kind, wherever the
// focus is in the window (the editor's own Undo and Redo keys come here too); their actions are
// greyed when there is nothing to undo or redo.
//
// The modified mark follows the history: back at the step where the notebook was last saved or
// loaded, the mark goes; one step away, it comes back. An edit outside the history (a new
// password) makes the saved state unreachable by undo until the next save.

#include <QObject>

class QAction;
class QUndoCommand;
class QUndoStack;
class QWidget;
class TOpenNotebook;

class TUndoTimeline : public QObject {
  Q_OBJECT
public:
  // undo, redo: the actions whose state follows the history. editor: the text editor, whose own
  // Undo and Redo keys are left to those actions.
  TUndoTimeline(TOpenNotebook &notebook, QAction *undo, QAction *redo, QWidget *editor,
                QObject *parent);

  // Runs step for the first time (QUndoCommand::redo) and records it; a step may merge into the
  // one before it (QUndoCommand::mergeWith).
  void Push(QUndoCommand *step);
  // The steps pushed from BeginGroup to EndGroup become one step: one Undo takes them all back
  // (pasting an image adds the attachment and types its reference). Groups do not nest.
  void BeginGroup();
  void EndGroup();
  // back: Undo; otherwise Redo. Nothing happens when there is nothing to undo or redo, or while
  // a step is being undone or redone.
  void Step(bool back);
  // Whether a step is being undone or redone now.
  bool Stepping() const { return FStepping; }

  // The notebook was replaced, emptied or locked: the steps, which refer to its entries, go. The
  // modified mark stays.
  void Forget();
  // An edit outside the history: undoing no longer reaches the saved notebook.
  void EditedOutside();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The modified mark after the history moved: clear exactly when it is at the saved state.
  void HistoryMoved();
  void UpdateActions();

  TOpenNotebook &FNotebook;
  QAction *FUndo, *FRedo;
  QUndoStack *FStack;
  bool FStepping = false;
};
