#pragma once
// THistoryCommands: Entry > History... opens the history window (uhistorywindow.h) for the
// selected entry, and Entry > Clear History of Notebook... removes every entry's earlier
// versions after the user confirms. In the window, "Restore This Version" makes the version the
// entry's title and body as one step of the undo timeline (urestoreversionstep.h), and "Clear
// History" removes the entry's versions after the user confirms. Clearing is no step: it cannot be
// undone, and it reaches the file with the next save, so the notebook counts as modified.
//
// The window is modal over the main window and closes when the notebook locks or is read anew.

#include <QObject>
#include <QPointer>

#include <functional>

class IDialogSeam;
class INodeCommandTarget;
class QAction;
class QMainWindow;
class QMenu;
class TEditorBinding;
class TEntryTreeNode;
class THistoryWindow;
class TOpenNotebook;
class TUndoTimeline;

struct THistoryParts {
  QMainWindow *Window;
  IDialogSeam &Seam;
  TOpenNotebook &Notebook;
  TEditorBinding &Binding;
  TUndoTimeline &Timeline;
  INodeCommandTarget &Target; // changes the title in the tree and shows the restored entry
  QMenu *EntryMenu;           // gets both commands at its end
  QMenu *TreePopup;           // gets History... at its end (none: null)
  std::function<TEntryTreeNode *()> Current; // the selected entry, or nullptr
};

class THistoryCommands : public QObject {
  Q_OBJECT
public:
  explicit THistoryCommands(const THistoryParts &parts);

  // The commands, for the menus and tests.
  void ShowHistory();
  void ClearNotebookHistory();
  // The open history window, or null.
  THistoryWindow *Window() const;

private:
  void Restore(int version);
  void ClearEntryHistory();
  bool Confirm(const char *messageKey);
  void CloseWindow();
  void UpdateActions();

  THistoryParts FParts;
  QAction *FShow, *FClearAll;
  QPointer<THistoryWindow> FWindow;
  TEntryTreeNode *FEntry = nullptr; // the entry the window shows
};

// Made once by the window; owned by it.
THistoryCommands *SetUpHistory(const THistoryParts &parts);
