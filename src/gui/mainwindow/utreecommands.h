#pragma once
// TTreeCommands: the node commands (add, rename, delete, move, drop) as steps of an undo history
// (unodecommands.h), and Undo and Redo. Undo and Redo act on the tree's history unless the editor
// has the focus; then they act on the editor's text, which keeps its own history while an entry
// is shown. Each step changes the tree through the target (the expansion rule) and marks the
// notebook modified.
//
// The modified mark follows the history: back at the step where the notebook was last saved or
// loaded, the mark goes; one step away, it comes back. An edit outside the history (typing, a new
// password) makes the saved state unreachable by undo until the next save.

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class IDialogSeam;
class INodeCommandTarget;
class QAction;
class QUndoStack;
class QWidget;
class TEntryTreeNode;
class THushleafEditor;
class TNodeCommand;
class TOpenNotebook;

class TTreeCommands : public QObject {
  Q_OBJECT
public:
  // window: the parent of the questions (seam) and of this object. current: the selected entry.
  // undo, redo: the actions whose state follows the history and the focus.
  TTreeCommands(QWidget *window, IDialogSeam *seam, TOpenNotebook &notebook,
                INodeCommandTarget &target, std::function<TEntryTreeNode *()> current,
                THushleafEditor *editor, QAction *undo, QAction *redo);

  void AddSibling();
  void NewSibling();
  void AddChild();
  void Rename();
  void Delete();
  // Move Up and Move Down stay among the siblings; nothing happens past either end.
  void MoveUp();
  void MoveDown();
  // The selected entry dragged onto target: it becomes target's last child.
  void DropOnto(TEntryTreeNode *target);
  // back: Undo; otherwise Redo.
  void Step(bool back);

  // The tree was replaced or emptied: the steps, which refer to its entries, go. The modified
  // mark stays.
  void Forget();
  // An edit outside the history: undoing no longer reaches the saved notebook.
  void EditedOutside();

private:
  // The title the user confirmed, taken exactly as typed; false on Cancel or an empty title.
  bool AskNewTitle(const char *captionKey, const QString &defaultTitle, std::string &title);
  // A node command may not put entries deeper than KMaxEntryDepth; says so when it would.
  bool RefuseTooDeep(int deepestLevel);
  void Push(TNodeCommand *command);
  // The modified mark after the history moved: clear exactly when it is at the saved state.
  void HistoryMoved();
  void UpdateActions();

  QWidget *FWindow;
  IDialogSeam *FSeam;
  TOpenNotebook &FNotebook;
  INodeCommandTarget &FTarget;
  std::function<TEntryTreeNode *()> FCurrent;
  THushleafEditor *FEditor;
  QAction *FUndo, *FRedo;
  QUndoStack *FStack;
};
