#pragma once
// TAttachmentPanel: the files an entry keeps (uattachment.h), listed under the editor with name,
// size and an icon for the type, and the commands on them: Entry > Attach File…, files dropped
// onto the editor or onto an entry of the tree, an image pasted into the editor (kept as PNG under
// a new name, with a "![](NAME)" reference typed at the cursor, the two one step to undo), and
// open, save elsewhere, rename and remove for the selected one. Every change is a step of the
// window's undo timeline.
//
// The panel shows while the shown entry has attachments and the notebook is not locked. Opening
// one writes a copy into a private folder (uattachmentopener.h), removed when the notebook locks
// and when the window goes.

#include "gui/attachments/uattachmentopener.h"

#include <QDockWidget>
#include <QStringList>

#include <functional>

class IDialogSeam;
class QAction;
class QListWidget;
class QMainWindow;
class QMenu;
class QMimeData;
class QToolButton;
class QTreeView;
class TEditorBinding;
class TEntryTreeNode;
class THushleafEditor;
class TMarkdownPreview;
class TOpenNotebook;
class TUndoTimeline;
struct TAttachment;

class TAttachmentPanel : public QDockWidget {
  Q_OBJECT
public:
  struct TParts {
    QMainWindow *Window;
    IDialogSeam *Seam;
    TOpenNotebook &Notebook;
    TEditorBinding &Binding;
    TUndoTimeline &Timeline;
    THushleafEditor *Editor;
    QTreeView *Tree;           // its model is a TEntryTreeModel
    QMenu *EntryMenu;          // gets Attach File…
    TMarkdownPreview *Preview; // shown again when an entry's attachments change
  };
  explicit TAttachmentPanel(const TParts &parts);
  ~TAttachmentPanel() override;

  QAction *AttachAction() const { return FAttach; }
  QListWidget *List() const { return FList; }

  // The commands, for the buttons, the menu and tests. Each tells the user what went wrong.
  void AttachFiles(TEntryTreeNode *entry, const QStringList &paths);
  void AttachPastedImage(const QImage &image);
  void OpenSelected();
  void SaveSelected();
  void RenameSelected();
  void RemoveSelected();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void AskAndAttach();
  // Adds one attachment as a step; false (and a message) when the size limits refuse it.
  bool Add(TEntryTreeNode *entry, TAttachment attachment);
  // Whether the size limits let attachment join the notebook; when not, says so.
  bool Fits(const TAttachment &attachment);
  // Files or an image the editor is given (paste, drop): whether they are for the panel, and
  // with take, takes them.
  bool TakeData(const QMimeData *mime, bool take);
  static QStringList LocalFiles(const QMimeData *mime);
  void Changed(TEntryTreeNode *entry);
  void Refresh();
  int SelectedIndex() const;
  void Error(const QString &text);

  TParts FParts;
  TAttachmentOpener FOpener;
  QAction *FAttach;
  QListWidget *FList;
  QToolButton *FOpen, *FSave, *FRename, *FRemove;
};
