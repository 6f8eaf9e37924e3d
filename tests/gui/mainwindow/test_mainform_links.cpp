// Links between entries in the window: renames and moves carry the links along in one undo step,
// a delete names the entries that link to what it deletes, and links are followed from the
// editor, the preview and the backlinks list, coloured, and completed.
#include "mainformfixture.h"

#include "core/markdown/usynhighlightermarkdown.h"
#include "gui/preview/umarkdownpreview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// A window showing:  A (A1),  B (B1),  C
class MainFormLinks : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    TDataModel &model = *Form->Model();
    A = Root()->GetChild(0);
    A->Title = "A";
    A1 = model.AddNode(A, "A1");
    B = model.AddNode(nullptr, "B");
    B1 = model.AddNode(B, "B1");
    C = model.AddNode(nullptr, "C");
    Form->BuildTree();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  void SetBody(TEntryTreeNode *entry, const std::string &body) {
    Form->Model()->SetNodeContent(entry, body);
    Form->BuildTree(); // a change outside the commands: the tree (and the links) start afresh
  }
  void Pick(TEntryTreeNode *entry) {
    Form->SelectEntry(entry, false);
    Tree()->setFocus();
    QApplication::processEvents();
  }
  void Undo() { Action("ActionUndo")->trigger(); }
  void Redo() { Action("ActionRedo")->trigger(); }
  // Every title and body, in tree order.
  std::string Bodies() const {
    Form->Document().Model();
    std::string text;
    for (const TEntryTreeNode *entry : {A, A1, B, B1, C})
      text += entry->Title + "=" + entry->Content + "; ";
    return text;
  }
  QListWidget *Backlinks() const { return Form->findChild<QListWidget *>("FBacklinks"); }
  std::vector<std::string> BacklinkTitles() const {
    QApplication::processEvents();
    std::vector<std::string> titles;
    for (int i = 0; i < Backlinks()->count(); ++i)
      titles.push_back(Backlinks()->item(i)->text().toStdString());
    return titles;
  }
  // Ctrl+click on the character at position of the editor's text.
  void CtrlClickAt(int position) {
    QTextCursor cursor(Editor()->document());
    cursor.setPosition(position);
    const QPoint at = Editor()->cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    QApplication::processEvents();
  }

  TEntryTreeNode *A, *A1, *B, *B1, *C;
};

TEST_F(MainFormLinks, RenamesAndMovesCarryTheLinksInOneUndoStep) {
  SetBody(A, "see [[B1]] and [[B/B1|it]]");
  SetBody(C, "[[B]] [[/B]] `[[B]]`");
  SetBody(B1, "me: [[B/B1]]");
  const std::string before = Bodies();

  Pick(B);
  Seam.QueueText("Bee");
  Action("ActionRename")->trigger();
  const std::string renamed = "A=see [[B1]] and [[Bee/B1|it]]; A1=; Bee=; B1=me: [[Bee/B1]]; "
                              "C=[[Bee]] [[/Bee]] `[[B]]`; ";
  EXPECT_EQ(Bodies(), renamed);
  Undo();
  EXPECT_EQ(Bodies(), before); // the title and the links in one step
  Redo();
  EXPECT_EQ(Bodies(), renamed);

  // A move shows the moved entry, whose own link changed with it, with what was typed in it a
  // moment before (the editor gives its text as lines, each ending in a line break).
  Pick(B1);
  Editor()->setFocus();
  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(Editor(), " ok");
  Tree()->scrollTo(Node(C));
  const QPoint on = Tree()->visualRect(Node(C)).center();
  ASSERT_TRUE(Tree()->TreeDragOver(Tree(), on.x(), on.y()));
  Tree()->TreeDragDrop(Tree(), on.x(), on.y());
  EXPECT_EQ(Bodies(), "A=see [[B1]] and [[C/B1|it]]; A1=; Bee=; B1=me: [[C/B1]] ok\n; "
                      "C=[[Bee]] [[/Bee]] `[[B]]`; ");
  EXPECT_EQ(Form->CurrentEntry(), B1);
  EXPECT_EQ(Editor()->LinesText().toStdString(), "me: [[C/B1]] ok\n");
  Undo();
  EXPECT_EQ(Bodies(), "A=see [[B1]] and [[Bee/B1|it]]; A1=; Bee=; B1=me: [[Bee/B1]] ok\n; "
                      "C=[[Bee]] [[/Bee]] `[[B]]`; ");
  EXPECT_EQ(Editor()->LinesText().toStdString(), "me: [[Bee/B1]] ok\n");
}

TEST_F(MainFormLinks, DeleteNamesTheEntriesThatLinkIntoWhatGoes) {
  SetBody(A, "[[B1]]");
  SetBody(C, "[[B]]");
  SetBody(B1, "[[B]]"); // inside what goes: not named
  const struct {
    TEntryTreeNode *Entry;
    std::string Question;
  } cases[] = {
      {B, "Move this entry and all entries under it to the trash? 2 other entries link to them:\n• "
          "A\n• C"},
      {B1,
       "Move this entry and all entries under it to the trash? 1 other entry links to them:\n• A"},
      {A1, Translate("dialog.deletenode.message")},
  };
  for (const auto &c : cases) {
    Pick(c.Entry);
    Seam.QueueMessage(TMsgAnswer::No);
    Action("ActionDelete")->trigger();
    EXPECT_EQ(Seam.Requests().back().Text.toStdString(), c.Question);
  }
  // Past five, the rest are counted.
  for (int i = 0; i < 7; ++i)
    Form->Model()->AddNode(A1, "L" + std::to_string(i))->Content = "[[C]]";
  Form->BuildTree();
  Pick(C);
  Seam.QueueMessage(TMsgAnswer::No);
  Action("ActionDelete")->trigger();
  EXPECT_EQ(
      Seam.Requests().back().Text.toStdString(),
      "Move this entry and all entries under it to the trash? 7 other entries link to them:\n• L0"
      "\n• L1\n• L2\n• L3\n• L4\nand 2 more");
}

TEST_F(MainFormLinks, LinksAreFollowedFromEditorPreviewAndBacklinks) {
  SetBody(A, "go [[B/B1|there]] or [[Nowhere]]");
  SetBody(C, "[[B1]]");

  // The editor: Ctrl+click on the link; a plain click only moves the cursor.
  Pick(A);
  CtrlClickAt(8);
  EXPECT_EQ(Form->CurrentEntry(), B1);
  Pick(A);
  CtrlClickAt(25);
  EXPECT_EQ(Form->CurrentEntry(), A);
  EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(),
            "No entry matches the link [[Nowhere]]");

  // The backlinks of B1: A and C; a click goes there.
  Pick(B1);
  EXPECT_EQ(BacklinkTitles(), (std::vector<std::string>{"A", "C"}));
  QTest::mouseClick(Backlinks()->viewport(), Qt::LeftButton, {},
                    Backlinks()->visualItemRect(Backlinks()->item(1)).center());
  QApplication::processEvents();
  EXPECT_EQ(Form->CurrentEntry(), C);
  Pick(B);
  EXPECT_EQ(BacklinkTitles(), (std::vector<std::string>{"No entry links here"}));

  // The preview: the link is one of its own, never an address to open; the broken one is text.
  Action("ActionPreview")->trigger();
  Pick(A);
  auto *preview = Form->findChild<TMarkdownPreview *>("FPreview");
  QStringList hrefs;
  for (QTextBlock block = preview->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor())
        hrefs << it.fragment().charFormat().anchorHref();
  ASSERT_EQ(hrefs.size(), 1);
  EXPECT_TRUE(hrefs[0].startsWith(QStringLiteral("hushleaf-entry:"))) << hrefs[0].toStdString();
  EXPECT_TRUE(preview->toPlainText().contains(QStringLiteral("[[Nowhere]]")));
  emit preview->anchorClicked(QUrl(hrefs[0]));
  QApplication::processEvents();
  EXPECT_EQ(Form->CurrentEntry(), B1);
  EXPECT_TRUE(Seam.OpenedUrls().empty());
  // A rename leaves nothing selected; the entry picked next shows in the preview, links and all.
  Seam.QueueText("B one");
  Action("ActionRename")->trigger();
  QApplication::processEvents();
  Pick(C);
  EXPECT_EQ(preview->Markdown().toStdString(), "[[B one]]");

  // Hidden from the View menu.
  Action("ActionBacklinks")->trigger();
  EXPECT_FALSE(Backlinks()->isVisible());
}

TEST_F(MainFormLinks, BrokenLinksLookBrokenAndTypingBracketsCompletes) {
  SetBody(A, "[[B1]] [[Nope]]");
  Pick(A);
  auto *markdown = dynamic_cast<TSynMarkdownSyn *>(Editor()->Highlighter());
  ASSERT_NE(markdown, nullptr);
  const QList<QTextLayout::FormatRange> formats =
      Editor()->document()->firstBlock().layout()->formats();
  auto colourAt = [&](int position) {
    for (const QTextLayout::FormatRange &range : formats)
      if (range.start <= position && position < range.start + range.length)
        return range.format.foreground().color();
    return QColor();
  };
  const auto colour = [](const TSynHighlighterAttributes *attribute) {
    const TSynColor c = *attribute->Foreground();
    return QColor(c.R, c.G, c.B);
  };
  EXPECT_EQ(colourAt(2), colour(markdown->EntryLinkAttri()));
  EXPECT_EQ(colourAt(10), colour(markdown->BrokenLinkAttri()));

  Editor()->setFocus();
  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(Editor(), " [[b");
  QAbstractItemView *popup = nullptr;
  for (QWidget *widget : QApplication::allWidgets())
    if (widget->objectName() == QLatin1String("FLinkCompletions"))
      popup = qobject_cast<QAbstractItemView *>(widget);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->isVisible());
  QStringList offered;
  for (int i = 0; i < popup->model()->rowCount(); ++i)
    offered << popup->model()->index(i, 0).data().toString();
  EXPECT_EQ(offered, (QStringList{"B", "B1"}));
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(Editor()->LinesText().toStdString(), "[[B1]] [[Nope]] [[B1]]\n");
  // Undone as typing is.
  Undo();
  EXPECT_EQ(Editor()->LinesText().toStdString(), "[[B1]] [[Nope]] [[b\n");
}

} // namespace
