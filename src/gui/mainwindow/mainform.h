#pragma once
// TMainForm: the main window. It owns the open notebook (FDocument), shows its entries in the
// tree view and the selected entry's body in the editor, and runs every command of the program:
// the document decides what a command does to the notebook and its file, the window asks the
// user and shows the result.
// Sources by concern: mainform.cpp (start-up, tree, editor binding), mainform_commands.cpp
// (actions, captions, menus, tool bar), mainform_nodes.cpp (node commands, drag and drop),
// mainform_documents.cpp (New/Open/Save, save question, close check), mainform_recent.cpp
// (recent-files menu), mainform_tools.cpp (tool windows).

#include "gui/dialogs/udialogseam.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSessionManager;
class TDataModel;
class TEntryTreeNode;
class TFormAbout;
class TMainForm;
class TNotebookDocument;
class TSynMarkdownSyn;

namespace Ui {
class TMainForm;
}

// "system" gives "en"; any other setting is returned unchanged (exact, case-sensitive).
std::string ResolveLanguage(const std::string &setting);
// Where the update check looks for the updater: "updater" in the program's own folder.
QString UpdaterPath();

// The tree view of the main window. Drags and drops go to the window's TreeDragOver/TreeDragDrop
// instead of Qt's own item move, and a right click opens the popup menu without selecting.
class TEntryTreeView : public QTreeWidget {
  Q_OBJECT
public:
  explicit TEntryTreeView(QWidget *parent = nullptr);
  void SetForm(TMainForm *form) { FForm = form; }

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  TMainForm *FForm = nullptr;
};

// One node of the tree view: the entry it shows (not owned) and its icon indexes.
class TEntryTreeItem : public QTreeWidgetItem {
public:
  static constexpr int ItemType = QTreeWidgetItem::UserType + 1;
  explicit TEntryTreeItem(TEntryTreeNode *entry);
  TEntryTreeNode *Entry;
  int ImageIndex = -1;
  int SelectedIndex = -1;
};

class TMainForm : public QMainWindow {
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
  void BuildTree();
  void AddTreeNodes(QTreeWidgetItem *parentNode, TEntryTreeNode *entry);
  void UpdateNodeImages(QTreeWidgetItem *node);
  TEntryTreeNode *NodeToEntry(QTreeWidgetItem *node) const;
  QTreeWidgetItem *FindTreeNode(const TEntryTreeNode *entry) const;
  void SelectEntry(TEntryTreeNode *entry, bool focusEditor);
  void SelectFirstEntry(bool focusEditor);
  void TreeExpanded(QTreeWidgetItem *node);
  void TreeCollapsed(QTreeWidgetItem *node);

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

private:
  // Tests run the commands through their actions; this reaches the few handlers that no action
  // can reach in the state a test needs.
  friend class TMainFormTestAccess;

  struct TActionDef;
  static const std::vector<TActionDef> &ActionDefs();
  void SetUpActions();
  void SetUpMenus();
  void BindItem(QAction *item, QAction *action);
  void ExpandWithDescendants(QTreeWidgetItem *node);
  void SetNodeImage(QTreeWidgetItem *node, int index);
  // Shows the document's model after it replaced old, which is freed once the tree has let go.
  void ShowReplacedModel(std::unique_ptr<TDataModel> old);
  // A node command changed the tree: the notebook is modified, the tree rebuilt, entry selected.
  void TreeChanged(TEntryTreeNode *entry);
  void CommitDataRequest(QSessionManager &manager);
  TFileDialogOptions NotebookFileOptions() const;
  void OpenFile(const QString &fileName);
  bool SaveDocumentTo(const QString &fileName);
  // Yes whose save does not take place comes back as Cancel.
  TMsgAnswer ConfirmSave();
  // The close check: true when the window may close.
  bool FormCloseQuery();
  // manager: the desktop session asking before it ends, or null for an ordinary close.
  bool CloseCheck(QSessionManager *manager);
  void ReportSettingsError(const QString &reason);

  std::unique_ptr<Ui::TMainForm> ui;
  IDialogSeam *FSeam;
  QList<QIcon> FToolImages;
  QMenu *TreePopupMenu = nullptr;

  std::unique_ptr<TNotebookDocument> FDocument;
  TEntryTreeNode *FCurrentEntry = nullptr;
  bool FLoadingEntry = false;
  std::unique_ptr<TSynMarkdownSyn> FHighlighter;
  bool FCentred = false;
  TFormAbout *FAboutForm = nullptr;
  bool FSettingsUnavailable = false; // the user has been told that settings cannot be stored
};
