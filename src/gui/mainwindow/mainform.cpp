// TMainForm: start-up, window title, the tree view and the binding between tree and editor.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/markdown/usynhighlightermarkdown.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/editor/usynedit.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/i18n/uqttranslations.h"
#include "gui/icons/uimagelist.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/uentrytreeview.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/ufontwarmup.h"
#include "gui/platform/uwipetext.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScreen>
#include <QUndoStack>

#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

std::string ResolveLanguage(const std::string &setting) {
  return setting == "system" ? std::string("en") : setting;
}

// ---------------------------------------------------------------------------------------------
// Start-up

TMainForm::TMainForm(IDialogSeam *seam, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), FSeam(seam) {
  // 1. The layout from the form description.
  ui->setupUi(this);
  setWindowIcon(ApplicationIcon());
  FToolImages = CreateToolImages();
  ui->FToolBar->setFixedHeight(26);
  ui->FSplitter->setStretchFactor(0, 0);
  ui->FSplitter->setStretchFactor(1, 1);
  ui->FSplitter->setSizes({320, 1100 - 320 - ui->FSplitter->handleWidth()});
  resize(1100, 850 + ui->MainMenu1->sizeHint().height());
  ui->FTreeView->SetForm(this);
  FTreeModel = new TEntryTreeModel(FToolImages, this);
  FTreeModel->SetExpandedQuery(
      [view = ui->FTreeView](const QModelIndex &node) { return view->isExpanded(node); });
  ui->FTreeView->setModel(FTreeModel);
  FUndoStack = new QUndoStack(this);

  // 2. The language comes first, so that the default entry and every caption use it. A settings
  // file that cannot be created must not stop the program: it runs in English and says so below.
  QString settingsError;
  std::string language = "en";
  try {
    language = ResolveLanguage(GetLanguage());
  } catch (const std::exception &e) {
    settingsError = ErrorText(e);
  }
  LoadLanguage(language);
  LoadQtTranslations(language); // without Qt's file its buttons stay English; nothing else fails

  // 3. A new notebook.
  FDocument = std::make_unique<TNotebookDocument>();
  FDocument->SetEditFlusher([this] { CommitEditor(); });
  FTreeModel->SetModel(&FDocument->Model());
  FCurrentEntry = nullptr;
  FLoadingEntry = false;

  // 4. to 6. The editor: Markdown colouring; the widget brings its usual key bindings and soft
  // wrap at the right edge.
  FHighlighter = std::make_unique<TSynMarkdownSyn>();
  ui->FEditor->SetHighlighter(FHighlighter.get());
  ui->FEditor->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  connect(ui->FTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!FSelecting)
      TreeSelectionChanged();
  });
  connect(ui->FTreeView, &QTreeView::expanded, this, &TMainForm::TreeExpanded);
  connect(ui->FTreeView, &QTreeView::collapsed, this, &TMainForm::TreeCollapsed);
  connect(ui->FEditor, &QPlainTextEdit::textChanged, this, &TMainForm::EditorChange);
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::commitDataRequest, this, &TMainForm::CommitDataRequest);

  SetUpActions();
  SetUpMenus();
  SetUpUndo();
  SetUpPreview();
  SetUpKeys();
  SetUpFileWatch();
  SetUpRecovery();
  ApplyBackupSettings();
  // 7. and 8.
  ApplyCaptions();
  SetUpAccessibility();
  SetUpLock();
  try {
    BuildRecentMenu();
  } catch (const std::exception &e) {
    if (settingsError.isEmpty())
      settingsError = ErrorText(e);
  }
  // 9. to 11.
  BuildTree();
  SelectFirstEntry(false);
  UpdateTitle();
  RestoreWindowPlacement();

  if (!settingsError.isEmpty())
    ReportSettingsError(settingsError);

  // 12. A notebook named on the command line opens before the window shows.
  if (!arguments.isEmpty() && !arguments.first().isEmpty()) {
    const QFileInfo info(arguments.first());
    if (info.exists() && info.isFile())
      OpenFile(arguments.first());
  }
}

TMainForm::~TMainForm() {
  // The widgets outlive this object's fields: stop their signals reaching us, and detach the
  // highlighter before it goes. The history's steps hold entries; they go before the document.
  FDocument->SetEditFlusher({});
  // Closing the window in QWidget's destructor moves the focus, after ui and the history are gone.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  ui->FTreeView->SetForm(nullptr);
  ui->FTreeView->blockSignals(true);
  ui->FTreeView->selectionModel()->blockSignals(true);
  ui->FEditor->blockSignals(true);
  ui->FEditor->SetHighlighter(nullptr);
  FUndoStack->clear();
  FTreeModel->SetModel(nullptr);
}

void TMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (!FCentred) {
    FCentred = true;
    // The titles, and the editor's text as the highlighter shows it.
    QFont bold = ui->FEditor->font(), italic = ui->FEditor->font();
    bold.setBold(true);
    italic.setItalic(true);
    PrepareFallbackFonts({ui->FTreeView->font(), ui->FEditor->font(), bold, italic});
    if (QScreen *s = screen()) {
      // On a screen smaller than the window, the window shrinks to fit rather than hide its menu
      // bar above the screen's edge.
      const QRect available = s->availableGeometry();
      const QSize decoration = frameGeometry().size() - size();
      const QSize fitting = size().boundedTo(available.size() - decoration);
      if (fitting != size())
        resize(fitting);
      QRect frame = frameGeometry();
      frame.moveCenter(available.center());
      move(frame.topLeft());
    }
  }
}

// The settings store raises when its file cannot be written. The program goes on without stored
// settings and says so once.
void TMainForm::ReportSettingsError(const QString &reason) {
  if (FSettingsUnavailable)
    return;
  FSettingsUnavailable = true;
  FSeam->MessageBox(this, TMsgKind::Warning, QString(),
                    TranslateFmtQ("dialog.error.settings", reason), TMsgButtons::OK);
}

// ---------------------------------------------------------------------------------------------
// Title and modified flag

TDataModel *TMainForm::Model() const {
  return &FDocument->Model();
}

QString TMainForm::FileName() const {
  return FileNameFromLocal(FDocument->FileName());
}

bool TMainForm::Modified() const {
  return FDocument->Modified();
}

void TMainForm::UpdateTitle() {
  const QString fileName = FileName();
  QString name;
  if (!fileName.isEmpty())
    name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
  else
    name = TranslateQ("window.title.untitled");
  QString title = name + QStringLiteral(" - Hushleaf");
  if (Modified())
    title += QStringLiteral(" *");
  // Qt reads "[*]" as its modified placeholder; doubled, it shows as written.
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(title);
}

void TMainForm::SetModified() {
  ScheduleRecoveryCopy();
  // A change outside the history of node commands: undoing those no longer reaches the saved
  // notebook.
  FUndoStack->resetClean();
  if (FDocument->Modified())
    return;
  FDocument->SetModified();
  UpdateTitle();
}

// ---------------------------------------------------------------------------------------------
// Tree and editor

void TMainForm::ShowEntry(TEntryTreeNode *entry) {
  // What was typed into the entry shown so far goes into it first.
  CommitEditor();
  // Filling the editor is never an edit; the flag is reset also when filling fails.
  const QScopedValueRollback loading(FLoadingEntry, true);
  FEditorEntry = entry;
  FEditorDirty = false;
  ui->FEditor->SetTextClearingMarkers(entry ? QString::fromStdString(entry->Content) : QString());
  ui->FEditor->setEnabled(entry != nullptr);
}

void TMainForm::TreeSelectionChanged() {
  const QModelIndexList selected = ui->FTreeView->selectionModel()->selectedIndexes();
  FCurrentEntry = selected.isEmpty() ? nullptr : NodeToEntry(selected.first());
  ShowEntry(FCurrentEntry);
}

void TMainForm::EditorChange() {
  if (FLoadingEntry || !FEditorEntry)
    return;
  // The body is copied into the entry when someone reads the model, not on every key.
  FEditorDirty = true;
  SetModified();
}

void TMainForm::CommitEditor() {
  if (!FEditorDirty || !FEditorEntry)
    return;
  FEditorDirty = false;
  FDocument->Model().SetNodeContent(FEditorEntry, ui->FEditor->LinesText().toStdString());
}

void TMainForm::BuildTree() {
  // The history's steps refer to entries of the tree as it was; the modified mark stays.
  FUndoStack->clear();
  if (FDocument->Modified())
    FUndoStack->resetClean();
  UpdateUndoActions();
  // A reset clears the view's selection without a signal; report the empty selection ourselves
  // so the editor never shows an entry that has no node.
  FTreeModel->SetModel(&FDocument->Model());
  TreeSelectionChanged();
  FToggled.clear();
  FChangedSubtrees.clear();
  FChangedParents.clear();
  FRulePath.clear();
  FRuleSelected = nullptr;
  TEntryTreeNode *root = FTreeModel->Model()->Root();
  FRuleFirst = root->ChildCount() > 0 ? root->GetChild(0) : nullptr;
  if (FRuleFirst) {
    const QScopedValueRollback applying(FApplyingRule, true);
    ExpandWithDescendants(FindTreeNode(FRuleFirst));
  }
}

void TMainForm::SetExpanded(const QModelIndex &node, bool expanded) {
  if (ui->FTreeView->isExpanded(node) != expanded)
    ui->FTreeView->setExpanded(node, expanded);
}

void TMainForm::ExpandWithDescendants(const QModelIndex &node) {
  // Without recursion: a branch may be as deep as a notebook may be.
  std::vector<QModelIndex> toExpand;
  std::vector<QModelIndex> pending{node};
  while (!pending.empty()) {
    const QModelIndex index = pending.back();
    pending.pop_back();
    const int rows = FTreeModel->rowCount(index);
    if (rows == 0)
      continue;
    if (!ui->FTreeView->isExpanded(index))
      toExpand.push_back(index);
    for (int row = 0; row < rows; ++row)
      pending.push_back(FTreeModel->index(row, 0, index));
  }
  if (toExpand.size() > 1)
    ui->FTreeView->LayOutLater();
  for (const QModelIndex &index : toExpand)
    ui->FTreeView->expand(index);
}

void TMainForm::TreeExpanded(const QModelIndex &node) {
  FTreeModel->IconChanged(node);
  if (!FApplyingRule)
    FToggled.append(QPersistentModelIndex(node));
}

void TMainForm::TreeCollapsed(const QModelIndex &node) {
  FTreeModel->IconChanged(node);
  if (!FApplyingRule)
    FToggled.append(QPersistentModelIndex(node));
}

TEntryTreeNode *TMainForm::NodeToEntry(const QModelIndex &node) const {
  return FTreeModel->EntryOf(node);
}

QModelIndex TMainForm::FindTreeNode(const TEntryTreeNode *entry) const {
  return FTreeModel->IndexOf(entry);
}

void TMainForm::SelectEntry(TEntryTreeNode *entry, bool focusEditor) {
  const QModelIndex node = FindTreeNode(entry);
  if (!node.isValid())
    return;
  // Its ancestors, then the node with its descendants; laid out once when there are several.
  std::vector<QModelIndex> ancestors;
  for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
    if (!ui->FTreeView->isExpanded(p))
      ancestors.push_back(p);
  if (ancestors.size() > 1)
    ui->FTreeView->LayOutLater();
  for (auto p = ancestors.rbegin(); p != ancestors.rend(); ++p)
    ui->FTreeView->expand(*p);
  ExpandWithDescendants(node);
  {
    // The selection signal would show the entry; step 6 shows it once.
    const QScopedValueRollback selecting(FSelecting, true);
    ui->FTreeView->setCurrentIndex(node);
  }
  ui->FTreeView->scrollTo(node);
  TreeSelectionChanged();
  if (focusEditor && isVisible() && ui->FEditor->isEnabled() &&
      ui->FEditor->focusPolicy() != Qt::NoFocus)
    ui->FEditor->setFocus();
}

void TMainForm::SelectFirstEntry(bool focusEditor) {
  TEntryTreeNode *root = Model()->Root();
  if (root->ChildCount() == 0)
    ShowEntry(nullptr);
  else
    SelectEntry(root->GetChild(0), focusEditor);
}

// ---------------------------------------------------------------------------------------------
// The tree after a change: what a rebuild followed by the selection shows

TEntryTreeNode *TMainForm::InsertEntry(TEntryTreeNode *parent, int index,
                                       std::unique_ptr<TEntryTreeNode> entry) {
  TEntryTreeNode *added = FTreeModel->InsertEntry(parent, index, std::move(entry));
  FChangedSubtrees.push_back(added);
  FChangedParents.push_back(added->Parent());
  return added;
}

std::unique_ptr<TEntryTreeNode> TMainForm::TakeEntry(TEntryTreeNode *entry) {
  // The entry keeps what was typed into it, for an undo to bring back.
  CommitEditor();
  // Without a selection inside it, the view does not pick a neighbour to select meanwhile.
  const TEntryTreeNode *selected = NodeToEntry(ui->FTreeView->currentIndex());
  for (const TEntryTreeNode *p = selected; p; p = p->Parent())
    if (p == entry) {
      ui->FTreeView->selectionModel()->clear();
      // Nothing selected, a rebuild would leave the selection's ancestors closed. Closed before
      // the removal, the view need not carry each of them through it (Qt follows every open node
      // up to the top to see whether the removal touches it), and the command's own step shows
      // the tree as the rule has it after the change.
      const QScopedValueRollback applying(FApplyingRule, true);
      RestoreRebuildExpansion(nullptr);
      break;
    }
  TEntryTreeNode *parent = entry->Parent();
  std::unique_ptr<TEntryTreeNode> taken = FTreeModel->TakeEntry(entry);
  FChangedParents.push_back(parent);
  return taken;
}

void TMainForm::MoveEntry(TEntryTreeNode *entry, TEntryTreeNode *parent, int index) {
  FChangedParents.push_back(entry->Parent());
  FTreeModel->MoveEntry(entry, parent, index);
  FChangedSubtrees.push_back(entry);
  FChangedParents.push_back(entry->Parent());
}

void TMainForm::RenameEntry(TEntryTreeNode *entry, const std::string &title) {
  FTreeModel->RenameEntry(entry, title);
}

void TMainForm::ShowTreeChange(TEntryTreeNode *entry, bool focusEditor) {
  const QScopedValueRollback applying(FApplyingRule, true);
  if (!FTreeModel->Shows(entry))
    entry = nullptr;
  RestoreRebuildExpansion(entry);
  if (entry) {
    SelectEntry(entry, focusEditor);
    return;
  }
  {
    const QScopedValueRollback selecting(FSelecting, true);
    ui->FTreeView->selectionModel()->clear();
  }
  TreeSelectionChanged();
}

void TMainForm::RestoreRebuildExpansion(TEntryTreeNode *selected) {
  TEntryTreeNode *root = FTreeModel->Model()->Root();
  TEntryTreeNode *first = root->ChildCount() > 0 ? root->GetChild(0) : nullptr;

  // The nodes whose state can differ from a rebuild's: every other node is as the rule left it.
  std::vector<TEntryTreeNode *> candidates;
  auto addSubtree = [&candidates](TEntryTreeNode *top) {
    std::vector<TEntryTreeNode *> pending{top};
    while (!pending.empty()) {
      TEntryTreeNode *node = pending.back();
      pending.pop_back();
      if (node->ChildCount() == 0)
        continue;
      candidates.push_back(node);
      for (int i = 0; i < node->ChildCount(); ++i)
        pending.push_back(node->GetChild(i));
    }
  };
  for (const QPersistentModelIndex &node : std::as_const(FToggled))
    if (TEntryTreeNode *entry = NodeToEntry(node))
      candidates.push_back(entry);
  candidates.insert(candidates.end(), FRulePath.begin(), FRulePath.end());
  candidates.insert(candidates.end(), FChangedParents.begin(), FChangedParents.end());
  if (FRuleSelected)
    addSubtree(FRuleSelected);
  for (TEntryTreeNode *subtree : FChangedSubtrees)
    addSubtree(subtree);
  if (first != FRuleFirst) {
    if (FRuleFirst)
      addSubtree(FRuleFirst);
    if (first)
      addSubtree(first);
  }

  // Where a node stands: below the first top-level entry or the selected one (In), elsewhere in
  // the tree (Out), or outside it (Detached, taken out by a command). Remembered along each walk.
  enum TPlace : signed char { In, Out, Detached };
  std::unordered_map<const TEntryTreeNode *, TPlace> places;
  std::vector<const TEntryTreeNode *> walked;
  auto placeOf = [&](const TEntryTreeNode *node) {
    walked.clear();
    TPlace place = Detached;
    for (const TEntryTreeNode *p = node; p; p = p->Parent()) {
      if (p == first || p == selected) {
        place = In;
        break;
      }
      if (p == root) {
        place = Out;
        break;
      }
      if (auto known = places.find(p); known != places.end()) {
        place = known->second;
        break;
      }
      walked.push_back(p);
    }
    for (const TEntryTreeNode *p : walked)
      places.emplace(p, place);
    return place;
  };
  std::vector<TEntryTreeNode *> path;
  if (selected)
    for (TEntryTreeNode *p = selected->Parent(); p && p != root; p = p->Parent())
      path.push_back(p);
  const std::unordered_set<const TEntryTreeNode *> onPath(path.begin(), path.end());

  std::vector<std::pair<QModelIndex, bool>> changes;
  std::unordered_set<const TEntryTreeNode *> seen;
  for (TEntryTreeNode *node : candidates) {
    // The root has no node of its own.
    if (node == root || !seen.insert(node).second)
      continue;
    const TPlace place = placeOf(node);
    if (place == Detached)
      continue;
    const bool expand = node->ChildCount() > 0 && (place == In || onPath.count(node) > 0);
    const QModelIndex index = FTreeModel->IndexOfShown(node);
    if (ui->FTreeView->isExpanded(index) != expand)
      changes.emplace_back(index, expand);
  }
  if (changes.size() > 1)
    ui->FTreeView->LayOutLater();
  for (const auto &[index, expand] : changes)
    ui->FTreeView->setExpanded(index, expand);

  FToggled.clear();
  FChangedSubtrees.clear();
  FChangedParents.clear();
  FRuleFirst = first;
  FRuleSelected = selected;
  FRulePath = std::move(path);
}
