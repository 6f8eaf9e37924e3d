#pragma once
// TTrashWindow: Entry > Trash…, a window of its own listing the notebook's trash (title, where it
// goes back, when it was deleted; newest first) with Restore (a step of the window's undo
// timeline), Delete for Good and Empty Trash (both asked first; they cannot be undone, and the
// undo history goes with them, since its steps may refer to the entries removed). It follows every
// change of the notebook while shown, and hides and lets go of the entries when the notebook locks.

#include <QDialog>

#include <functional>

class IDialogSeam;
class INodeCommandTarget;
class QAction;
class QMainWindow;
class QMenu;
class QPushButton;
class QTreeView;
class TDataModel;
class TOpenNotebook;
class TTrashListModel;
class TUndoTimeline;

class TTrashWindow : public QDialog {
  Q_OBJECT
public:
  struct TParts {
    QMainWindow *Window;
    IDialogSeam *Seam;
    TOpenNotebook &Notebook;
    TUndoTimeline &Timeline;
    INodeCommandTarget &Target;          // the node commands' target (the tree's expansion rule)
    QMenu *EntryMenu;                    // gets Trash…
    std::function<TDataModel *()> Model; // the notebook shown, without flushing the editor
  };
  explicit TTrashWindow(const TParts &parts);

  QAction *ShowAction() const { return FShow; }
  QTreeView *List() const { return FList; }
  TTrashListModel *ListModel() const { return FListModel; }

  // The commands on the selected row, and Empty Trash; for the buttons and tests.
  void RestoreSelected();
  void PurgeSelected();
  void EmptyTrash();

private:
  void ShowWindow();
  void Refresh();
  void UpdateButtons();
  int SelectedRow() const;
  // After a removal for good: the history goes, the notebook is changed.
  void Removed();

  TParts FParts;
  QAction *FShow;
  QTreeView *FList;
  TTrashListModel *FListModel;
  QPushButton *FRestore, *FPurge, *FEmpty;
};

// Made once by the window; owned by it.
TTrashWindow *SetUpTrash(const TTrashWindow::TParts &parts);
