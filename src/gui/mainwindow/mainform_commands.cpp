// TMainForm: the actions with their captions, hints, shortcuts and icons; the main menu, the tree
// popup menu and the tool bar bound to them; Cut, Copy, Paste and Exit.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "gui/editor/usynedit.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/icons/uimagelist.h"

#include <QEvent>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>

// One row per command: its action, caption, hint, shortcut, icon and handler.
struct TMainForm::TActionDef {
  QAction *Ui::TMainForm::*Action;
  const char *CaptionKey;
  const char *HintKey;  // nullptr: no hint
  const char *Shortcut; // nullptr: none set here (Ctrl+F comes with the form); "; " between two
  int Icon;             // -1: none
  void (TMainForm::*Handler)();
};

namespace {

constexpr int NoIcon = -1;

} // namespace

// A member, so that the table may name the private handlers.
const std::vector<TMainForm::TActionDef> &TMainForm::ActionDefs() {
  static const std::vector<TActionDef> defs = {
      {&Ui::TMainForm::ActionNew, "menu.file.new", "tooltip.new", "Ctrl+N", 0,
       &TMainForm::ActionNewExecute},
      {&Ui::TMainForm::ActionOpen, "menu.file.open", "tooltip.open", "Ctrl+O", 1,
       &TMainForm::ActionOpenExecute},
      {&Ui::TMainForm::ActionSave, "menu.file.save", "tooltip.save", "Ctrl+S", 2,
       &TMainForm::ActionSaveExecute},
      {&Ui::TMainForm::ActionSaveAs, "menu.file.saveas", nullptr, "Ctrl+Shift+S", NoIcon,
       &TMainForm::ActionSaveAsExecute},
      {&Ui::TMainForm::ActionRestoreBackup, "menu.file.restorebackup", nullptr, nullptr, NoIcon,
       &TMainForm::ActionRestoreBackupExecute},
      {&Ui::TMainForm::ActionLock, "menu.file.lock", "tooltip.lock", "Ctrl+L", NoIcon,
       &TMainForm::ActionLockExecute},
      {&Ui::TMainForm::ActionExit, "menu.file.exit", nullptr, nullptr, 10,
       &TMainForm::ActionExitExecute},
      {&Ui::TMainForm::ActionUndo, "menu.edit.undo", "tooltip.undo", "Ctrl+Z", imgUndo,
       &TMainForm::ActionUndoExecute},
      {&Ui::TMainForm::ActionRedo, "menu.edit.redo", "tooltip.redo", "Ctrl+Shift+Z; Ctrl+Y",
       imgRedo, &TMainForm::ActionRedoExecute},
      {&Ui::TMainForm::ActionCut, "menu.edit.cut", "tooltip.cut", "Ctrl+X", 9,
       &TMainForm::ActionCutExecute},
      {&Ui::TMainForm::ActionCopy, "menu.edit.copy", "tooltip.copy", "Ctrl+C", 8,
       &TMainForm::ActionCopyExecute},
      {&Ui::TMainForm::ActionPaste, "menu.edit.paste", "tooltip.paste", "Ctrl+V", 17,
       &TMainForm::ActionPasteExecute},
      {&Ui::TMainForm::ActionAddSibling, "popup.newmainnode", "tooltip.newmainnode", nullptr, 3,
       &TMainForm::ActionAddSiblingExecute},
      {&Ui::TMainForm::ActionNewSibling, "popup.newsibling", "tooltip.newsibling", nullptr, 19,
       &TMainForm::ActionNewSiblingExecute},
      {&Ui::TMainForm::ActionAddChild, "popup.newchild", "tooltip.newchild", nullptr, 4,
       &TMainForm::ActionAddChildExecute},
      {&Ui::TMainForm::ActionRename, "popup.editnode", "tooltip.editnode", nullptr, NoIcon,
       &TMainForm::ActionRenameExecute},
      {&Ui::TMainForm::ActionDelete, "popup.deletenode", "tooltip.deletenode", nullptr, 5,
       &TMainForm::ActionDeleteExecute},
      {&Ui::TMainForm::ActionMoveUp, "menu.edit.moveup", "tooltip.moveup", "Ctrl+Up", 16,
       &TMainForm::ActionMoveUpExecute},
      {&Ui::TMainForm::ActionMoveDown, "menu.edit.movedown", "tooltip.movedown", "Ctrl+Down", 15,
       &TMainForm::ActionMoveDownExecute},
      {&Ui::TMainForm::ActionSetPassword, "menu.encryption.setpassword",
       "menu.encryption.setpassword", nullptr, NoIcon, &TMainForm::ActionSetPasswordExecute},
      {&Ui::TMainForm::ActionPasswordGen, "menu.encryption.passwordgen", nullptr, nullptr, NoIcon,
       &TMainForm::ActionPasswordGenExecute},
      {&Ui::TMainForm::ActionSearch, "menu.tools.search", nullptr, nullptr, 22,
       &TMainForm::ActionSearchExecute},
      {&Ui::TMainForm::ActionSettings, "menu.edit.settings", nullptr, nullptr, NoIcon,
       &TMainForm::ActionSettingsExecute},
      {&Ui::TMainForm::ActionTextEncryption, "menu.encryption.textencryption",
       "menu.encryption.textencryption", nullptr, 6, &TMainForm::ActionTextEncryptionExecute},
      {&Ui::TMainForm::ActionCheckUpdates, "menu.help.checkupdates", nullptr, nullptr, NoIcon,
       &TMainForm::ActionCheckUpdatesExecute},
      {&Ui::TMainForm::ActionAbout, "menu.help.about", "tooltip.about", nullptr, 20,
       &TMainForm::ActionAboutExecute},
  };
  return defs;
}

namespace {

// The product name filled into the About texts.
const QString ProductName = QStringLiteral("Hushleaf");

void CopyFromAction(QAction *item, const QAction *action) {
  item->setText(action->text());
  item->setIcon(action->icon());
  item->setToolTip(action->statusTip());
  item->setStatusTip(action->statusTip());
  item->setShortcut(action->shortcut());
}

} // namespace

void TMainForm::SetUpActions() {
  for (const TActionDef &def : ActionDefs()) {
    QAction *action = (*ui).*(def.Action);
    if (def.Icon != NoIcon)
      action->setIcon(FToolImages.at(def.Icon));
    connect(action, &QAction::triggered, this, def.Handler);
    // Shortcuts work wherever the focus is in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  // Lock is wanted from the text and search windows too, not only where the notebook is shown.
  ui->ActionLock->setShortcutContext(Qt::ApplicationShortcut);
}

void TMainForm::EnableCommands(bool enabled) {
  for (const TActionDef &def : ActionDefs())
    if (def.Action != &Ui::TMainForm::ActionExit)
      ((*ui).*(def.Action))->setEnabled(enabled);
  ui->MenuFileRecent->setEnabled(enabled);
}

// A menu item shows its action's caption, hint, icon and shortcut and runs the action; it has no
// handler of its own. Its shortcut only labels the item: the action owns the key.
void TMainForm::BindItem(QAction *item, QAction *action) {
  item->setShortcutContext(Qt::WidgetShortcut);
  CopyFromAction(item, action);
  connect(action, &QAction::changed, item, [item, action] { CopyFromAction(item, action); });
  connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

void TMainForm::SetUpMenus() {
  const std::pair<QAction *, QAction *> menuItems[] = {
      {ui->MenuFileNew, ui->ActionNew},
      {ui->MenuFileOpen, ui->ActionOpen},
      {ui->MenuFileSave, ui->ActionSave},
      {ui->MenuFileSaveAs, ui->ActionSaveAs},
      {ui->MenuFileRestoreBackup, ui->ActionRestoreBackup},
      {ui->MenuFileLock, ui->ActionLock},
      {ui->MenuFileExit, ui->ActionExit},
      {ui->MenuEditUndo, ui->ActionUndo},
      {ui->MenuEditRedo, ui->ActionRedo},
      {ui->MenuEditCut, ui->ActionCut},
      {ui->MenuEditCopy, ui->ActionCopy},
      {ui->MenuEditPaste, ui->ActionPaste},
      {ui->MenuNodeAddSibling, ui->ActionAddSibling},
      {ui->MenuNodeNewSibling, ui->ActionNewSibling},
      {ui->MenuNodeAddChild, ui->ActionAddChild},
      {ui->MenuNodeRename, ui->ActionRename},
      {ui->MenuNodeDelete, ui->ActionDelete},
      {ui->MenuNodeMoveUp, ui->ActionMoveUp},
      {ui->MenuNodeMoveDown, ui->ActionMoveDown},
      {ui->MenuToolsSetPassword, ui->ActionSetPassword},
      {ui->MenuToolsPasswordGen, ui->ActionPasswordGen},
      {ui->MenuToolsSearch, ui->ActionSearch},
      {ui->MenuToolsSettings, ui->ActionSettings},
      {ui->MenuToolsTextEncryption, ui->ActionTextEncryption},
      {ui->MenuHelpCheckUpdates, ui->ActionCheckUpdates},
      {ui->MenuHelpAbout, ui->ActionAbout},
  };
  for (const auto &[item, action] : menuItems)
    BindItem(item, action);

  TreePopupMenu = new QMenu(this);
  TreePopupMenu->setObjectName(QStringLiteral("TreePopupMenu"));
  auto addPopupItem = [this](const char *name, QAction *action) {
    auto *item = new QAction(TreePopupMenu);
    item->setObjectName(QString::fromLatin1(name));
    BindItem(item, action);
    TreePopupMenu->addAction(item);
  };
  addPopupItem("PopupNewMainNode", ui->ActionAddSibling);
  addPopupItem("PopupNewSibling", ui->ActionNewSibling);
  addPopupItem("PopupNewChild", ui->ActionAddChild);
  TreePopupMenu->addSeparator();
  addPopupItem("PopupEditNode", ui->ActionRename);
  addPopupItem("PopupDeleteNode", ui->ActionDelete);
  TreePopupMenu->addSeparator();
  addPopupItem("PopupMoveUp", ui->ActionMoveUp);
  addPopupItem("PopupMoveDown", ui->ActionMoveDown);
  connect(ui->FTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    TreePopupMenu->popup(ui->FTreeView->viewport()->mapToGlobal(pos));
  });

  // Qt falls back to the caption when an action has no tool tip; a button whose action has no
  // hint shows none.
  for (QToolButton *button : ui->FToolBar->findChildren<QToolButton *>())
    button->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    if (auto *button = qobject_cast<QToolButton *>(watched);
        button && button->defaultAction() && button->defaultAction()->statusTip().isEmpty()) {
      QToolTip::hideText();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::ApplyCaptions() {
  ui->MenuFile->setTitle(TranslateQ("menu.file"));
  ui->MenuEdit->setTitle(TranslateQ("menu.edit"));
  ui->MenuNode->setTitle(TranslateQ("menu.node"));
  ui->MenuTools->setTitle(TranslateQ("menu.tools"));
  ui->MenuHelp->setTitle(TranslateQ("menu.help"));
  ui->MenuFileRecent->setTitle(TranslateQ("menu.file.recent"));

  for (const TActionDef &def : ActionDefs()) {
    QAction *action = (*ui).*(def.Action);
    const bool withProduct = action == ui->ActionAbout;
    auto text = [withProduct](const char *key) {
      return withProduct ? TranslateFmtQ(key, ProductName) : TranslateQ(key);
    };
    action->setText(text(def.CaptionKey));
    // Two commands take their hint from their caption: a hint shows no accelerator marker.
    const QString hint = def.HintKey ? WithoutAccelerator(text(def.HintKey)) : QString();
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (def.Shortcut)
      action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(def.Shortcut),
                                                        QKeySequence::PortableText));
  }
}

// Cut, Copy and Paste always work on the editor, whichever control has the focus. A disabled
// editor (no entry selected) takes no text.
void TMainForm::ActionCutExecute() {
  if (ui->FEditor->isEnabled())
    ui->FEditor->cut();
}

void TMainForm::ActionCopyExecute() {
  ui->FEditor->copy();
}

void TMainForm::ActionPasteExecute() {
  if (ui->FEditor->isEnabled())
    ui->FEditor->paste();
}

void TMainForm::ActionExitExecute() {
  close();
}
