// The main window's actions: captions, hints, shortcuts and icons from the catalogue; the menus,
// popup menu and tool bar bound to them; Cut, Copy, Paste and Exit.
#include "mainformfixture.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/icons/uimagelist.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// Checks the main window's commands from both ends: what their actions, menus and tool bar show,
// and what happens when they are triggered or their keys pressed. Captions and hints are compared
// with the message catalogue, so a changed translation does not break the tests, while the order
// of menu items is spelled out in full. Menu and popup items are looked up by object name beside
// the actions they mirror. Tests that depend on focus or tool tips show the window and wait for it
// first; dialogs are answered from the queue in Seam.
QImage IconImage(const QIcon &icon) {
  return icon.pixmap(16, 16).toImage();
}

// Object names of a widget's actions in order; "-" for a separator.
std::vector<std::string> ItemNames(const QWidget *widget) {
  // An action that opens a submenu is listed under the name of its menu, so the menu bar and
  // "Recent" read like ordinary items.
  std::vector<std::string> names;
  for (const QAction *a : widget->actions())
    names.push_back(a->isSeparator() ? "-"
                    : a->menu()      ? a->menu()->objectName().toStdString()
                                     : a->objectName().toStdString());
  return names;
}

using MainFormCommands = TMainFormTest;

TEST_F(MainFormCommands, EveryActionHasACatalogueCaptionAndAPlainHint) {
  Start();
  // Counted so that the test cannot pass by finding no action at all, for example after a change
  // of the name prefix.
  int actions = 0;
  for (QAction *action : Form->findChildren<QAction *>()) {
    // Menu and popup items have names of their own, and Qt adds unnamed actions to some widgets;
    // only the commands themselves are meant here.
    if (!action->objectName().startsWith(QStringLiteral("Action")))
      continue;
    SCOPED_TRACE(action->objectName().toStdString());
    ++actions;
    // A key missing from the catalogue would show as "!key!".
    EXPECT_FALSE(action->text().isEmpty());
    EXPECT_FALSE(action->text().startsWith(u'!'));
    // A hint reads as plain text: a caption used as hint loses its accelerator marker, and the
    // tool tip says the same as the status bar.
    EXPECT_FALSE(action->statusTip().contains(u'&'));
    // Without a hint Qt derives the tool tip from the caption, so the two are only compared where
    // a hint exists.
    if (!action->statusTip().isEmpty()) {
      EXPECT_EQ(action->toolTip(), action->statusTip());
    }
  }
  EXPECT_GT(actions, 0);
  // Every button of the tool bar shows its command's icon.
  for (QAction *action : Form->findChild<QToolBar *>()->actions())
    if (!action->isSeparator()) {
      SCOPED_TRACE(action->objectName().toStdString());
      EXPECT_FALSE(action->icon().isNull());
    }
  QAction *about = Action("ActionAbout");
  // The application's name is filled into the caption and hint by a placeholder, hence
  // TranslateFmt.
  EXPECT_EQ(about->text().toStdString(), TranslateFmt("menu.help.about", {"Hushleaf"}));
  EXPECT_EQ(about->statusTip().toStdString(), TranslateFmt("tooltip.about", {"Hushleaf"}));
  // QIcon has no comparison, so both are drawn at 16 by 16 and compared as images.
  EXPECT_EQ(IconImage(about->icon()), IconImage(ToolImage(imgAbout)));
}

TEST_F(MainFormCommands, MissingCatalogueKeysShowAsTheKeyBetweenExclamationMarks) {
  Start();
  TTempDir lang;
  // Only two keys are defined, so every other caption or hint looked up after loading has to show
  // its key.
  WriteWholeFile(lang.File("Messages.properties"),
                 "menu.file.new=New Notebook\nmenu.file=Notebook\n");
  LoadLanguageFrom(lang.Path().string() + "/", "en");
  // Loading a language does not by itself change texts already set; the window has to apply them
  // again.
  Form->ApplyCaptions();
  EXPECT_EQ(Action("ActionNew")->text(), "New Notebook");
  EXPECT_EQ(Action("ActionNew")->statusTip(), "!tooltip.new!");
  EXPECT_EQ(Action("ActionOpen")->text(), "!menu.file.open!");
  EXPECT_EQ(Action("ActionAbout")->text(), "!menu.help.about!");
  EXPECT_EQ(Form->findChild<QMenu *>("MenuFile")->title(), "Notebook");
  EXPECT_EQ(Form->findChild<QMenu *>("MenuFileRecent")->title(), "!menu.file.recent!");
  EXPECT_EQ(Action("ActionSaveAs")->statusTip(), ""); // no hint key: nothing to miss
  // Menu items follow their actions.
  EXPECT_EQ(Action("MenuFileNew")->text(), "New Notebook");
  // This popup item has a caption key of its own and does not borrow the one of the delete action.
  EXPECT_EQ(Action("PopupDeleteNode")->text(), "!popup.deletenode!");
}

TEST_F(MainFormCommands, MenusPopupAndToolBarListTheirItemsInOrder) {
  Start();
  // Whole lists are compared, separators included, so adding, moving or removing an item means
  // changing its list here too.
  EXPECT_EQ(ItemNames(Form->findChild<QMenuBar *>("MainMenu1")),
            (std::vector<std::string>{"MenuFile", "MenuEdit", "MenuNode", "MenuView", "MenuTools",
                                      "MenuHelp"}));
  EXPECT_EQ(
      ItemNames(Form->findChild<QMenu *>("MenuFile")),
      (std::vector<std::string>{"MenuFileNew", "MenuFileOpen", "MenuFileSave", "MenuFileSaveAs",
                                "MenuFileRestoreBackup", "MenuFileImport", "MenuFileExport", "-",
                                "ActionPrintPreview", "ActionPrint", "-", "MenuFileLock", "-",
                                "MenuFileRecent", "-", "MenuFileExit"}));
  EXPECT_EQ(ItemNames(Form->findChild<QMenu *>("MenuEdit")),
            (std::vector<std::string>{"MenuEditUndo", "MenuEditRedo", "-", "MenuEditCut",
                                      "MenuEditCopy", "MenuEditPaste"}));
  // Some entries are the action itself, such as "ActionAttachFile", and others are separate items
  // such as "MenuNodeRename"; the list shows which is which.
  EXPECT_EQ(ItemNames(Form->findChild<QMenu *>("MenuNode")),
            (std::vector<std::string>{
                "MenuNodeAddSibling", "MenuNodeNewSibling", "MenuNodeAddChild", "MenuNodeRename",
                "MenuNodeDelete", "MenuNodeMoveUp", "MenuNodeMoveDown", "-", "ActionAttachFile",
                "-", "ActionTrash", "-", "ActionHistory", "ActionClearNotebookHistory"}));
  EXPECT_EQ(ItemNames(Form->findChild<QMenu *>("MenuTools")),
            (std::vector<std::string>{"MenuToolsSetPassword", "-", "MenuToolsPasswordGen",
                                      "MenuToolsSearch", "MenuToolsSettings",
                                      "MenuToolsTextEncryption"}));
  EXPECT_EQ(ItemNames(Form->findChild<QMenu *>("MenuHelp")),
            (std::vector<std::string>{"MenuHelpCheckUpdates", "-", "MenuHelpAbout"}));
  // The popup leaves out attaching and the trash but shares the very same "ActionHistory" with the
  // Node menu.
  EXPECT_EQ(ItemNames(Form->findChild<QMenu *>("TreePopupMenu")),
            (std::vector<std::string>{"PopupNewMainNode", "PopupNewSibling", "PopupNewChild", "-",
                                      "PopupEditNode", "PopupDeleteNode", "-", "PopupMoveUp",
                                      "PopupMoveDown", "-", "ActionHistory"}));
  EXPECT_EQ(ItemNames(Form->findChild<QToolBar *>("FToolBar")),
            (std::vector<std::string>{"ActionNew",
                                      "ActionOpen",
                                      "ActionSave",
                                      "-",
                                      "ActionAddSibling",
                                      "ActionNewSibling",
                                      "ActionAddChild",
                                      "ActionDelete",
                                      "-",
                                      "ActionMoveUp",
                                      "ActionMoveDown",
                                      "-",
                                      "ActionSearch",
                                      "-",
                                      "ActionTextEncryption",
                                      "-",
                                      "ActionCut",
                                      "ActionCopy",
                                      "ActionPaste",
                                      "-",
                                      "ActionAbout"}));
}

TEST_F(MainFormCommands, MenuItemsShowTheirActionAndRunIt) {
  Start();
  // The names need not match: "PopupNewMainNode" stands for "ActionAddSibling".
  const std::pair<const char *, const char *> pairs[] = {{"MenuFileSaveAs", "ActionSaveAs"},
                                                         {"MenuNodeMoveUp", "ActionMoveUp"},
                                                         {"PopupNewMainNode", "ActionAddSibling"},
                                                         {"MenuHelpAbout", "ActionAbout"}};
  for (const auto &[itemName, actionName] : pairs) {
    SCOPED_TRACE(itemName);
    QAction *item = Action(itemName);
    QAction *action = Action(actionName);
    EXPECT_EQ(item->text(), action->text());
    EXPECT_EQ(item->statusTip(), action->statusTip());
    EXPECT_EQ(item->shortcut(), action->shortcut());
    // Compared as pixels, since item and action may hold separate icon objects with the same
    // picture.
    EXPECT_EQ(IconImage(item->icon()), IconImage(action->icon()));
  }
  // No text means the user cancels. The request is still recorded, which is enough to show that
  // the popup item ran its action, and no entry has to be created.
  Seam.QueueText(std::nullopt);
  Action("PopupNewMainNode")->trigger();
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::AskText);
  EXPECT_EQ(Asked()[0].Caption.toStdString(), Translate("nodetitle.new.title"));
}

TEST_F(MainFormCommands, ToolBarButtonWithoutHintShowsNoToolTip) {
  Start();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  auto *toolBar = Form->findChild<QToolBar *>("FToolBar");
  // Sends the button the event Qt sends when the mouse rests on it, then reads what is on show; an
  // empty result means no tip came up.
  auto tipOf = [this, toolBar](const char *actionName) {
    QToolTip::hideText();
    QWidget *button = toolBar->widgetForAction(Action(actionName));
    // The event needs the same point twice, within the button and on the screen, as the tip is
    // placed by the second.
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  // The button without a hint comes first, before this test has put up a tip that could be
  // mistaken for its own.
  EXPECT_EQ(tipOf("ActionSearch"), "");
  EXPECT_EQ(tipOf("ActionNew").toStdString(), Translate("tooltip.new"));
  // The tip is a window of its own and would otherwise stay up after the checks.
  QToolTip::hideText();
}

TEST_F(MainFormCommands, ClipboardCommandsWorkOnTheEditorWhateverHasTheFocus) {
  Start();
  Form->show();
  // Waits for the window to be active, not merely shown, because a widget only gets the keyboard
  // focus in an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  // Set through the model, the text does not count as a change by the user; the entry is selected
  // again so that the editor shows it.
  Form->Model()->SetNodeContent(Form->CurrentEntry(), "alpha beta");
  Form->SelectEntry(Form->CurrentEntry(), false);
  // From 0 to 5 with the anchor kept selects "alpha" out of "alpha beta".
  QTextCursor cursor = Editor()->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  Editor()->setTextCursor(cursor);
  // A known other text, so that "alpha" below can only come from the copy.
  QApplication::clipboard()->setText("before");
  Tree()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), Tree());

  // The key goes to the tree, which has the focus, yet the editor's selection must be copied.
  // Copying leaves the notebook unmodified.
  QTest::keyClick(Tree(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
  EXPECT_FALSE(Form->Modified());

  QTest::keyClick(Tree(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Editor()->toPlainText(), " beta");
  EXPECT_TRUE(Form->Modified());
  // The stored body ends in a line break that the editor's plain text does not show: " beta"
  // becomes " beta\n".
  EXPECT_EQ(Body(Form->CurrentEntry()), " beta\n");

  // The cut text goes in at the end, giving " beta" + "alpha".
  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClick(Tree(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Body(Form->CurrentEntry()), " betaalpha\n");
  // None of the commands may pull the focus away from the tree.
  EXPECT_EQ(QApplication::focusWidget(), Tree());
}

TEST_F(MainFormCommands, ShortcutsWorkWhileTheEditorHasTheFocus) {
  Start();
  TEntryTreeNode *first = Root()->GetChild(0);
  Form->Model()->AddNode(nullptr, "Second");
  Form->BuildTree();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  // The second argument true moves the focus into the editor, as the next check confirms.
  Form->SelectEntry(first, true);
  ASSERT_EQ(QApplication::focusWidget(), Editor());
  // The editor could take Ctrl+Down for itself; here it must move the selected entry below
  // "Second" instead.
  QTest::keyClick(Editor(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(ChildTitles(Root()), (std::vector<std::string>{"Second", first->Title}));
  // This notebook has no file yet, so saving asks for a name; the empty answer cancels and nothing
  // is written.
  Seam.QueueSaveFile(std::nullopt);
  QTest::keyClick(Editor(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(Asked().empty());
  EXPECT_EQ(Asked().back().Kind, TDialogRequestKind::SaveFile);
}

TEST_F(MainFormCommands, ExitClosesTheWindowThroughTheCloseCheck) {
  Start();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  // One typed letter is an unsaved change, without which closing would have nothing to ask about.
  QTest::keyClick(Editor(), Qt::Key_A);
  // Cancel keeps the window open, so the same action can be tried again with another answer.
  Seam.QueueMessage(TMsgAnswer::Cancel);
  Action("ActionExit")->trigger();
  EXPECT_TRUE(Form->isVisible());
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Title.toStdString(), Translate("dialog.save.title"));
  // No gives up the change and lets the window close. Each attempt asks anew, so each needs its
  // own queued answer.
  Seam.QueueMessage(TMsgAnswer::No);
  Action("ActionExit")->trigger();
  EXPECT_FALSE(Form->isVisible());
}

} // namespace
