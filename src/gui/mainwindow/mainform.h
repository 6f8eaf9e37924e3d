#pragma once
// TMainForm: the main window. It holds the actions, menus and tool bar, asks the user what a
// command needs and wires the collaborators that do the window's jobs:
// - TOpenNotebook (uopennotebook.h): the notebook document; it announces changes of the name,
//   the modified mark and the lock, which the title, the recovery copy and the file watch follow;
// - TEditorBinding (ueditorbinding.h): the editor showing the selected entry's body;
// - TTreeExpansionRule (utreeexpansionrule.h): the tree's expanded nodes as a rebuild would have
//   them, and the target of the node commands;
// - TTreeCommands (utreecommands.h): the node commands;
// - TUndoTimeline (uundotimeline.h): one undo history of node commands, typing (recorded by
//   TTextStepRecorder, utextsteps.h) and a restored backup; Undo and Redo;
// - TFileWatch (ufilewatch.h): the notebook file changed by another program;
// - TConflictCopyMerger (uconflictcopymerger.h): the conflict copies of sync programs beside it;
// - TRecoveryScheduler (urecoveryscheduler.h): the encrypted copy of unsaved changes;
// - TIdleWatch (gui/platform/uidlewatch.h) and TScreenLockWatch: when to lock by itself;
// - TRecentFilesMenu (urecentfilesmenu.h), TWindowPlacement (uwindowplacement.h),
//   TMarkdownPreview (gui/preview), TLockWidget (ulockwidget.h);
// - TAttachmentPanel (gui/attachments): the shown entry's attachments and their commands;
// - TTrashWindow (gui/trash): the deleted entries, Entry > Trash….
// The document (TNotebookDocument) decides what a command does to the notebook and its file.
//
// Sources by concern: mainform.cpp (start-up, wiring, tree and selection), mainform_commands.cpp
// (the action table, captions, menus, tool bar), mainform_documents.cpp (New/Open/Save, the save
// question, the close check), mainform_tools.cpp (tool windows), mainform_lock.cpp (Lock, the
// automatic lock, unlocking), mainform_sync.cpp (the file changed elsewhere),
// mainform_backups.cpp (backups), mainform_recovery.cpp (the recovery copy offered after a
// crash), mainform_keys.cpp (keys beside the menus'), mainform_preview.cpp (the Markdown
// preview), mainform_access.cpp (screen reader texts).
//
// Changing the tree: node commands and a restored backup go through the undo timeline. Code that
// changes the entry tree in any other way (replacing or merging the model: a reload, a merge with
// the file, a recovery copy) calls BuildTree (or ShowReplacedModel) afterwards, which also
// forgets the history, whose steps refer to entries.

#include "core/crypto/usecret.h"
#include "gui/dialogs/udialogseam.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QSessionManager;
class TDataModel;
class TEditorBinding;
class TEntryTreeModel;
class TEntryTreeNode;
class TFileWatch;
class TIdleWatch;
class TLockWidget;
class TMarkdownPreview;
class TNotebookDocument;
class TOpenNotebook;
class TRecentFilesMenu;
class TRecoveryScheduler;
class TTreeCommands;
class TTreeExpansionRule;
class TWindowPlacement;
struct TLoadedNotebook;

namespace Ui {
class TMainForm;
}

// "system" gives "en"; any other setting is returned unchanged (exact, case-sensitive).
std::string ResolveLanguage(const std::string &setting);
// Where the update check looks for the updater: "updater" in the program's own folder.
QString UpdaterPath();

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // seam: asks the user everything (not owned). arguments: the command line without the program.
  TMainForm(IDialogSeam *seam, const QStringList &arguments, QWidget *parent = nullptr);
  ~TMainForm() override;

  // Shows the model afresh: the first top-level entry expanded with its descendants, nothing
  // selected. Forgets the history of node commands.
  void BuildTree();
  // Selects entry's node, opening what the selection shows; nothing happens for an entry the tree
  // does not show.
  void SelectEntry(TEntryTreeNode *entry, bool focusEditor);
  // The captions, hints and shortcuts from the catalogue.
  void ApplyCaptions();

  // Whether the window shows the lock in place of the notebook.
  bool IsLocked() const;
  // Read access for the tool windows and tests.
  const TNotebookDocument &Document() const;
  TDataModel *Model() const;
  TEntryTreeNode *CurrentEntry() const { return FCurrentEntry; }
  QString FileName() const;
  bool Modified() const;

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
  // The commands the window runs itself, each by its action (ActionNew runs ActionNewExecute);
  // the node commands run in TTreeCommands. mainform_documents.cpp
  void ActionNewExecute();
  void ActionOpenExecute();
  void ActionSaveExecute();
  void ActionSaveAsExecute();
  void ActionSetPasswordExecute();
  // mainform_backups.cpp
  void ActionRestoreBackupExecute();
  // mainform_tools.cpp
  void ActionSearchExecute();
  void ActionSettingsExecute();
  void ActionCheckUpdatesExecute();
  // mainform_preview.cpp
  void ActionPreviewExecute();
  // mainform_lock.cpp
  void ActionLockExecute();
  // Locks as the automatic lock does: encrypted when the notebook has a password, otherwise
  // only hidden. Modal windows open over this one are closed first.
  void AutoLock();
  void UnlockRequested();

private:
  // Tests run the commands through their actions; this reaches the few handlers and timers that
  // no action can reach in the state a test needs.
  friend class TMainFormTestAccess;

  // --- the action table, menus and keys (mainform_commands.cpp, mainform_keys.cpp) ---
  struct TActionDef;
  static const std::vector<TActionDef> &ActionDefs();
  void SetUpActions();
  // Every command but Exit (the lock leaves only that one).
  void EnableCommands(bool enabled);
  void SetUpMenus();
  void SetUpKeys();
  void SetUpAccessibility();
  void SetUpPreview();

  // --- title, tree and selection (mainform.cpp) ---
  void UpdateTitle();
  // An edit outside the history of node commands (typing, a new password).
  void SetModified();
  void TreeSelectionChanged();
  void SelectFirstEntry(bool focusEditor);
  // Shows the document's model after it replaced old, which is freed once the tree has let go.
  void ShowReplacedModel(std::unique_ptr<TDataModel> old);
  void ReportSettingsError(const QString &reason);
  // From the settings, at start and after the Settings command (mainform_backups.cpp,
  // mainform_lock.cpp).
  void ApplyBackupSettings();
  void ApplyLockSettings();

  // --- documents (mainform_documents.cpp) ---
  // With afterFirstPaint (a notebook named at start-up), what need not be on screen at once (the
  // recent-files list, the recovery question) waits until the window has painted.
  void OpenFile(const QString &fileName, bool afterFirstPaint = false);
  // Asks for the password of fileName until attempt takes one: a wrong password (ELoadError of
  // that kind) brings the prompt back saying so; any other error of attempt passes on. False when
  // the user cancels. prompt (when given) takes the place of "Password:" and of the file's name.
  bool WithPassword(const QString &fileName, const std::function<void(TSecret)> &attempt,
                    const QString &prompt = QString());
  // TNotebookDocument::Load on another thread, while this thread keeps the window painted.
  TLoadedNotebook LoadNotebook(const std::string &fileName, TSecret password);
  // A copy of the open notebook (a backup, a recovery copy): loaded with the notebook's password,
  // or with one the user gives where that is wrong (a backup from before a password change). A
  // failure is reported with the text failureKey ({0} the notebook's name, {1} the copy's path,
  // {2} the reason); null when nothing was loaded. key: the copy's own key (an untitled notebook's
  // recovery copy), tried alone. prompt: what the password prompt says the copy is (its file is
  // ours, and its name means nothing to the user).
  std::unique_ptr<TDataModel> LoadNotebookCopy(const std::string &path, const char *failureKey,
                                               const TSecret *key = nullptr,
                                               const QString &prompt = QString());
  // Shows a loaded copy as unsaved changes of the open notebook.
  void ShowNotebookCopy(std::unique_ptr<TDataModel> copy);
  bool SaveDocumentTo(const QString &fileName);
  // Yes whose save does not take place comes back as Cancel.
  TMsgAnswer ConfirmSave();
  // The close check: true when the window may close. manager: the desktop session asking before
  // it ends, or null for an ordinary close.
  bool CloseCheck(QSessionManager *manager);
  // After opening: each recovery copy newer than the file, of any window, is offered in turn; at
  // start, untitled, those of untitled notebooks (mainform_recovery.cpp).
  void OfferRecoveryCopy();

  // --- lock (mainform_lock.cpp) ---
  void SetUpLock();
  // encrypt: the notebook is encrypted into memory (it has a password); otherwise only hidden.
  void LockWindow(bool encrypt);
  void ShowUnlocked();

  // --- a notebook changed elsewhere (mainform_sync.cpp) ---
  // The file watch saw a change: reloads an unmodified notebook, or says so in the status bar.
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
  // `selected` (a path of titles) selected again where it still exists.
  void ShowModelFromDisk(std::unique_ptr<TDataModel> old,
                         const std::vector<std::pair<std::string, int>> &selected);

  std::unique_ptr<Ui::TMainForm> ui;
  IDialogSeam *FSeam;
  std::unique_ptr<TOpenNotebook> FNotebook;
  TEntryTreeModel *FTreeModel = nullptr;
  TEntryTreeNode *FCurrentEntry = nullptr;
  bool FSelecting = false;           // SelectEntry shows the entry itself
  bool FLoading = false;             // a notebook is being read on another thread
  bool FSettingsUnavailable = false; // the user has been told that settings cannot be stored
  // The collaborators, owned by the window as their QObject parent (the placement by the field).
  TEditorBinding *FEditorBinding = nullptr;
  TTreeExpansionRule *FExpansion = nullptr;
  TTreeCommands *FCommands = nullptr;
  TFileWatch *FFileWatch = nullptr;
  TRecoveryScheduler *FRecovery = nullptr;
  TIdleWatch *FIdleWatch = nullptr;
  TRecentFilesMenu *FRecentMenu = nullptr;
  std::unique_ptr<TWindowPlacement> FPlacement;
  TMarkdownPreview *FPreview = nullptr; // owned by the splitter
  QAction *ActionPreview = nullptr;
  TLockWidget *FLockWidget = nullptr; // owned by the window
  std::vector<int> FLockedSelection;  // the selected entry, as child indexes from the root
};
