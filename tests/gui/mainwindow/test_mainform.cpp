// The main window's start-up, title, tree view and the binding between tree and editor.
#include "mainformfixture.h"

#include "gui/icons/uimagelist.h"

#include <QApplication>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolBar>

#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(ResolveLanguage, SystemGivesEnglishAndEverythingElsePassesUnchanged) {
  const std::pair<std::string, std::string> cases[] = {
      {"system", "en"}, {"de", "de"}, {"en", "en"}, {"System", "System"}, {"fr", "fr"}, {"", ""}};
  for (const auto &[setting, code] : cases)
    EXPECT_EQ(ResolveLanguage(setting), code) << setting;
}

using MainFormStart = TMainFormTest;

TEST_F(MainFormStart, NewNotebookShowsItsDefaultEntrySelectedInTheEditor) {
  Start();
  ASSERT_EQ(TopLevelNodes(), 1);
  TEntryTreeNode *entry = Root()->GetChild(0);
  const QModelIndex node = Tree()->model()->index(0, 0);
  EXPECT_EQ(TreeModel()->EntryOf(node), entry);
  EXPECT_EQ(node.data().toString().toStdString(), Translate("tree.defaultnode"));
  EXPECT_EQ(Icon(entry), 13);
  // The picture of the image list, the same whether the node is selected or not.
  const QIcon icon = node.data(Qt::DecorationRole).value<QIcon>();
  EXPECT_EQ(icon.pixmap(16, QIcon::Normal).toImage(), ToolImage(13).pixmap(16).toImage());
  EXPECT_EQ(icon.pixmap(16, QIcon::Selected).toImage(), icon.pixmap(16, QIcon::Normal).toImage());
  EXPECT_EQ(SelectedEntry(), entry);
  EXPECT_EQ(Form->CurrentEntry(), entry);
  EXPECT_TRUE(Editor()->isEnabled());
  EXPECT_EQ(Editor()->LinesText().toStdString(), entry->Content);
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
  EXPECT_FALSE(Form->Modified());
  EXPECT_TRUE(Asked().empty());
}

TEST_F(MainFormStart, LayoutHasTheToolBarTreeSplitterAndEditor) {
  Start();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  EXPECT_EQ(Form->findChild<QToolBar *>("FToolBar")->height(), 26);
  auto *splitter = Form->findChild<QSplitter *>("FSplitter");
  EXPECT_EQ(splitter->handleWidth(), 5);
  EXPECT_EQ(splitter->sizes().first(), 320);
  // The first pane holds the tree with the backlinks list under it.
  auto *pane = qobject_cast<QSplitter *>(splitter->widget(0));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->objectName(), "FTreePane");
  EXPECT_EQ(pane->widget(0), Tree());
  EXPECT_EQ(pane->widget(1)->objectName(), "FBacklinksPanel");
  EXPECT_EQ(splitter->widget(1), Editor());
  // The client area below the menu bar holds the tool bar and the central part (the window is
  // 1100 wide and 850 high below the menu bar, or smaller on a screen it would not fit).
  const QSize client(Form->width(), Form->height() - Form->menuBar()->height());
  EXPECT_LE(client.width(), 1100);
  EXPECT_LE(client.height(), 850);
  EXPECT_EQ(Form->centralWidget()->size(), QSize(client.width(), client.height() - 26));
  EXPECT_FALSE(Form->windowIcon().isNull());
}

TEST_F(MainFormStart, StoredGermanLanguageGivesGermanDefaultEntry) {
  SetLanguage("de");
  ResetSettingsStore();
  Start();
  LoadLanguage("de");
  const std::string german = Translate("tree.defaultnode");
  LoadLanguage("en");
  ASSERT_NE(german, Translate("tree.defaultnode"));
  EXPECT_EQ(Root()->GetChild(0)->Title, german);
}

TEST_F(MainFormStart, UnwritableSettingsStillStartInEnglishAndSayWhyOnce) {
  // A file where the settings folder should be: the folder cannot be created.
  WriteWholeFile((Home.Path() / ".config").string(), "in the way");
  Seam.QueueMessage(TMsgAnswer::OK);
  Start();
  const auto warnings = Messages(TMsgKind::Warning);
  ASSERT_EQ(Asked().size(), 1u);
  ASSERT_EQ(warnings.size(), 1u);
  const QString expectedStart = TextBefore0("dialog.error.settings");
  EXPECT_TRUE(warnings[0].Text.startsWith(expectedStart)) << warnings[0].Text.toStdString();
  EXPECT_GT(warnings[0].Text.size(), expectedStart.size()); // the reason follows
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
  EXPECT_EQ(TopLevelNodes(), 1);

  // Saving still works and is not reported as failed because the recent-files list cannot be
  // kept; clearing that list neither ends the program nor repeats the warning.
  ForgetAsked();
  Seam.QueueSaveFile((Home.Path() / "works.hushleaf").c_str());
  Seam.QueueNewPassword("pw");
  Action("ActionSaveAs")->trigger();
  EXPECT_TRUE(Messages(TMsgKind::Error).empty());
  EXPECT_EQ(Form->windowTitle(), "works.hushleaf - Hushleaf");
  EXPECT_TRUE(std::filesystem::exists(Home.Path() / "works.hushleaf"));
  // The menu offers no clear item without stored settings; its handler must still cope.
  TMainFormTestAccess::ClearRecentClick(*Form);
  EXPECT_TRUE(Messages(TMsgKind::Warning).empty());
}

// A command-line argument that names no file (missing, a folder, a pipe) is said, not silently
// replaced by an untitled notebook; the window then starts with one, asking for no password.
TEST_F(MainFormStart, ArgumentThatNamesNoFileSaysWhatIsWrong) {
  const std::string fifo = (Home.Path() / "pipe.hushleaf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(Home.Path() / "folder.hushleaf");
  const struct {
    std::string Path;
    const char *Key;
  } cases[] = {
      {(Home.Path() / "missing.hushleaf").string(), "dialog.error.argument.missing"},
      {(Home.Path() / "missing-folder/n.hushleaf").string(), "dialog.error.argument.missing"},
      {(Home.Path() / "folder.hushleaf").string(), "dialog.error.argument.folder"},
      {fifo, "dialog.error.argument.notafile"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    ForgetAsked();
    Seam.QueueMessage(TMsgAnswer::OK);
    Start({QString::fromStdString(c.Path), "other"});
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::MessageBox);
    EXPECT_EQ(Asked()[0].MsgKind, TMsgKind::Error);
    EXPECT_EQ(Asked()[0].Text, TranslateFmtQ(c.Key, QString::fromStdString(c.Path)));
    EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
    EXPECT_TRUE(Form->FileName().isEmpty());
  }
}

TEST_F(MainFormStart, ExistingFileArgumentAsksForItsPasswordFirst) {
  const std::string first = (Home.Path() / "first.hushleaf").string();
  const std::string second = (Home.Path() / "second.hushleaf").string();
  WriteWholeFile(first, "x");
  WriteWholeFile(second, "x");
  Seam.QueuePassword(std::nullopt); // the user cancels the prompt
  Start({QString::fromStdString(first), QString::fromStdString(second)});
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::AskPassword);
  EXPECT_EQ(Asked()[0].Title.toStdString(), Translate("password.decrypt.title"));
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
}

using MainFormEditor = TMainFormTest;

TEST_F(MainFormEditor, FirstKeystrokeMarksTheTitleOnceAndStoresTheBody) {
  Start();
  TEntryTreeNode *entry = Form->CurrentEntry();
  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClick(Editor(), Qt::Key_A);
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf *");
  QTest::keyClick(Editor(), Qt::Key_B);
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf *");
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Body(entry), Editor()->LinesText().toStdString());
  EXPECT_NE(Body(entry).find("ab"), std::string::npos);
}

TEST_F(MainFormEditor, SelectingAnotherEntryShowsItWithoutMarkingModified) {
  Start();
  TEntryTreeNode *second = Form->Model()->AddNode(nullptr, "Second");
  Form->Model()->SetNodeContent(second, "line 1\r\nline 2\rline 3\n");
  Form->BuildTree();
  Tree()->setCurrentIndex(Node(second));
  EXPECT_EQ(Form->CurrentEntry(), second);
  EXPECT_EQ(Editor()->LinesText(), "line 1\nline 2\nline 3\n");
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
}

// A long body reaches the editor in parts: showing it is no edit, another entry picked before the
// last part shows whole, and a key typed early lands in the whole body and reaches the notebook.
TEST_F(MainFormEditor, LongBodyArrivesInPartsWithoutBeingAnEdit) {
  Start();
  TEntryTreeNode *first = Root()->GetChild(0);
  std::string body;
  while (body.size() < 3 * THushleafEditor::PartChars)
    body += "a line of the long body\n";
  body += "the last line\n";
  TEntryTreeNode *longEntry = Form->Model()->AddNode(nullptr, "Long");
  Form->Model()->SetNodeContent(longEntry, body);
  Form->BuildTree();
  Form->SelectEntry(longEntry, false);
  ASSERT_TRUE(Editor()->Loading());
  Form->SelectEntry(first, false);
  EXPECT_FALSE(Editor()->Loading());
  EXPECT_EQ(Editor()->toPlainText(), QString::fromStdString(first->Content).trimmed());

  Form->SelectEntry(longEntry, false);
  while (Editor()->Loading())
    QCoreApplication::processEvents();
  EXPECT_EQ(Editor()->LinesText().toStdString(), body);
  EXPECT_FALSE(Form->Modified());

  Form->SelectEntry(longEntry, false);
  ASSERT_TRUE(Editor()->Loading());
  QTest::keyClicks(Editor(), QStringLiteral("x"));
  EXPECT_TRUE(Form->Modified());
  Form->SelectEntry(first, false);
  EXPECT_EQ(longEntry->Content, "x" + body);
}

TEST_F(MainFormEditor, NoSelectionLeavesTheEditorEmptyDisabledAndDeaf) {
  Start();
  const std::string body = Root()->GetChild(0)->Content;
  Tree()->clearSelection();
  EXPECT_EQ(Form->CurrentEntry(), nullptr);
  EXPECT_TRUE(Editor()->toPlainText().isEmpty());
  EXPECT_FALSE(Editor()->isEnabled());
  QTest::keyClicks(Editor(), "typed");
  Action("ActionPaste")->trigger();
  EXPECT_TRUE(Editor()->toPlainText().isEmpty());
  EXPECT_EQ(Root()->GetChild(0)->Content, body);
  EXPECT_FALSE(Form->Modified());
}

TEST_F(MainFormEditor, TitleShowsTheFileNameWithoutFolderAndQtPlaceholderLiterally) {
  Start();
  // Set Password on an untitled notebook whose save dialog is cancelled names nothing; name the
  // file through a failed save instead: the name is kept for the next Save.
  Seam.QueueNewPassword("pw");
  Seam.QueueSaveFile((Home.Path() / "no such folder" / "a[*]b.hushleaf").c_str());
  Seam.QueueMessage(TMsgAnswer::OK); // the write fails
  Action("ActionSetPassword")->trigger();
  Form->winId(); // the title as the desktop gets it
  EXPECT_EQ(Form->windowHandle()->title(), "a[*]b.hushleaf - Hushleaf *");
}

using MainFormTree = TMainFormTest;

TEST_F(MainFormTree, RebuildExpandsTheFirstEntryAndThePathToTheSelection) {
  Start();
  TDataModel &model = *Form->Model();
  TEntryTreeNode *a = Root()->GetChild(0);
  TEntryTreeNode *a1 = model.AddNode(a, "A1");
  model.AddNode(a1, "A1a");
  TEntryTreeNode *b = model.AddNode(nullptr, "B");
  TEntryTreeNode *b1 = model.AddNode(b, "B1");
  TEntryTreeNode *b1a = model.AddNode(b1, "B1a");
  TEntryTreeNode *b2 = model.AddNode(b, "B2");
  model.AddNode(b2, "B2a");
  TEntryTreeNode *c = model.AddNode(nullptr, "C");
  model.AddNode(c, "C1");
  Form->BuildTree();
  Tree()->expand(Node(c)); // the user's expansion is not kept
  Form->BuildTree();
  Form->SelectEntry(b1, false);
  ExpectRebuildState(b1);

  EXPECT_EQ(Form->CurrentEntry(), b1);
  struct TCase {
    TEntryTreeNode *Entry;
    bool Expanded;
    int Icon;
  };
  const TCase cases[] = {{a, true, 12},    {a1, true, 12},  {b, true, 12}, {b1, true, 12},
                         {b1a, false, 13}, {b2, false, 11}, {c, false, 11}};
  for (const TCase &t : cases) {
    ASSERT_TRUE(Node(t.Entry).isValid()) << t.Entry->Title;
    EXPECT_EQ(Expanded(t.Entry), t.Expanded) << t.Entry->Title;
    EXPECT_EQ(Icon(t.Entry), t.Icon) << t.Entry->Title;
  }
  EXPECT_EQ(TreeTitles(), (std::vector<std::string>{a->Title, "A1", "A1a", "B", "B1", "B1a", "B2",
                                                    "B2a", "C", "C1"}));
}

// The tree draws deep rows level by level only where they can be seen, skips items out of sight
// and copies plain items from pictures it keeps: none of it may change a pixel of what Qt's own
// drawing shows, deep in the tree or at its top, however often it is drawn again.
TEST_F(MainFormTree, DeepRowsAndKeptPicturesPaintAsQtDoes) {
  Start();
  TDataModel &model = *Form->Model();
  const char *const words[] = {"Straße", "東京 会議", "Αθήνα", "plain title", "😀 ✓", "x > y"};
  TEntryTreeNode *deep = Root()->GetChild(0);
  for (int level = 0; level < 40; ++level) {
    deep = model.AddNode(deep, words[level % 6]);
    if (level % 3 == 0)
      model.AddNode(deep->Parent(), std::string(words[(level + 1) % 6]) + " sibling");
  }
  for (int i = 0; i < 30; ++i)
    model.AddNode(nullptr, words[i % 6]);
  Form->BuildTree();
  Form->resize(700, 420);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));

  auto drawn = [this](bool qtsOwn) {
    TEntryTreeView *tree = Tree();
    QAbstractItemDelegate *kept = tree->itemDelegate();
    QStyledItemDelegate plain;
    if (qtsOwn)
      tree->setItemDelegate(&plain);
    tree->SetDrawEveryLevel(qtsOwn);
    const QImage image = tree->viewport()->grab().toImage();
    tree->SetDrawEveryLevel(false);
    tree->setItemDelegate(kept);
    return image;
  };
  // The Windows style also draws the lines that join siblings across the levels.
  std::unique_ptr<QStyle> lines(QStyleFactory::create(QStringLiteral("Windows")));
  ASSERT_TRUE(lines);
  for (QStyle *style : {Tree()->style(), lines.get()}) {
    Tree()->setStyle(style);
    for (TEntryTreeNode *selected : {deep->Parent()->Parent(), Root()->GetChild(0)}) {
      Form->SelectEntry(selected, false);
      QApplication::processEvents();
      const QImage qts = drawn(true);
      EXPECT_EQ(drawn(false), qts) << style->name().toStdString() << ' ' << selected->Title;
      EXPECT_EQ(drawn(false), qts)
          << style->name().toStdString() << ' ' << selected->Title << ", drawn again";
    }
  }
  Tree()->setStyle(nullptr);
  // The deepest rows are indented past the visible part.
  EXPECT_GT(Tree()->visualRect(Node(deep)).left(), Tree()->viewport()->width());
}

TEST_F(MainFormTree, ExpandingAndCollapsingChangeOnlyThatNodesIcon) {
  Start();
  TEntryTreeNode *b = Form->Model()->AddNode(nullptr, "B");
  Form->Model()->AddNode(b, "B1");
  Form->BuildTree();
  const std::string before = ViewState();
  ASSERT_EQ(Icon(b), 11);
  Tree()->expand(Node(b));
  EXPECT_EQ(Icon(b), 12);
  Tree()->collapse(Node(b));
  EXPECT_EQ(Icon(b), 11);
  EXPECT_EQ(ViewState(), before);
  EXPECT_FALSE(Form->Modified());
}

TEST_F(MainFormTree, LookupsOfNodesAndEntries) {
  Start();
  TEntryTreeNode *other = Form->Model()->AddNode(nullptr, "B");
  Form->BuildTree();
  EXPECT_EQ(TreeModel()->EntryOf(QModelIndex()), nullptr);
  QStandardItemModel foreign;
  foreign.appendRow(new QStandardItem(QStringLiteral("elsewhere")));
  EXPECT_EQ(TreeModel()->EntryOf(foreign.index(0, 0)), nullptr);
  EXPECT_EQ(TreeModel()->EntryOf(Node(other)), other);
  TEntryTreeNode detached("detached");
  EXPECT_FALSE(Node(&detached).isValid());
  EXPECT_FALSE(Node(Root()).isValid());
  Form->SelectEntry(Root()->GetChild(0), false);
  Form->SelectEntry(&detached, true); // no node: nothing happens
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
}

TEST_F(MainFormTree, SelectingWithFocusMovesTheKeyboardFocusToTheEditor) {
  Start();
  TEntryTreeNode *other = Form->Model()->AddNode(nullptr, "B");
  Form->BuildTree();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  Tree()->setFocus();
  Form->SelectEntry(other, true);
  EXPECT_EQ(QApplication::focusWidget(), Editor());
}

TEST_F(MainFormTree, RightClickDoesNotChangeTheSelection) {
  Start();
  TEntryTreeNode *other = Form->Model()->AddNode(nullptr, "B");
  Form->BuildTree();
  Form->SelectEntry(Root()->GetChild(0), false);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  const QRect rect = Tree()->visualRect(Node(other));
  QTest::mouseClick(Tree()->viewport(), Qt::RightButton, {}, rect.center());
  EXPECT_EQ(Form->CurrentEntry(), Root()->GetChild(0));
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(Form->CurrentEntry(), other);
}

} // namespace
