// TMainForm: the actions with their captions, hints, shortcuts, icons and what they run; the main
// menu, the tree popup menu and the tool bar bound to them.
#include "gui/mainwindow/mainform.h"
#include "ui_mainform.h"

#include "gui/about/uformabout.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/icons/uimagelist.h"
#include "gui/mainwindow/uentrytreeview.h"
#include "gui/mainwindow/utreecommands.h"
#include "gui/mainwindow/uundotimeline.h"
#include "gui/passwordgen/upasswordgenform.h"
#include "gui/textcrypt/uencryptionform.h"

#include <QEvent>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>

// One row per command: its action, caption, hint, shortcut, icon and what it runs.
struct TMainForm::TActionDef {
  QAction *Ui::TMainForm::*Action;
  const char *CaptionKey;
  const char *HintKey;  // nullptr: no hint
  const char *Shortcut; // nullptr: none set here (Ctrl+F comes with the form); "; " between two
  int Icon;             // -1: none
  void (*Run)(TMainForm &form);
};

namespace {

constexpr int NoIcon = -1;

} // namespace

// A member, so that the table may name the private handlers.
const std::vector<TMainForm::TActionDef> &TMainForm::ActionDefs() {
  static const std::vector<TActionDef> defs = {
      {&Ui::TMainForm::ActionNew, "menu.file.new", "tooltip.new", "Ctrl+N", imgNew,
       [](TMainForm &f) { f.ActionNewExecute(); }},
      {&Ui::TMainForm::ActionOpen, "menu.file.open", "tooltip.open", "Ctrl+O", imgOpen,
       [](TMainForm &f) { f.ActionOpenExecute(); }},
      {&Ui::TMainForm::ActionSave, "menu.file.save", "tooltip.save", "Ctrl+S", imgSave,
       [](TMainForm &f) { f.ActionSaveExecute(); }},
      {&Ui::TMainForm::ActionSaveAs, "menu.file.saveas", nullptr, "Ctrl+Shift+S", NoIcon,
       [](TMainForm &f) { f.ActionSaveAsExecute(); }},
      {&Ui::TMainForm::ActionRestoreBackup, "menu.file.restorebackup", nullptr, nullptr, NoIcon,
       [](TMainForm &f) { f.ActionRestoreBackupExecute(); }},
      {&Ui::TMainForm::ActionLock, "menu.file.lock", "tooltip.lock", "Ctrl+L", NoIcon,
       [](TMainForm &f) { f.ActionLockExecute(); }},
      {&Ui::TMainForm::ActionExit, "menu.file.exit", nullptr, nullptr, imgExit,
       [](TMainForm &f) { f.close(); }},
      {&Ui::TMainForm::ActionUndo, "menu.edit.undo", "tooltip.undo", "Ctrl+Z", imgUndo,
       [](TMainForm &f) { f.FCommands->Timeline().Step(true); }},
      {&Ui::TMainForm::ActionRedo, "menu.edit.redo", "tooltip.redo", "Ctrl+Shift+Z; Ctrl+Y",
       imgRedo, [](TMainForm &f) { f.FCommands->Timeline().Step(false); }},
      {&Ui::TMainForm::ActionCut, "menu.edit.cut", "tooltip.cut", "Ctrl+X", imgCut,
       [](TMainForm &f) {
         // Cut, Copy and Paste work on the editor whichever control has the focus. A disabled
         // editor (no entry selected) takes no text.
         if (f.ui->FEditor->isEnabled())
           f.ui->FEditor->cut();
       }},
      {&Ui::TMainForm::ActionCopy, "menu.edit.copy", "tooltip.copy", "Ctrl+C", imgCopy,
       [](TMainForm &f) { f.ui->FEditor->copy(); }},
      {&Ui::TMainForm::ActionPaste, "menu.edit.paste", "tooltip.paste", "Ctrl+V", imgPaste,
       [](TMainForm &f) {
         if (f.ui->FEditor->isEnabled())
           f.ui->FEditor->paste();
       }},
      {&Ui::TMainForm::ActionAddSibling, "popup.newmainnode", "tooltip.newmainnode", nullptr,
       imgAddSibling, [](TMainForm &f) { f.FCommands->AddSibling(); }},
      {&Ui::TMainForm::ActionNewSibling, "popup.newsibling", "tooltip.newsibling", nullptr,
       imgNewSibling, [](TMainForm &f) { f.FCommands->NewSibling(); }},
      {&Ui::TMainForm::ActionAddChild, "popup.newchild", "tooltip.newchild", nullptr, imgAddChild,
       [](TMainForm &f) { f.FCommands->AddChild(); }},
      {&Ui::TMainForm::ActionRename, "popup.editnode", "tooltip.editnode", "F2", NoIcon,
       [](TMainForm &f) { f.FCommands->Rename(); }},
      {&Ui::TMainForm::ActionDelete, "popup.deletenode", "tooltip.deletenode", "Del", imgDelete,
       [](TMainForm &f) { f.FCommands->Delete(); }},
      {&Ui::TMainForm::ActionMoveUp, "menu.edit.moveup", "tooltip.moveup", "Ctrl+Up", imgMoveUp,
       [](TMainForm &f) { f.FCommands->MoveUp(); }},
      {&Ui::TMainForm::ActionMoveDown, "menu.edit.movedown", "tooltip.movedown", "Ctrl+Down",
       imgMoveDown, [](TMainForm &f) { f.FCommands->MoveDown(); }},
      {&Ui::TMainForm::ActionSetPassword, "menu.encryption.setpassword",
       "menu.encryption.setpassword", nullptr, NoIcon,
       [](TMainForm &f) { f.ActionSetPasswordExecute(); }},
      {&Ui::TMainForm::ActionPasswordGen, "menu.encryption.passwordgen", nullptr, nullptr, NoIcon,
       [](TMainForm &f) { ShowPasswordGenerator(&f, f.FSeam); }},
      {&Ui::TMainForm::ActionSearch, "menu.tools.search", nullptr, nullptr, imgSearch,
       [](TMainForm &f) { f.ActionSearchExecute(); }},
      {&Ui::TMainForm::ActionSettings, "menu.edit.settings", nullptr, nullptr, NoIcon,
       [](TMainForm &f) { f.ActionSettingsExecute(); }},
      {&Ui::TMainForm::ActionTextEncryption, "menu.encryption.textencryption",
       "menu.encryption.textencryption", nullptr, imgTextEncryption,
       [](TMainForm &f) { ShowTextEncryption(*f.FSeam, &f); }},
      {&Ui::TMainForm::ActionCheckUpdates, "menu.help.checkupdates", nullptr, nullptr, NoIcon,
       [](TMainForm &f) { f.ActionCheckUpdatesExecute(); }},
      {&Ui::TMainForm::ActionAbout, "menu.help.about", "tooltip.about", nullptr, imgAbout,
       [](TMainForm &f) {
         // Created by the program beside this window, as its child.
         if (auto *about = f.findChild<TFormAbout *>())
           about->exec();
       }},
  };
  return defs;
}

namespace {

// The product name filled into the About texts.
const QString ProductName = QStringLiteral("Hushleaf");

void CopyFromAction(QAction *item, const QAction *action) {
  // Greyed with its action: a menu shows what can act now.
  item->setEnabled(action->isEnabled());
  item->setText(action->text());
  item->setIcon(action->icon());
  item->setToolTip(action->statusTip());
  item->setStatusTip(action->statusTip());
  item->setShortcut(action->shortcut());
}

// A menu item shows its action's caption, hint, icon and shortcut and runs the action; it has no
// handler of its own. Its shortcut only labels the item: the action owns the key.
void BindItem(QAction *item, QAction *action) {
  item->setShortcutContext(Qt::WidgetShortcut);
  CopyFromAction(item, action);
  QObject::connect(action, &QAction::changed, item,
                   [item, action] { CopyFromAction(item, action); });
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

} // namespace

void TMainForm::SetUpActions() {
  const QList<QIcon> images = CreateToolImages();
  for (const TActionDef &def : ActionDefs()) {
    QAction *action = (*ui).*(def.Action);
    if (def.Icon != NoIcon)
      action->setIcon(images.at(def.Icon));
    connect(action, &QAction::triggered, this, [this, run = def.Run] { run(*this); });
    // Shortcuts work wherever the focus is in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  // Lock is wanted from the text and search windows too, not only where the notebook is shown.
  ui->ActionLock->setShortcutContext(Qt::ApplicationShortcut);
  // F2 and Delete act on the tree only (mainform_keys.cpp): their shortcuts label the menu items,
  // and in the editor the keys keep their usual meaning.
  ui->ActionRename->setShortcutContext(Qt::WidgetShortcut);
  ui->ActionDelete->setShortcutContext(Qt::WidgetShortcut);
}

void TMainForm::EnableCommands(bool enabled) {
  for (const TActionDef &def : ActionDefs())
    if (def.Action != &Ui::TMainForm::ActionExit)
      ((*ui).*(def.Action))->setEnabled(enabled);
  ui->MenuFileRecent->setEnabled(enabled);
  ActionPreview->setEnabled(enabled);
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

  auto *popupMenu = new QMenu(this);
  popupMenu->setObjectName(QStringLiteral("TreePopupMenu"));
  auto addPopupItem = [popupMenu](const char *name, QAction *action) {
    auto *item = new QAction(popupMenu);
    item->setObjectName(QString::fromLatin1(name));
    BindItem(item, action);
    popupMenu->addAction(item);
  };
  addPopupItem("PopupNewMainNode", ui->ActionAddSibling);
  addPopupItem("PopupNewSibling", ui->ActionNewSibling);
  addPopupItem("PopupNewChild", ui->ActionAddChild);
  popupMenu->addSeparator();
  addPopupItem("PopupEditNode", ui->ActionRename);
  addPopupItem("PopupDeleteNode", ui->ActionDelete);
  popupMenu->addSeparator();
  addPopupItem("PopupMoveUp", ui->ActionMoveUp);
  addPopupItem("PopupMoveDown", ui->ActionMoveDown);
  ui->FTreeView->SetPopupMenu(popupMenu);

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
