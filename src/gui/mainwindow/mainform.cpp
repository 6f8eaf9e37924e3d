// TMainForm: start-up and the wiring of the collaborators, the window title, the tree view and
// its selection.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookdocument.h"
#include "core/settings/usettings.h"
#include "gui/attachments/uattachmentpanel.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/export/uexportcommands.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/i18n/uqttranslations.h"
#include "gui/icons/uimagelist.h"
#include "gui/import/uimportcommands.h"
#include "gui/links/uentrylinkssetup.h"
#include "gui/mainwindow/uconflictcopymerger.h"
#include "gui/mainwindow/ueditorbinding.h"
#include "gui/mainwindow/uentrytreemodel.h"
#include "gui/mainwindow/uentrytreeview.h"
#include "gui/mainwindow/ufilewatch.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/urecentfilesmenu.h"
#include "gui/mainwindow/urecoveryscheduler.h"
#include "gui/mainwindow/utextsteps.h"
#include "gui/mainwindow/utreecommands.h"
#include "gui/mainwindow/utreeexpansionrule.h"
#include "gui/mainwindow/uundotimeline.h"
#include "gui/mainwindow/uwindowplacement.h"
#include "gui/platform/ucorebridge.h"
#include "gui/platform/ufontwarmup.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QStatusBar>

#include <cerrno>
#include <exception>
#include <sys/stat.h>
#include <utility>

std::string ResolveLanguage(const std::string &setting) {
  return setting == "system" ? std::string("en") : setting;
}

namespace {

// Why the notebook named on the command line cannot be opened, or empty when it is a file (whose
// reading then says what else may be wrong).
QString CommandLineFileProblem(const QString &path) {
  struct stat info {};
  const QByteArray local = QFile::encodeName(path);
  if (::stat(local.constData(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR
               ? TranslateFmtQ("dialog.error.argument.missing", path)
               : QString();
  if (S_ISREG(info.st_mode))
    return {};
  return TranslateFmtQ(S_ISDIR(info.st_mode) ? "dialog.error.argument.folder"
                                             : "dialog.error.argument.notafile",
                       path);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up

TMainForm::TMainForm(IDialogSeam *seam, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), FSeam(seam) {
  ui->setupUi(this);
  setWindowIcon(ApplicationIcon());
  ui->FToolBar->setFixedHeight(26);
  ui->FSplitter->setStretchFactor(0, 0);
  ui->FSplitter->setStretchFactor(1, 1);
  ui->FSplitter->setSizes(
      {TWindowPlacement::DefaultTreeWidth,
       1100 - TWindowPlacement::DefaultTreeWidth - ui->FSplitter->handleWidth()});
  resize(1100, 850 + ui->MainMenu1->sizeHint().height());
  FTreeModel = new TEntryTreeModel(CreateToolImages(), this);
  FTreeModel->SetExpandedQuery(
      [view = ui->FTreeView](const QModelIndex &node) { return view->isExpanded(node); });
  ui->FTreeView->setModel(FTreeModel);

  // The language comes first, so that the default entry and every caption use it. A settings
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

  // A new notebook; the editor shows its entries, coloured as Markdown.
  FNotebook = std::make_unique<TOpenNotebook>(nullptr);
  FTreeModel->SetModel(&FNotebook->Document().Model());
  FEditorBinding = new TEditorBinding(ui->FEditor, *FNotebook, this);
  FNotebook->Document().SetEditFlusher([this] { FEditorBinding->Commit(); });
  connect(ui->FTreeView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!FSelecting)
      TreeSelectionChanged();
  });

  // The tree's expanded nodes and the node commands.
  FExpansion = new TTreeExpansionRule(ui->FTreeView, FTreeModel, this);
  connect(FExpansion, &TTreeExpansionRule::EntryLeaving, FEditorBinding, &TEditorBinding::Commit);
  connect(FExpansion, &TTreeExpansionRule::SelectAfterChange, this,
          [this](TEntryTreeNode *entry, bool focusEditor) {
            if (entry) {
              SelectEntry(entry, focusEditor);
              return;
            }
            {
              const QScopedValueRollback selecting(FSelecting, true);
              ui->FTreeView->selectionModel()->clear();
            }
            TreeSelectionChanged();
          });
  // One undo timeline for the node commands and the typing in every entry.
  auto *timeline = new TUndoTimeline(*FNotebook, ui->ActionUndo, ui->ActionRedo, ui->FEditor, this);
  FCommands = new TTreeCommands(
      this, FSeam, *FNotebook, *FExpansion, [this] { return FCurrentEntry; }, *timeline);
  new TTextStepRecorder(
      ui->FEditor, *FEditorBinding, *timeline,
      [this](TEntryTreeNode *entry) { SelectEntry(entry, false); }, this);
  connect(ui->FTreeView, &TEntryTreeView::NodeDropped, this,
          [this](const QModelIndex &target) { FCommands->DropOnto(FTreeModel->EntryOf(target)); });

  // What follows the notebook: the title, the file watch, the recovery copy.
  connect(FNotebook.get(), &TOpenNotebook::modifiedChanged, this, &TMainForm::UpdateTitle);
  connect(FNotebook.get(), &TOpenNotebook::fileNameChanged, this, &TMainForm::UpdateTitle);
  connect(FNotebook.get(), &TOpenNotebook::locked, this, &TMainForm::UpdateTitle);
  connect(FNotebook.get(), &TOpenNotebook::unlocked, this, &TMainForm::UpdateTitle);
  FFileWatch = new TFileWatch(this);
  connect(FFileWatch, &TFileWatch::Changed, this, &TMainForm::CheckFileOnDisk);
  connect(FNotebook.get(), &TOpenNotebook::fileNameChanged, FFileWatch,
          [this] { FFileWatch->Watch(FileName()); });
  connect(FNotebook.get(), &TOpenNotebook::fileRead, FFileWatch,
          [this] { FFileWatch->Watch(FileName()); });
  connect(FNotebook.get(), &TOpenNotebook::saved, FFileWatch,
          [this] { FFileWatch->Watch(FileName()); });
  // A change to the file while locked was left for now.
  connect(FNotebook.get(), &TOpenNotebook::unlocked, FFileWatch, &TFileWatch::CheckLater);
  // The conflict copies sync programs leave beside the file: merged in after the file watch's own
  // check (connected after it), so a changed file is reloaded first.
  auto *copies = new TConflictCopyMerger(
      *FNotebook,
      {[this] { return IsLocked() || FLoading || QApplication::activeModalWidget(); },
       [this](const QString &path, const std::function<void(TSecret)> &attempt) {
         return WithPassword(path, attempt);
       },
       [this](std::unique_ptr<TDataModel> old) {
         ShowReplacedModel(std::move(old));
         SelectFirstEntry(false);
       },
       [this] { return SaveDocumentTo(FileName()); },
       [this](const QString &text) { statusBar()->showMessage(text); }},
      this);
  connect(FFileWatch, &TFileWatch::Changed, copies, &TConflictCopyMerger::CheckSoon);
  FRecovery = new TRecoveryScheduler(*FNotebook, this);
  connect(FRecovery, &TRecoveryScheduler::WriteFailed, this, [this](const QString &reason) {
    statusBar()->showMessage(TranslateFmtQ("status.recovery.failed", reason));
  });
  connect(FRecovery, &TRecoveryScheduler::UntitledUnprotected, this,
          [this] { statusBar()->showMessage(TranslateQ("status.recovery.untitled.unprotected")); });
  ApplyBackupSettings();

  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
      const bool canEnd = CloseCheck(&manager);
      manager.release();
      if (!canEnd)
        manager.cancel();
    });

  SetUpActions();
  SetUpMenus();
  SetUpPreview();
  // Links between entries: following them, completing them, backlinks, keeping them on renames.
  SetUpEntryLinks({this, *FNotebook, *FEditorBinding, ui->FEditor, ui->FTreeView, ui->FSplitter,
                   *FCommands, FPreview, findChild<QMenu *>(QStringLiteral("MenuView")),
                   [this] { return FCurrentEntry; },
                   [this](TEntryTreeNode *entry) { SelectEntry(entry, true); }});
  // The shown entry's attachments under the editor; their changes are steps of the one timeline.
  new TAttachmentPanel({this, FSeam, *FNotebook, *FEditorBinding, *timeline, ui->FEditor,
                        ui->FTreeView, ui->MenuNode, FPreview});
  SetUpExport({this, *FNotebook, *FSeam, ui->MenuFile, [this] { return FCurrentEntry; }});
  SetUpImport({this, *FNotebook, *FSeam, ui->MenuFile, *FCommands});
  SetUpKeys();
  ApplyCaptions();
  SetUpAccessibility();
  SetUpLock();
  FRecentMenu = new TRecentFilesMenu(ui->MenuFileRecent, this, FSeam);
  connect(FRecentMenu, &TRecentFilesMenu::SettingsFailed, this, &TMainForm::ReportSettingsError);
  connect(FRecentMenu, &TRecentFilesMenu::OpenRequested, this, [this](const QString &fileName) {
    if (ConfirmSave() != TMsgAnswer::Cancel)
      OpenFile(fileName);
  });
  try {
    FRecentMenu->Rebuild();
  } catch (const std::exception &e) {
    if (settingsError.isEmpty())
      settingsError = ErrorText(e);
  }
  BuildTree();
  SelectFirstEntry(false);
  UpdateTitle();
  FPlacement = std::make_unique<TWindowPlacement>(this, ui->FSplitter, ui->FEditor, ActionPreview);
  FPlacement->Restore();

  if (!settingsError.isEmpty())
    ReportSettingsError(settingsError);

  // A notebook named on the command line opens before the window shows.
  // Anything but a file is said, and the window starts with a new notebook.
  if (!arguments.isEmpty() && !arguments.first().isEmpty()) {
    if (const QString problem = CommandLineFileProblem(arguments.first()); problem.isEmpty())
      OpenFile(arguments.first(), true);
    else
      FSeam->MessageBox(this, TMsgKind::Error, QString(), problem, TMsgButtons::OK);
  }
  // Still untitled: an untitled notebook's changes that a crash left are offered.
  if (FNotebook->Document().FileName().empty())
    OfferRecoveryCopy();
}

TMainForm::~TMainForm() {
  // The widgets and the collaborators outlive the notebook: stop the widgets' signals reaching
  // them. The history's steps hold entries; they go before the document.
  FNotebook->Document().SetEditFlusher({});
  ui->FTreeView->blockSignals(true);
  ui->FTreeView->selectionModel()->blockSignals(true);
  ui->FEditor->blockSignals(true);
  ui->FEditor->document()->blockSignals(true);
  FCommands->Timeline().Forget();
  FTreeModel->SetModel(nullptr);
}

void TMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (FPlacement->CentreOnFirstShow()) {
    // The titles, and the editor's text as the highlighter shows it.
    QFont bold = ui->FEditor->font(), italic = ui->FEditor->font();
    bold.setBold(true);
    italic.setItalic(true);
    PrepareFallbackFonts({ui->FTreeView->font(), ui->FEditor->font(), bold, italic});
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

const TNotebookDocument &TMainForm::Document() const {
  return FNotebook->Document();
}

TDataModel *TMainForm::Model() const {
  return &FNotebook->Document().Model();
}

QString TMainForm::FileName() const {
  return FileNameFromLocal(FNotebook->Document().FileName());
}

bool TMainForm::Modified() const {
  return FNotebook->Document().Modified();
}

bool TMainForm::IsLocked() const {
  return FNotebook->Locked();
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
  FCommands->Timeline().EditedOutside();
  FNotebook->Edit();
}

// ---------------------------------------------------------------------------------------------
// Tree and selection

void TMainForm::TreeSelectionChanged() {
  const QModelIndexList selected = ui->FTreeView->selectionModel()->selectedIndexes();
  FCurrentEntry = selected.isEmpty() ? nullptr : FTreeModel->EntryOf(selected.first());
  FEditorBinding->Show(FCurrentEntry);
}

void TMainForm::BuildTree() {
  // The history's steps refer to entries of the tree as it was; the modified mark stays.
  FCommands->Timeline().Forget();
  // A reset clears the view's selection without a signal; report the empty selection ourselves
  // so the editor never shows an entry that has no node.
  FTreeModel->SetModel(&FNotebook->Document().Model());
  TreeSelectionChanged();
  FExpansion->Reset();
}

void TMainForm::ShowReplacedModel(std::unique_ptr<TDataModel> old) {
  FCurrentEntry = nullptr;
  // Also forgets the history of node commands, whose steps hold entries of the old model.
  BuildTree();
  // Only now that no node of the tree refers to its entries.
  old.reset();
}

void TMainForm::SelectEntry(TEntryTreeNode *entry, bool focusEditor) {
  const QModelIndex node = FTreeModel->IndexOf(entry);
  if (!node.isValid())
    return;
  FExpansion->ExpandAround(node);
  {
    // The selection signal would show the entry; it is shown once, below.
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
    FEditorBinding->Show(nullptr);
  else
    SelectEntry(root->GetChild(0), focusEditor);
}
