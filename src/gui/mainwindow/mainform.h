#pragma once
// TMainForm: the main window. It owns the open notebook (FDocument), shows its entries in the
// tree view and the selected entry's body in the editor, and runs every command of the program:
// the document decides what a command does to the notebook and its file, the window asks the
// user and shows the result.
// Sources by concern: mainform.cpp (start-up, tree, editor binding), mainform_commands.cpp
// (actions, captions, menus, tool bar), mainform_nodes.cpp (node commands, drag and drop),
// mainform_undo.cpp (the history of node commands, Undo and Redo), mainform_documents.cpp
// (New/Open/Save, save question, close check), mainform_recent.cpp (recent-files menu),
// mainform_tools.cpp (tool windows), mainform_lock.cpp (Lock, the automatic lock and unlocking),
// mainform_sync.cpp (the file changed elsewhere), mainform_backups.cpp (backups),
// mainform_recovery.cpp (recovery after a crash).
//
// The tree view shows the document's model through TEntryTreeModel (uentrytreemodel.h), which
// tells the view of each change as it happens. After every change the view shows what a full
// rebuild followed by selecting the affected entry would show: expanded are the first top-level
// entry with all its descendants, the ancestors of the selected entry, and the selected entry
// with all its descendants; every other node is collapsed. The window brings the view there by
// changing only the nodes that can differ (those the user expanded or collapsed since, those of
// the last and the new selection, and those the change moved), so a command costs the same in a
// notebook of ten entries and of ten thousand.
//
// Reading the model: the editor keeps the body being typed and copies it into the entry only when
// someone reads the model. The document runs CommitEditor before any read (see "Edits not yet in
// the model" in unotebookdocument.h), so a new reader needs nothing but Document() or Model().
//
// Changing the tree: node commands go through the undo history (unodecommands.h). Code that
// changes the entry tree in any other way (replacing or merging the model: a reload, a merge with
// the file, a restored backup or recovery copy) calls BuildTree (or ShowReplacedModel)
// afterwards, which also forgets the history, whose steps refer to entries.

#include "core/crypto/usecret.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/mainwindow/unodecommands.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFileSystemWatcher;
class QTimer;
class TRecoveryWriter;
class QMenu;
class QSessionManager;
class QUndoStack;
class TDataModel;
class TEntryTreeModel;
class TEntryTreeNode;
class TFormAbout;
class TLockWidget;
class TScreenLockWatch;
class QTimer;
struct TLoadedNotebook;
class TMainForm;
class TNotebookDocument;
class TSecret;
class TSynMarkdownSyn;
class TMarkdownPreview;
class QTimer;

namespace Ui {
class TMainForm;
}

// "system" gives "en"; any other setting is returned unchanged (exact, case-sensitive).
std::string ResolveLanguage(const std::string &setting);
// Where the update check looks for the updater: "updater" in the program's own folder.
QString UpdaterPath();

class TMainForm : public QMainWindow, private INodeCommandTarget {
  Q_OBJECT
public:
  // seam: asks the user everything (not owned). arguments: the command line without the program.
  TMainForm(IDialogSeam *seam, const QStringList &arguments, QWidget *parent = nullptr);
  ~TMainForm() override;

  // --- state, tree view and editor binding (mainform.cpp) ---
  void UpdateTitle();
  void SetModified();
  void ShowEntry(TEntryTreeNode *entry);
  void TreeSelectionChanged();
  void EditorChange();
  // Shows the model afresh: the first top-level entry expanded with its descendants, nothing
  // selected. Forgets the history of node commands.
  void BuildTree();
  // A node of the tree view is an index of its model (TEntryTreeModel); ImageIndexRole gives its
  // icon. NodeToEntry is null for an invalid or foreign index, FindTreeNode invalid for an entry
  // the tree does not show.
  TEntryTreeNode *NodeToEntry(const QModelIndex &node) const;
  QModelIndex FindTreeNode(const TEntryTreeNode *entry) const;
  void SelectEntry(TEntryTreeNode *entry, bool focusEditor);
  void SelectFirstEntry(bool focusEditor);
  void TreeExpanded(const QModelIndex &node);
  void TreeCollapsed(const QModelIndex &node);
  // Copies the editor's text into the entry it shows, when it changed since. The document runs
  // this before anyone reads its model.
  void CommitEditor();

  // --- captions (mainform_commands.cpp) ---
  void ApplyCaptions();

  // --- drag and drop (mainform_nodes.cpp), for the tree view ---
  bool AskEntryTitle(const QString &caption, const QString &prompt, const QString &defaultTitle,
                     QString &title);
  // source: the widget the drag came from (null when it came from another program); x, y in the
  // tree's viewport.
  bool TreeDragOver(QObject *source, int x, int y);
  void TreeDragDrop(QObject *source, int x, int y);

  // --- recent-files menu (mainform_recent.cpp) ---
  void BuildRecentMenu();

  // The About window, created once by the program after this window (not owned).
  void SetAboutForm(TFormAbout *about) { FAboutForm = about; }

  // --- lock (mainform_lock.cpp) ---
  // Whether the window shows the lock in place of the notebook.
  bool IsLocked() const { return FLocked; }
  // Locks as the automatic lock does: encrypted when the notebook has a password, otherwise
  // only hidden. Modal windows open over this one are closed first.
  void AutoLock();
  // The time without input after which AutoLock runs; zero or less turns it off. Set from the
  // settings at start and after the Settings command.
  void SetAutoLockInterval(std::chrono::milliseconds interval);
  std::chrono::milliseconds AutoLockInterval() const;

  // Read access for the tool windows and tests.
  const TNotebookDocument &Document() const { return *FDocument; }
  TDataModel *Model() const;
  TEntryTreeNode *CurrentEntry() const { return FCurrentEntry; }
  QString FileName() const;
  bool Modified() const;

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
  // The commands, each run by its action (ActionNew runs ActionNewExecute, and so on).
  // mainform_commands.cpp
  void ActionCutExecute();
  void ActionCopyExecute();
  void ActionPasteExecute();
  void ActionExitExecute();
  // mainform_undo.cpp
  void ActionUndoExecute();
  void ActionRedoExecute();
  // mainform_nodes.cpp
  void ActionAddSiblingExecute();
  void ActionNewSiblingExecute();
  void ActionAddChildExecute();
  void ActionRenameExecute();
  void ActionDeleteExecute();
  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  // mainform_documents.cpp
  void ActionNewExecute();
  void ActionOpenExecute();
  void ActionSaveExecute();
  void ActionSaveAsExecute();
  void ActionSetPasswordExecute();
  // mainform_backups.cpp
  void ActionRestoreBackupExecute();
  // mainform_recent.cpp
  void RecentFileClick(QAction *item);
  void ClearRecentClick();
  // mainform_tools.cpp
  void ActionSearchExecute();
  void ActionSettingsExecute();
  void ActionPasswordGenExecute();
  void ActionTextEncryptionExecute();
  void ActionCheckUpdatesExecute();
  void ActionAboutExecute();
  // mainform_lock.cpp
  void ActionLockExecute();
  void UnlockRequested();

private:
  // Tests run the commands through their actions; this reaches the few handlers that no action
  // can reach in the state a test needs.
  friend class TMainFormTestAccess;

  struct TActionDef;
  static const std::vector<TActionDef> &ActionDefs();
  void SetUpActions();
  // Every command but Exit (the lock leaves only that one).
  void EnableCommands(bool enabled);
  void SetUpMenus();
  void BindItem(QAction *item, QAction *action);
  // Expands node and every node below it that has children.
  void ExpandWithDescendants(const QModelIndex &node);
  void SetExpanded(const QModelIndex &node, bool expanded);
  // Shows the document's model after it replaced old, which is freed once the tree has let go.
  void ShowReplacedModel(std::unique_ptr<TDataModel> old);
  void CommitDataRequest(QSessionManager &manager);
  TFileDialogOptions NotebookFileOptions() const;
  void OpenFile(const QString &fileName);
  // Asks for the password of fileName until attempt takes one: a wrong password (ELoadError of
  // that kind) brings the prompt back saying so; any other error of attempt passes on. False when
  // the user cancels.
  bool WithPassword(const QString &fileName, const std::function<void(TSecret)> &attempt);
  // TNotebookDocument::Load on another thread, while this thread keeps the window painted.
  TLoadedNotebook LoadNotebook(const std::string &fileName, TSecret password);
  // A copy of the open notebook (a backup, a recovery copy): loaded with the notebook's password,
  // or with one the user gives where that is wrong (a backup from before a password change). A
  // failure is reported; null when nothing was loaded.
  std::unique_ptr<TDataModel> LoadNotebookCopy(const std::string &path);
  // Shows a loaded copy as unsaved changes of the open notebook.
  void ShowNotebookCopy(std::unique_ptr<TDataModel> copy);
  bool SaveDocumentTo(const QString &fileName);
  // Yes whose save does not take place comes back as Cancel.
  TMsgAnswer ConfirmSave();
  // The close check: true when the window may close.
  bool FormCloseQuery();
  // manager: the desktop session asking before it ends, or null for an ordinary close.
  bool CloseCheck(QSessionManager *manager);
  void ReportSettingsError(const QString &reason);
  // mainform_lock.cpp
  void SetUpLock();
  void ApplyLockSettings();
  // encrypt: the notebook is encrypted into memory (it has a password); otherwise only hidden.
  void LockWindow(bool encrypt);
  void ShowUnlocked();

  // --- the tree after a change (mainform.cpp) and the node commands' steps (mainform_undo.cpp) ---
  TEntryTreeNode *InsertEntry(TEntryTreeNode *parent, int index,
                              std::unique_ptr<TEntryTreeNode> entry) override;
  std::unique_ptr<TEntryTreeNode> TakeEntry(TEntryTreeNode *entry) override;
  void MoveEntry(TEntryTreeNode *entry, TEntryTreeNode *parent, int index) override;
  void RenameEntry(TEntryTreeNode *entry, const std::string &title) override;
  void ShowTreeChange(TEntryTreeNode *entry, bool focusEditor) override;
  // Brings the expanded nodes to a rebuild's, with selected as the entry about to be selected.
  void RestoreRebuildExpansion(TEntryTreeNode *selected);
  // Runs a node command's step and keeps the modified mark in line with the history.
  void PushNodeCommand(TNodeCommand *command);
  // The modified mark after the history moved: clear exactly when it is at the saved state.
  void HistoryMoved();
  // A node command may not put entries deeper than KMaxEntryDepth; says so when it would.
  bool RefuseTooDeep(int deepestLevel);
  void SetUpUndo();
  void UpdateUndoActions();
  // Undo (back) or Redo: the editor's text when it has the focus, else the tree's history.
  void StepHistory(bool back);
  // --- keys beside the menus', the window's place kept between starts (mainform_keys.cpp),
  // screen reader texts (mainform_access.cpp), the Markdown preview (mainform_preview.cpp) ---
  void SetUpKeys();
  void ShowTreePopupMenu(); // Shift+F10: the popup menu at the current node
  void LeaveEditor(bool forward);
  void RestoreWindowPlacement();
  void SaveWindowPlacement();
  void SetUpAccessibility();
  void SetUpPreview();
  void ActionPreviewExecute();
  void SchedulePreview();
  void UpdatePreview();

  // --- a notebook changed elsewhere (mainform_sync.cpp) ---
  void SetUpFileWatch();
  // Watches the document's file (and its folder, where a rename puts a new file in its place).
  void WatchFile();
  // The watcher saw a change: checks the file once things have settled.
  void FileChangedOnDisk();
  void CheckFileOnDisk();
  // Right before a save of the document's own file: true when the save may go on. A file changed
  // elsewhere is reloaded (nothing unsaved here) or the user decides (Merge, Save As, Cancel).
  bool ReadyToSave();
  // Loads the file again with the password it has (asking when that fails), keeping the selected
  // entry where it still exists.
  bool ReloadFromDisk();
  // Merges the file as it is now into the window's notebook; the result is shown, unsaved.
  bool MergeFromDisk();
  // Shows the document's model after a reload or a merge replaced old, with the entry at
  // `selected` (a path of titles) selected again where it still exists, and watches the file.
  void ShowModelFromDisk(std::unique_ptr<TDataModel> old,
                         const std::vector<std::pair<std::string, int>> &selected);
  void ShowStatus(const QString &text);
  // --- backups (mainform_backups.cpp) ---
  void ApplyBackupSettings();
  // --- recovery after a crash (mainform_recovery.cpp) ---
  void SetUpRecovery();
  // An edit: the recovery copy is refreshed after a pause in typing.
  void ScheduleRecoveryCopy();
  void RecoveryTimerFired();
  void WriteRecoveryCopyNow();
  // The notebook fileName was saved, or its changes were dropped on purpose.
  void DropRecoveryCopy(const std::string &fileName);
  // After opening: a recovery copy newer than the file is offered.
  void OfferRecoveryCopy();

  std::unique_ptr<Ui::TMainForm> ui;
  IDialogSeam *FSeam;
  QList<QIcon> FToolImages;
  QMenu *TreePopupMenu = nullptr;
  TEntryTreeModel *FTreeModel = nullptr;
  QUndoStack *FUndoStack = nullptr;

  std::unique_ptr<TNotebookDocument> FDocument;
  TEntryTreeNode *FCurrentEntry = nullptr;
  bool FLoadingEntry = false;
  // The entry whose body the editor shows, and whether it was edited since it was copied in.
  TEntryTreeNode *FEditorEntry = nullptr;
  bool FEditorDirty = false;
  // What the expanded nodes follow (see the top of this file): the first top-level entry and the
  // selected entry with its ancestors when the rule was last applied; the nodes the user expanded
  // or collapsed since; the subtrees and parents that node commands changed since.
  TEntryTreeNode *FRuleFirst = nullptr;
  TEntryTreeNode *FRuleSelected = nullptr;
  std::vector<TEntryTreeNode *> FRulePath;
  QList<QPersistentModelIndex> FToggled;
  std::vector<TEntryTreeNode *> FChangedSubtrees;
  std::vector<TEntryTreeNode *> FChangedParents;
  bool FApplyingRule = false;
  bool FSelecting = false; // SelectEntry shows the entry itself
  bool FLoading = false;   // a notebook is being read on another thread
  std::unique_ptr<TSynMarkdownSyn> FHighlighter;
  bool FCentred = false;
  TFormAbout *FAboutForm = nullptr;
  bool FSettingsUnavailable = false;    // the user has been told that settings cannot be stored
  TMarkdownPreview *FPreview = nullptr; // owned by the splitter
  QAction *ActionPreview = nullptr;
  QTimer *FPreviewTimer = nullptr;

  // mainform_lock.cpp
  bool FLocked = false;               // the lock shows in place of the notebook
  std::vector<int> FLockedSelection;  // the selected entry, as child indexes from the root
  TLockWidget *FLockWidget = nullptr; // owned by the window
  QTimer *FIdleTimer = nullptr;       // the automatic lock
  TScreenLockWatch *FScreenLock = nullptr;

  QFileSystemWatcher *FWatcher = nullptr;
  QTimer *FWatchDelay = nullptr;
  bool FCheckingDisk = false;
  bool FToldChanged = false; // the status bar already says the file changed elsewhere
  bool FFileWasMissing = false;
  std::unique_ptr<TRecoveryWriter> FRecovery;
  QTimer *FRecoveryTimer = nullptr;
  QElapsedTimer FRecoveryPendingSince;
  QElapsedTimer FLastRecoveryWrite;
};
