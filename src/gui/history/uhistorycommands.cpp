/*
 * Offers the history of the selected entry in a modal window, restores an old version from there,
 * and clears the history of one entry or of the whole notebook. ShowHistory opens the window and
 * remembers its entry in FEntry; the window's signals then lead to Restore or ClearEntryHistory,
 * which work on that entry. A restore goes through the undo timeline as a step, while clearing
 * changes the model directly and then reports the edit. Locking, reading or discarding the
 * notebook closes the window and forgets the entry.
 */
#include "gui/history/uhistorycommands.h"

#include "core/notebook/udatamodel.h"
#include "core/notebook/uentryhistory.h"
#include "gui/dialogs/udialogseam.h"
#include "gui/history/uhistorywindow.h"
#include "gui/history/urestoreversionstep.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/ueditorbinding.h"
#include "gui/mainwindow/uopennotebook.h"
#include "gui/mainwindow/uundotimeline.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

THistoryCommands::THistoryCommands(const THistoryParts &parts)
    : QObject(parts.Window), FParts(parts), FShow(new QAction(parts.Window)),
      FClearAll(new QAction(parts.Window)) {
  FShow->setObjectName(QStringLiteral("ActionHistory"));
  FShow->setText(TranslateQ("menu.node.history"));
  FShow->setToolTip(TranslateQ("tooltip.history"));
  FShow->setStatusTip(TranslateQ("tooltip.history"));
  FShow->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+H"), QKeySequence::PortableText));
  FShow->setShortcutContext(Qt::WindowShortcut);
  // Ties the shortcut to the window itself, so that it does not depend on a menu being shown.
  parts.Window->addAction(FShow);
  FClearAll->setObjectName(QStringLiteral("ActionClearNotebookHistory"));
  FClearAll->setText(TranslateQ("menu.node.clearhistory"));
  FClearAll->setToolTip(TranslateQ("tooltip.clearhistory"));
  FClearAll->setStatusTip(TranslateQ("tooltip.clearhistory"));
  parts.EntryMenu->addSeparator();
  parts.EntryMenu->addAction(FShow);
  parts.EntryMenu->addAction(FClearAll);
  // The popup is optional. It shares the action object with the entry menu, so enabling or greying
  // it reaches both; clearing the whole notebook is left out here.
  if (parts.TreePopup) {
    parts.TreePopup->addSeparator();
    parts.TreePopup->addAction(FShow);
  }
  connect(FShow, &QAction::triggered, this, &THistoryCommands::ShowHistory);
  connect(FClearAll, &QAction::triggered, this, &THistoryCommands::ClearNotebookHistory);

  // The window shows entries of the notebook as it is: it goes when that is locked or replaced.
  connect(&parts.Notebook, &TOpenNotebook::locked, this, &THistoryCommands::CloseWindow);
  connect(&parts.Notebook, &TOpenNotebook::fileRead, this, &THistoryCommands::CloseWindow);
  connect(&parts.Notebook, &TOpenNotebook::discarded, this, &THistoryCommands::CloseWindow);
  connect(&parts.Notebook, &TOpenNotebook::locked, this, &THistoryCommands::UpdateActions);
  connect(&parts.Notebook, &TOpenNotebook::unlocked, this, &THistoryCommands::UpdateActions);
  connect(&parts.Binding, &TEditorBinding::Shown, this, &THistoryCommands::UpdateActions);
  // Sets the starting state, as the signals above report later changes alone.
  UpdateActions();
}

THistoryWindow *THistoryCommands::Window() const {
  return FWindow;
}

void THistoryCommands::UpdateActions() {
  const bool unlocked = !FParts.Notebook.Locked();
  // Showing needs an entry to show. Clearing starts from the root and needs just an unlocked
  // notebook.
  FShow->setEnabled(unlocked && FParts.Current() != nullptr);
  FClearAll->setEnabled(unlocked);
}

void THistoryCommands::ShowHistory() {
  TEntryTreeNode *entry = FParts.Current();
  // A second request while the window is open is ignored, which keeps FEntry matched to the entry
  // on screen.
  if (FParts.Notebook.Locked() || !entry || (FWindow && FWindow->isVisible()))
    return;
  // The text typed so far is the current one.
  FParts.Binding.Commit();
  FEntry = entry;
  FWindow = new THistoryWindow(*entry, FParts.Window);
  connect(FWindow, &THistoryWindow::RestoreRequested, this, &THistoryCommands::Restore);
  connect(FWindow, &THistoryWindow::ClearRequested, this, &THistoryCommands::ClearEntryHistory);
  // Returns at once; what the user does in the window comes back through the two signals connected
  // above.
  FWindow->open();
}

void THistoryCommands::CloseWindow() {
  if (FWindow)
    FWindow->reject();
  // Forgotten even when no window is open, because the entry may not outlive the notebook it came
  // from.
  FEntry = nullptr;
}

void THistoryCommands::Restore(int version) {
  // The window is modal: the entry stays in the tree while it is open.
  if (!FWindow || !FEntry || version < 0 ||
      static_cast<std::size_t>(version) >= FEntry->History.size())
    return;
  const TEntryVersion &chosen = FEntry->History[static_cast<std::size_t>(version)];
  // Text still in the editor is stored first, so the comparison below sees what the user typed
  // last.
  FParts.Binding.Commit();
  // A version equal to the current title and content adds no undo step, but the window closes all
  // the same.
  if (chosen.Title != FEntry->Title || chosen.Content != FEntry->Content)
    FParts.Timeline.Push(new TRestoreVersionStep(FParts.Target, FParts.Binding, FParts.Notebook,
                                                 FEntry, chosen.Title, chosen.Content));
  // Done: back to the entry, where Undo takes the restore back.
  CloseWindow();
}

bool THistoryCommands::Confirm(const char *messageKey) {
  // The question belongs to the history window when there is one, and otherwise to the main
  // window.
  QWidget *parent = FWindow ? static_cast<QWidget *>(FWindow) : FParts.Window;
  return FParts.Seam.MessageBox(parent, TMsgKind::Confirmation,
                                TranslateQ("dialog.clearhistory.title"), TranslateQ(messageKey),
                                TMsgButtons::YesNo, TMsgDefault::No) == TMsgAnswer::Yes;
}

void THistoryCommands::ClearEntryHistory() {
  // The checks run from left to right, so an entry with no history is not asked about.
  if (!FWindow || !FEntry || FEntry->History.empty() ||
      !Confirm("dialog.clearhistory.entry.message"))
    return;
  // The window may have gone while the question was open (the notebook locked).
  if (!FWindow || !FEntry)
    return;
  ClearHistory(*FEntry);
  // Unlike a restore, clearing is not pushed as an undo step, so the timeline and the notebook are
  // told of the change separately.
  FParts.Timeline.EditedOutside();
  FParts.Notebook.Edit();
  FWindow->Refresh(*FEntry);
}

void THistoryCommands::ClearNotebookHistory() {
  if (FParts.Notebook.Locked() || !Confirm("dialog.clearhistory.notebook.message"))
    return;
  // Starts at the root, whatever entry is selected.
  ClearAllHistory(*FParts.Notebook.Document().Model().Root());
  FParts.Timeline.EditedOutside();
  FParts.Notebook.Edit();
  // An open window would otherwise go on listing versions that are gone.
  if (FWindow && FEntry && FWindow->isVisible())
    FWindow->Refresh(*FEntry);
}

// The window is the parent and deletes the object.
THistoryCommands *SetUpHistory(const THistoryParts &parts) {
  return new THistoryCommands(parts);
}
