// Node commands and drag and drop: the model, the tree, the selection, the focus and the modified
// flag after each, with the user's answers scripted through the seam.
#include "mainformfixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

#include <functional>

namespace {

// A window showing:  A (A1 (A1a), A2, A3),  B (B1),  C
class MainFormNodes : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    TDataModel &model = *Form->Model();
    A = Root()->GetChild(0);
    A->Title = "A";
    A1 = model.AddNode(A, "A1");
    A1a = model.AddNode(A1, "A1a");
    A2 = model.AddNode(A, "A2");
    A3 = model.AddNode(A, "A3");
    B = model.AddNode(nullptr, "B");
    B1 = model.AddNode(B, "B1");
    C = model.AddNode(nullptr, "C");
    Form->BuildTree();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // Selects an entry the way the user does, with the focus left in the tree.
  void Pick(TEntryTreeNode *entry) {
    Form->SelectEntry(entry, false);
    Tree()->setFocus();
  }
  void Drop(TEntryTreeNode *target) {
    const QPoint at = Tree()->visualItemRect(Form->FindTreeNode(target)).center();
    ASSERT_TRUE(Form->TreeDragOver(Tree(), at.x(), at.y()));
    Form->TreeDragDrop(Tree(), at.x(), at.y());
  }
  bool EditorHasFocus() const { return QApplication::focusWidget() == Editor(); }
  // Everything after a command that changed the notebook and selected `entry`.
  void ExpectSelectedAndFocused(TEntryTreeNode *entry) {
    EXPECT_EQ(Form->CurrentEntry(), entry);
    EXPECT_EQ(SelectedEntry(), entry);
    EXPECT_EQ(Editor()->LinesText().toStdString(), entry->Content);
    EXPECT_TRUE(EditorHasFocus());
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf *");
  }
  void ExpectNothingSelected() {
    EXPECT_EQ(Form->CurrentEntry(), nullptr);
    EXPECT_TRUE(Tree()->selectedItems().isEmpty());
    EXPECT_TRUE(Editor()->toPlainText().isEmpty());
    EXPECT_FALSE(Editor()->isEnabled());
  }
  // The tree shows the model: same titles in the same order.
  void ExpectTreeShowsModel() {
    std::vector<std::string> titles;
    std::function<void(const TEntryTreeNode *)> walk = [&](const TEntryTreeNode *e) {
      for (int i = 0; i < e->ChildCount(); ++i) {
        titles.push_back(e->GetChild(i)->Title);
        walk(e->GetChild(i));
      }
    };
    walk(Root());
    EXPECT_EQ(TreeTitles(), titles);
  }

  TEntryTreeNode *A, *A1, *A1a, *A2, *A3, *B, *B1, *C;
};

TEST_F(MainFormNodes, AddSiblingAppendsATopLevelEntryWhateverIsSelected) {
  Pick(A1a);
  Seam.QueueText("  New  ");
  Action("ActionAddSibling")->trigger();
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Caption.toStdString(), Translate("nodetitle.new.title"));
  EXPECT_EQ(Asked()[0].Prompt.toStdString(), Translate("nodetitle.label"));
  EXPECT_EQ(Seam.LastRequest().Default, "");
  EXPECT_EQ(ChildTitles(Root()), (std::vector<std::string>{"A", "B", "C", "  New  "}));
  ExpectSelectedAndFocused(Root()->GetChild(3));
  ExpectTreeShowsModel();
}

TEST_F(MainFormNodes, NewSiblingGoesAfterTheLastSibling) {
  Pick(A1);
  Seam.QueueText("A4");
  Action("ActionNewSibling")->trigger();
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A1", "A2", "A3", "A4"}));
  ExpectSelectedAndFocused(A->GetChild(3));
  // A top-level entry gets its sibling at the end of the top level.
  Pick(B);
  Seam.QueueText("D");
  Action("ActionNewSibling")->trigger();
  EXPECT_EQ(ChildTitles(Root()), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(MainFormNodes, NewSiblingWithoutSelectionWarnsAndAsksNothing) {
  Tree()->clearSelection();
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionNewSibling")->trigger();
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].Kind, TDialogRequestKind::MessageBox);
  EXPECT_EQ(Asked()[0].MsgKind, TMsgKind::Warning);
  EXPECT_EQ(Asked()[0].Title, "");
  EXPECT_EQ(Asked()[0].Text.toStdString(), Translate("dialog.noselection.message"));
  EXPECT_FALSE(Form->Modified());
}

TEST_F(MainFormNodes, AddChildExpandsTheParentAndSelectsTheNewLeaf) {
  Pick(C);
  Seam.QueueText("C1");
  Action("ActionAddChild")->trigger();
  ASSERT_EQ(C->ChildCount(), 1);
  EXPECT_EQ(Node(C)->ImageIndex, 12);
  EXPECT_EQ(Node(C->GetChild(0))->ImageIndex, 13);
  ExpectSelectedAndFocused(C->GetChild(0));
}

TEST_F(MainFormNodes, CancelledOrEmptyTitleChangesNothing) {
  for (const char *command :
       {"ActionAddSibling", "ActionNewSibling", "ActionAddChild", "ActionRename"}) {
    for (const std::optional<QString> &answer :
         {std::optional<QString>(), std::optional<QString>("")}) {
      Pick(A2);
      Seam.QueueText(answer);
      Action(command)->trigger();
      EXPECT_EQ(Seam.PendingAnswers(), 0);
      EXPECT_FALSE(Form->Modified());
      EXPECT_EQ(Form->CurrentEntry(), A2);
      EXPECT_EQ(A2->Title, "A2");
      EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A1", "A2", "A3"}));
      EXPECT_EQ(A2->ChildCount(), 0);
      EXPECT_EQ(Root()->ChildCount(), 3);
    }
  }
}

TEST_F(MainFormNodes, RenameKeepsBlanksAndLeavesNothingSelected) {
  Pick(B);
  Seam.QueueText("   ");
  Action("ActionRename")->trigger();
  EXPECT_EQ(Seam.LastRequest().Default, "B");
  EXPECT_EQ(Asked()[0].Caption.toStdString(), Translate("nodetitle.edit.title"));
  EXPECT_EQ(B->Title, "   ");
  EXPECT_EQ(Form->FindTreeNode(B)->text(0), "   ");
  ExpectNothingSelected();
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(QApplication::focusWidget(), Tree());
}

TEST_F(MainFormNodes, DeleteAsksAndRemovesTheWholeSubtree) {
  Pick(A1);
  Seam.QueueMessage(TMsgAnswer::No);
  Action("ActionDelete")->trigger();
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_FALSE(Form->Modified());
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].MsgKind, TMsgKind::Confirmation);
  EXPECT_EQ(Asked()[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(Asked()[0].Text.toStdString(), Translate("dialog.deletenode.message"));

  Seam.QueueMessage(TMsgAnswer::Yes);
  Action("ActionDelete")->trigger();
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A3"}));
  ExpectNothingSelected();
  ExpectTreeShowsModel();
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(QApplication::focusWidget(), Tree());
}

TEST_F(MainFormNodes, DeletingEverythingLeavesAnEmptyTreeAndAddChildMakesATopLevelEntry) {
  for (TEntryTreeNode *entry : {A, B, C}) {
    Pick(entry);
    Seam.QueueMessage(TMsgAnswer::Yes);
    Action("ActionDelete")->trigger();
  }
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
  ExpectNothingSelected();
  // Without a selection the commands that need one do nothing and ask nothing.
  const auto asked = Asked().size();
  Action("ActionRename")->trigger();
  Action("ActionDelete")->trigger();
  Action("ActionMoveUp")->trigger();
  Action("ActionMoveDown")->trigger();
  EXPECT_EQ(Asked().size(), asked);
  Seam.QueueText("Fresh");
  Action("ActionAddChild")->trigger();
  EXPECT_EQ(Asked().back().Caption.toStdString(), Translate("nodetitle.new.title"));
  ASSERT_EQ(Root()->ChildCount(), 1);
  ExpectSelectedAndFocused(Root()->GetChild(0));
}

TEST_F(MainFormNodes, MoveUpAndDownStayWithinTheSiblings) {
  // At the edges: nothing happens and nothing is marked.
  Pick(A1);
  Action("ActionMoveUp")->trigger();
  Pick(A3);
  Action("ActionMoveDown")->trigger();
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_FALSE(Form->Modified());

  Pick(A1);
  Action("ActionMoveDown")->trigger();
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A1", "A3"}));
  EXPECT_EQ(A1->ChildCount(), 1); // the subtree moves along
  ExpectSelectedAndFocused(A1);

  Pick(C);
  Action("ActionMoveUp")->trigger();
  EXPECT_EQ(ChildTitles(Root()), (std::vector<std::string>{"A", "C", "B"}));
  ExpectSelectedAndFocused(C);
  ExpectTreeShowsModel();
}

TEST_F(MainFormNodes, DropsOnTheEntryItselfOrInsideItsSubtreeAreRefused) {
  Pick(A1);
  Drop(A1);
  Pick(A);
  Drop(A1a); // a grandchild
  Drop(A2);  // a child
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(ChildTitles(Root()), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_EQ(ChildTitles(A1), (std::vector<std::string>{"A1a"}));
}

TEST_F(MainFormNodes, DropOnTheParentMovesTheEntryToTheEnd) {
  Pick(A1);
  Drop(A);
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A3", "A1"}));
  EXPECT_EQ(ChildTitles(A1), (std::vector<std::string>{"A1a"}));
  ExpectSelectedAndFocused(A1);
  ExpectTreeShowsModel();
}

TEST_F(MainFormNodes, DropOnAnotherSubtreeMakesTheEntryItsLastChild) {
  Form->FindTreeNode(B)->setExpanded(true);
  Pick(A1);
  Drop(B1);
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A3"}));
  EXPECT_EQ(ChildTitles(B1), (std::vector<std::string>{"A1"}));
  EXPECT_EQ(A1->Parent(), B1);
  ExpectSelectedAndFocused(A1);
  EXPECT_TRUE(Form->FindTreeNode(B1)->isExpanded());
  ExpectTreeShowsModel();
}

TEST_F(MainFormNodes, DragsFromElsewhereOrOutsideAnyNodeAreRefused) {
  Pick(C);
  const QPoint onB = Tree()->visualItemRect(Form->FindTreeNode(B)).center();
  const QPoint below(5, Tree()->viewport()->height() - 2);
  ASSERT_EQ(Tree()->itemAt(below), nullptr);
  EXPECT_FALSE(Form->TreeDragOver(Editor(), onB.x(), onB.y()));
  EXPECT_FALSE(Form->TreeDragOver(nullptr, onB.x(), onB.y()));
  EXPECT_FALSE(Form->TreeDragOver(Tree(), below.x(), below.y()));
  Form->TreeDragDrop(Tree(), below.x(), below.y());
  EXPECT_FALSE(Form->Modified());

  // Drags from another program reach the tree view and are turned away there.
  QMimeData mime;
  mime.setText("from elsewhere");
  QDragEnterEvent enter(onB, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(Tree()->viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(QPointF(onB), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(Tree()->viewport(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(ChildTitles(Root()), (std::vector<std::string>{"A", "B", "C"}));
}

} // namespace
