/*
 * Shows the trash list with its buttons and turns the selected row into a restore step or a
 * removal for good. The window keeps no entry pointers itself: the list model translates the row
 * into an entry or item each time a command runs. Notebook signals lead to Refresh, and the model
 * reset it causes updates the buttons in turn. Restoring goes through the undo timeline, while
 * both removals end in Removed, which drops the history and reports an edit to the notebook.
 */
#include "gui/trash/utrashwindow.h"

#include "core/notebook/udatamodel.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/uundotimeline.h"
#include "gui/trash/utrashlistmodel.h"
#include "gui/trash/utrashsteps.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QPushButton *Button(QWidget *parent, const char *name, const char *caption, const char *hint) {
  auto *button = new QPushButton(TranslateQ(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(WithoutAccelerator(TranslateQ(caption)));
  button->setToolTip(TranslateQ(hint));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
  // one of them. In the list, Enter is to activate the row, which restores it.
  button->setAutoDefault(false);
  return button;
}

} // namespace

TTrashWindow::TTrashWindow(const TParts &parts)
    : QDialog(parts.Window), FParts(parts), FShow(new QAction(this)), FList(new QTreeView(this)),
      FListModel(new TTrashListModel(parts.Model, this)) {
  setObjectName(QStringLiteral("FTrashWindow"));
  setWindowTitle(TranslateQ("trash.title"));
  setAccessibleName(TranslateQ("trash.title"));
  resize(720, 420);

  FList->setObjectName(QStringLiteral("FTrashList"));
  FList->setAccessibleName(TranslateQ("trash.list"));
  FList->setRootIsDecorated(false);
  FList->setUniformRowHeights(true); // rows laid out without asking each: ten thousand open at once
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FList->setModel(FListModel);
  FList->header()->resizeSection(0, 240);
  FList->header()->resizeSection(1, 280);

  FRestore = Button(this, "ButtonTrashRestore", "trash.restore", "trash.restore.hint");
  FPurge = Button(this, "ButtonTrashPurge", "trash.purge", "trash.purge.hint");
  FEmpty = Button(this, "ButtonTrashEmpty", "trash.empty", "trash.empty.hint");
  QPushButton *close = Button(this, "ButtonTrashClose", "trash.close", "trash.close");
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(FRestore);
  buttons->addWidget(FPurge);
  buttons->addStretch();
  buttons->addWidget(FEmpty);
  buttons->addWidget(close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FList, 1);
  layout->addLayout(buttons);

  connect(FRestore, &QPushButton::clicked, this, &TTrashWindow::RestoreSelected);
  connect(FPurge, &QPushButton::clicked, this, &TTrashWindow::PurgeSelected);
  connect(FEmpty, &QPushButton::clicked, this, &TTrashWindow::EmptyTrash);
  // Only hides the window, so the action can show the same one again.
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  connect(FList, &QTreeView::activated, this, &TTrashWindow::RestoreSelected);
  // Has to follow setModel, which gives the view a new selection model.
  connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TTrashWindow::UpdateButtons);
  // A reset empties the selection without emitting selectionChanged, so the buttons need this
  // signal as well.
  connect(FListModel, &QAbstractItemModel::modelReset, this, &TTrashWindow::UpdateButtons);

  FShow->setObjectName(QStringLiteral("ActionTrash"));
  FShow->setText(TranslateQ("menu.node.trash"));
  FShow->setToolTip(TranslateQ("tooltip.trash"));
  FShow->setStatusTip(TranslateQ("tooltip.trash"));
  FParts.EntryMenu->addSeparator();
  FParts.EntryMenu->addAction(FShow);
  connect(FShow, &QAction::triggered, this, &TTrashWindow::ShowWindow);

  // Every change of the notebook may change the trash or where its items go back.
  TOpenNotebook &notebook = FParts.Notebook;
  // The braced list needs a single pointer type, so a signal with other parameters has to get its
  // own connect.
  for (auto signal : {&TOpenNotebook::edited, &TOpenNotebook::fileRead,
                      &TOpenNotebook::fileNameChanged, &TOpenNotebook::unlocked})
    connect(&notebook, signal, this, &TTrashWindow::Refresh);
  connect(&notebook, &TOpenNotebook::modifiedChanged, this, &TTrashWindow::Refresh);
  connect(&notebook, &TOpenNotebook::discarded, this, &TTrashWindow::Refresh);
  connect(&notebook, &TOpenNotebook::saved, this, &TTrashWindow::Refresh);
  // The lock takes the trash from memory with the tree: the window lets go of it at once.
  connect(&notebook, &TOpenNotebook::locked, this, [this] {
    // Once hidden, the window ignores notebook signals, as Refresh returns at once while it is not
    // visible.
    hide();
    FListModel->Clear();
    FShow->setEnabled(false);
  });
  // Only the action comes back. The window stays hidden until it is asked for, and ShowWindow then
  // reads the list afresh.
  connect(&notebook, &TOpenNotebook::unlocked, this, [this] { FShow->setEnabled(true); });
  UpdateButtons();
}

void TTrashWindow::ShowWindow() {
  if (FParts.Notebook.Locked())
    return;
  // Changes made while the window was hidden were skipped by Refresh, so the list may be out of
  // date here.
  FListModel->Refresh();
  show();
  raise();
  activateWindow();
  FList->setFocus();
  if (FListModel->rowCount() > 0)
    FList->setCurrentIndex(FListModel->index(0, 0));
}

// Keeps the selection by row number, not by entry. The row is read before the reset, which clears
// the selection. With five rows, removing row 2 selects the entry that moved up into row 2, and
// removing row 4 selects row 3, the new last one. No selection gives -1, which the clamp turns
// into row 0.
void TTrashWindow::Refresh() {
  if (!isVisible())
    return;
  const int row = SelectedRow();
  FListModel->Refresh();
  if (FListModel->rowCount() > 0)
    FList->setCurrentIndex(FListModel->index(std::clamp(row, 0, FListModel->rowCount() - 1), 0));
}

int TTrashWindow::SelectedRow() const {
  const QModelIndexList rows = FList->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TTrashWindow::UpdateButtons() {
  // Asking for the entry and not just the row also turns the buttons off when the list no longer
  // matches the trash's count.
  const bool selected = FListModel->EntryOfRow(SelectedRow()) != nullptr;
  FRestore->setEnabled(selected);
  FPurge->setEnabled(selected);
  FEmpty->setEnabled(FListModel->rowCount() > 0);
}

void TTrashWindow::RestoreSelected() {
  TEntryTreeNode *entry = FListModel->EntryOfRow(SelectedRow());
  if (!entry || FParts.Notebook.Locked())
    return;
  // The step outlives this call and asks for the notebook again at each redo and undo, so the
  // lambda holds its own copy of the function instead of a model pointer.
  const auto model = FParts.Model;
  FParts.Timeline.Push(new TRestoreFromTrashCommand(
      FParts.Target, [model]() -> TDataModel & { return *model(); }, entry));
}

void TTrashWindow::PurgeSelected() {
  const int item = FListModel->ItemOfRow(SelectedRow());
  if (item < 0)
    return;
  // Copied into a string before the question, so the message does not depend on the entry staying
  // in place.
  const QString title = QString::fromStdString(FParts.Model()->Trash().Item(item).Entry->Title);
  if (FParts.Seam->MessageBox(this, TMsgKind::Confirmation, QString(),
                              TranslateFmtQ("dialog.trash.purge.message", title),
                              TMsgButtons::YesNo, TMsgDefault::No) != TMsgAnswer::Yes)
    return;
  // The question let time pass: the item is looked up again.
  const int now = FListModel->ItemOfRow(SelectedRow());
  if (now < 0)
    return;
  FParts.Model()->Trash().Purge(now);
  Removed();
}

void TTrashWindow::EmptyTrash() {
  const TDataModel *model = FParts.Model();
  if (!model || model->Trash().Empty())
    return;
  if (FParts.Seam->MessageBox(
          this, TMsgKind::Confirmation, QString(),
          TranslatePluralQ("dialog.trash.empty.message", model->Trash().Count()),
          TMsgButtons::YesNo, TMsgDefault::No) != TMsgAnswer::Yes)
    return;
  // Fetched again, as the pointer taken before the question may no longer be the notebook shown.
  if (TDataModel *now = FParts.Model())
    now->Trash().Clear();
  Removed();
}

// Called once the entries are gone. Restore steps hold plain pointers to their entries, so the
// history has to be dropped before anything could undo or redo one of them.
void TTrashWindow::Removed() {
  FParts.Timeline.Forget();
  FParts.Notebook.Edit();
  Refresh();
}

TTrashWindow *SetUpTrash(const TTrashWindow::TParts &parts) {
  return new TTrashWindow(parts);
}
