// TMainForm: start-up, window title, the tree view and the binding between tree and editor.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/markdown/usynhighlightermarkdown.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/editor/usynedit.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/i18n/uqttranslations.h"
#include "gui/icons/uimagelist.h"
#include "gui/platform/ucorebridge.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTreeWidgetItemIterator>

#include <exception>

std::string ResolveLanguage(const std::string &setting) {
  return setting == "system" ? std::string("en") : setting;
}

// ---------------------------------------------------------------------------------------------
// TEntryTreeItem, TEntryTreeView

TEntryTreeItem::TEntryTreeItem(TEntryTreeNode *entry) : QTreeWidgetItem(ItemType), Entry(entry) {
  setText(0, QString::fromStdString(entry->Title));
  // Titles change only through the Rename command.
  setFlags(flags() & ~Qt::ItemIsEditable);
}

TEntryTreeView::TEntryTreeView(QWidget *parent) : QTreeWidget(parent) {}

void TEntryTreeView::dragEnterEvent(QDragEnterEvent *event) {
  // Only our own nodes may be dragged here; Qt's item move is never used.
  if (event->source() == this)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TEntryTreeView::dragMoveEvent(QDragMoveEvent *event) {
  const QPoint pos = event->position().toPoint();
  if (FForm && FForm->TreeDragOver(event->source(), pos.x(), pos.y()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TEntryTreeView::dropEvent(QDropEvent *event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  const QPoint pos = event->position().toPoint();
  if (FForm)
    FForm->TreeDragDrop(event->source(), pos.x(), pos.y());
  // A copy action: the view must not remove the dragged rows itself after the drag ends.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TEntryTreeView::mousePressEvent(QMouseEvent *event) {
  // A right click opens the popup menu for the entry already selected; it selects nothing.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void TEntryTreeView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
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
  FCurrentEntry = nullptr;
  FLoadingEntry = false;

  // 4. to 6. The editor: Markdown colouring; the widget brings its usual key bindings and soft
  // wrap at the right edge.
  FHighlighter = std::make_unique<TSynMarkdownSyn>();
  ui->FEditor->SetHighlighter(FHighlighter.get());
  ui->FEditor->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  connect(ui->FTreeView, &QTreeWidget::itemSelectionChanged, this,
          &TMainForm::TreeSelectionChanged);
  connect(ui->FTreeView, &QTreeWidget::itemExpanded, this, &TMainForm::TreeExpanded);
  connect(ui->FTreeView, &QTreeWidget::itemCollapsed, this, &TMainForm::TreeCollapsed);
  connect(ui->FEditor, &QPlainTextEdit::textChanged, this, &TMainForm::EditorChange);
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::commitDataRequest, this, &TMainForm::CommitDataRequest);

  SetUpActions();
  SetUpMenus();
  // 7. and 8.
  ApplyCaptions();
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
  // highlighter before it goes.
  ui->FTreeView->SetForm(nullptr);
  ui->FTreeView->blockSignals(true);
  ui->FEditor->blockSignals(true);
  ui->FEditor->SetHighlighter(nullptr);
}

void TMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (!FCentred) {
    FCentred = true;
    if (QScreen *s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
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
  if (FDocument->Modified())
    return;
  FDocument->SetModified();
  UpdateTitle();
}

// ---------------------------------------------------------------------------------------------
// Tree and editor

void TMainForm::ShowEntry(TEntryTreeNode *entry) {
  // Filling the editor is never an edit; the flag is reset also when filling fails.
  struct TLoadingGuard {
    bool &Flag;
    explicit TLoadingGuard(bool &flag) : Flag(flag) { Flag = true; }
    ~TLoadingGuard() { Flag = false; }
  } guard(FLoadingEntry);
  ui->FEditor->SetTextClearingMarkers(entry ? QString::fromStdString(entry->Content) : QString());
  ui->FEditor->setEnabled(entry != nullptr);
}

void TMainForm::TreeSelectionChanged() {
  const QList<QTreeWidgetItem *> selected = ui->FTreeView->selectedItems();
  FCurrentEntry = selected.isEmpty() ? nullptr : NodeToEntry(selected.first());
  ShowEntry(FCurrentEntry);
}

void TMainForm::EditorChange() {
  if (FLoadingEntry || !FCurrentEntry)
    return;
  Model()->SetNodeContent(FCurrentEntry, ui->FEditor->LinesText().toStdString());
  SetModified();
}

void TMainForm::BuildTree() {
  // Clearing resets the view's model without a selection signal; report the empty selection
  // ourselves so the editor never shows an entry that has no node.
  ui->FTreeView->clear();
  TreeSelectionChanged();
  TEntryTreeNode *root = Model()->Root();
  for (int i = 0; i < root->ChildCount(); ++i)
    AddTreeNodes(nullptr, root->GetChild(i));
  if (QTreeWidgetItem *first = ui->FTreeView->topLevelItem(0))
    ExpandWithDescendants(first);
  UpdateNodeImages(ui->FTreeView->topLevelItem(0));
}

void TMainForm::AddTreeNodes(QTreeWidgetItem *parentNode, TEntryTreeNode *entry) {
  auto *node = new TEntryTreeItem(entry);
  if (parentNode)
    parentNode->addChild(node);
  else
    ui->FTreeView->addTopLevelItem(node);
  for (int i = 0; i < entry->ChildCount(); ++i)
    AddTreeNodes(node, entry->GetChild(i));
}

void TMainForm::SetNodeImage(QTreeWidgetItem *node, int index) {
  if (node->type() == TEntryTreeItem::ItemType) {
    auto *item = static_cast<TEntryTreeItem *>(node);
    item->ImageIndex = index;
    item->SelectedIndex = index;
  }
  // The same picture selected or not.
  const QIcon &source = FToolImages.at(index);
  QIcon icon;
  for (const QSize &size : {QSize(16, 16), QSize(32, 32)}) {
    const QPixmap pixmap = source.pixmap(size);
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Selected);
  }
  node->setIcon(0, icon);
}

void TMainForm::UpdateNodeImages(QTreeWidgetItem *node) {
  if (!node)
    return;
  QTreeWidgetItem *parent = node->parent();
  const int count = parent ? parent->childCount() : ui->FTreeView->topLevelItemCount();
  const int start = parent ? parent->indexOfChild(node) : ui->FTreeView->indexOfTopLevelItem(node);
  for (int i = start; i < count; ++i) {
    QTreeWidgetItem *item = parent ? parent->child(i) : ui->FTreeView->topLevelItem(i);
    if (item->childCount() == 0)
      SetNodeImage(item, imgLeaf);
    else
      SetNodeImage(item, item->isExpanded() ? imgFolderOpen : imgFolderClosed);
    UpdateNodeImages(item->child(0));
  }
}

void TMainForm::TreeExpanded(QTreeWidgetItem *node) {
  if (node)
    SetNodeImage(node, imgFolderOpen);
}

void TMainForm::TreeCollapsed(QTreeWidgetItem *node) {
  if (node)
    SetNodeImage(node, imgFolderClosed);
}

TEntryTreeNode *TMainForm::NodeToEntry(QTreeWidgetItem *node) const {
  if (!node || node->type() != TEntryTreeItem::ItemType)
    return nullptr;
  return static_cast<TEntryTreeItem *>(node)->Entry;
}

QTreeWidgetItem *TMainForm::FindTreeNode(const TEntryTreeNode *entry) const {
  for (QTreeWidgetItemIterator it(ui->FTreeView); *it; ++it)
    if (NodeToEntry(*it) == entry)
      return *it;
  return nullptr;
}

void TMainForm::ExpandWithDescendants(QTreeWidgetItem *node) {
  if (node->childCount() == 0)
    return;
  node->setExpanded(true);
  for (int i = 0; i < node->childCount(); ++i)
    ExpandWithDescendants(node->child(i));
}

void TMainForm::SelectEntry(TEntryTreeNode *entry, bool focusEditor) {
  QTreeWidgetItem *node = FindTreeNode(entry);
  if (!node)
    return;
  for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
    p->setExpanded(true);
  ExpandWithDescendants(node);
  UpdateNodeImages(ui->FTreeView->topLevelItem(0));
  ui->FTreeView->setCurrentItem(node);
  ui->FTreeView->scrollToItem(node);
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
