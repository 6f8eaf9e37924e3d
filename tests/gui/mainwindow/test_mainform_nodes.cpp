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
    Tree()->scrollTo(Node(target));
    const QPoint at = Tree()->visualRect(Node(target)).center();
    ASSERT_TRUE(Tree()->TreeDragOver(Tree(), at.x(), at.y()));
    Tree()->TreeDragDrop(Tree(), at.x(), at.y());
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
    EXPECT_EQ(SelectedEntry(), nullptr);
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

  // The whole notebook as text: one line per entry, indented by its level, with its body and its
  // identifier ("none" where it lacks one), as every reader of the model gets it.
  std::string Snapshot() const {
    Form->Document().Model();
    std::string text;
    std::vector<std::pair<const TEntryTreeNode *, int>> pending;
    for (int i = Root()->ChildCount() - 1; i >= 0; --i)
      pending.emplace_back(Root()->GetChild(i), 0);
    while (!pending.empty()) {
      const auto [entry, level] = pending.back();
      pending.pop_back();
      text += std::string(2 * static_cast<std::size_t>(level), ' ') + entry->Title + " [" +
              entry->Content + "] " +
              (HasEntryId(entry->Id) ? EntryIdToHex(entry->Id) : std::string("none")) + "\n";
      for (int i = entry->ChildCount() - 1; i >= 0; --i)
        pending.emplace_back(entry->GetChild(i), level + 1);
    }
    return text;
  }
  void Undo() { Action("ActionUndo")->trigger(); }
  void Redo() { Action("ActionRedo")->trigger(); }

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
  EXPECT_EQ(Icon(C), 12);
  EXPECT_EQ(Icon(C->GetChild(0)), 13);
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
  EXPECT_EQ(Node(B).data().toString(), "   ");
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
  // Yes throws entries away: Enter says No.
  EXPECT_EQ(Asked()[0].DefaultButton, TMsgDefault::No);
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
  EXPECT_EQ(TopLevelNodes(), 0);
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
  Tree()->expand(Node(B));
  Pick(A1);
  Drop(B1);
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A3"}));
  EXPECT_EQ(ChildTitles(B1), (std::vector<std::string>{"A1"}));
  EXPECT_EQ(A1->Parent(), B1);
  ExpectSelectedAndFocused(A1);
  EXPECT_TRUE(Expanded(B1));
  ExpectTreeShowsModel();
}

TEST_F(MainFormNodes, DragsFromElsewhereOrOutsideAnyNodeAreRefused) {
  Pick(C);
  const QPoint onB = Tree()->visualRect(Node(B)).center();
  const QPoint below(5, Tree()->viewport()->height() - 2);
  ASSERT_FALSE(Tree()->indexAt(below).isValid());
  EXPECT_FALSE(Tree()->TreeDragOver(Editor(), onB.x(), onB.y()));
  EXPECT_FALSE(Tree()->TreeDragOver(nullptr, onB.x(), onB.y()));
  EXPECT_FALSE(Tree()->TreeDragOver(Tree(), below.x(), below.y()));
  Tree()->TreeDragDrop(Tree(), below.x(), below.y());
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

// Every node command undone and redone with the tree focused: the notebook, the tree (as a
// rebuild with the selection shows it) and the modified mark go back and forth with it. The user
// has expanded and collapsed nodes of their own before, which a rebuild would not keep.
TEST_F(MainFormNodes, EveryNodeCommandIsUndoneAndRedone) {
  struct TCase {
    const char *Name;
    TEntryTreeNode *Picked;
    std::function<void()> Run;
    TEntryTreeNode *SelectedAfterUndo; // null: the entry picked
  };
  const TCase cases[] = {
      {"add sibling", A1,
       [&] {
         Seam.QueueText("New");
         Action("ActionAddSibling")->trigger();
       },
       nullptr},
      {"new sibling", A2,
       [&] {
         Seam.QueueText("A4");
         Action("ActionNewSibling")->trigger();
       },
       nullptr},
      {"add child", B1,
       [&] {
         Seam.QueueText("B1a");
         Action("ActionAddChild")->trigger();
       },
       nullptr},
      {"rename", A1,
       [&] {
         Seam.QueueText("Renamed");
         Action("ActionRename")->trigger();
       },
       nullptr},
      {"delete", A1,
       [&] {
         Seam.QueueMessage(TMsgAnswer::Yes);
         Action("ActionDelete")->trigger();
       },
       nullptr},
      // Its parent was open only for the selection: the delete closes it.
      {"delete outside the first entry", B1,
       [&] {
         Seam.QueueMessage(TMsgAnswer::Yes);
         Action("ActionDelete")->trigger();
       },
       nullptr},
      {"move up", A3, [&] { Action("ActionMoveUp")->trigger(); }, nullptr},
      {"move down", B, [&] { Action("ActionMoveDown")->trigger(); }, nullptr},
      {"drop", A1, [&] { Drop(B1); }, nullptr},
  };
  Form->Model()->SetNodeContent(A1, "body of A1");
  Form->Model()->SetNodeContent(A1a, "body of A1a");
  Tree()->expand(Node(C));
  Tree()->collapse(Node(A1));
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = Snapshot();
    Pick(c.Picked);
    c.Run();
    const std::string after = Snapshot();
    ASSERT_NE(after, before);
    EXPECT_EQ(after.find("] none"), std::string::npos) << after; // new entries have identifiers
    ASSERT_TRUE(Form->Modified());
    EXPECT_EQ(ViewState(), RebuildState(SelectedEntry()));

    Tree()->setFocus();
    ASSERT_TRUE(Action("ActionUndo")->isEnabled());
    EXPECT_FALSE(Action("ActionRedo")->isEnabled());
    Undo();
    EXPECT_EQ(Snapshot(), before);
    // Back at the notebook as loaded: the mark goes.
    EXPECT_FALSE(Form->Modified());
    EXPECT_EQ(Form->windowTitle(), "Untitled - Hushleaf");
    ExpectRebuildState(c.SelectedAfterUndo ? c.SelectedAfterUndo : c.Picked);
    EXPECT_EQ(QApplication::focusWidget(), Tree());
    EXPECT_TRUE(Action("ActionRedo")->isEnabled());

    Redo();
    EXPECT_EQ(Snapshot(), after);
    EXPECT_TRUE(Form->Modified());
    EXPECT_EQ(ViewState(), RebuildState(SelectedEntry()));
    EXPECT_EQ(Form->CurrentEntry(), SelectedEntry());

    Undo();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(Action("ActionUndo")->isEnabled());
  }
}

TEST_F(MainFormNodes, UndoingADeleteBringsBackTheSubtreeWithWhatWasTyped) {
  Pick(A1a);
  Editor()->setFocus();
  QTest::keyClicks(Editor(), "typed");
  Pick(A1);
  const std::string before = Snapshot();
  ASSERT_NE(before.find("A1a [typed"), std::string::npos);
  Seam.QueueMessage(TMsgAnswer::Yes);
  Action("ActionDelete")->trigger();
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A3"}));
  QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(A->GetChild(0), A1); // the same entry at its place, its child with it
  EXPECT_EQ(A1->GetChild(0), A1a);
  ExpectRebuildState(A1);
  // Typing is not undone by the tree's history: the notebook stays modified.
  EXPECT_TRUE(Form->Modified());
  QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A3"}));
  QTest::keyClick(Tree(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2", "A3"})); // nothing more to redo
}

// One history: Undo and Redo take back and make again the most recent change, a node command or
// typing, wherever the focus is, and are greyed when there is nothing to take back or make again.
TEST_F(MainFormNodes, UndoTakesBackTheMostRecentChangeWhereverTheFocusIs) {
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  Pick(B1);
  Seam.QueueText("B1a");
  Action("ActionAddChild")->trigger();
  TEntryTreeNode *added = B1->GetChild(0);
  ASSERT_EQ(QApplication::focusWidget(), Editor());
  QTest::keyClicks(Editor(), "xy");
  EXPECT_TRUE(Action("ActionUndo")->isEnabled());
  EXPECT_FALSE(Action("ActionRedo")->isEnabled());
  QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Editor()->toPlainText(), "");
  EXPECT_EQ(B1->ChildCount(), 1);
  QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier); // still in the editor: the Add
  EXPECT_EQ(B1->ChildCount(), 0);
  ExpectRebuildState(B1);
  EXPECT_TRUE(Action("ActionRedo")->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(B1->ChildCount(), 1);
  EXPECT_EQ(B1->GetChild(0), added);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(SelectedEntry(), added);
  EXPECT_EQ(Body(added), "xy\n");
  EXPECT_FALSE(Action("ActionRedo")->isEnabled());

  // A move puts the focus in the editor; Ctrl+Z there takes the move back.
  Pick(C);
  Action("ActionMoveUp")->trigger();
  ASSERT_EQ(QApplication::focusWidget(), Editor());
  ASSERT_EQ(ChildTitles(Root()), (std::vector<std::string>{"A", "C", "B"}));
  QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ChildTitles(Root()), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Body(added), "xy\n"); // the typing before it stays
  // Taken back to the start, nothing is left to undo.
  for (int i = 0; i < 3; ++i)
    Undo();
  EXPECT_EQ(B1->ChildCount(), 0);
  EXPECT_FALSE(Action("ActionUndo")->isEnabled());
  EXPECT_FALSE(Form->Modified());
}

// An entry's typing stays undoable after other entries were shown; undoing it shows the entry.
TEST_F(MainFormNodes, AnEntrysTextHistorySurvivesShowingOthers) {
  Pick(A2);
  Editor()->setFocus();
  QTest::keyClicks(Editor(), "one");
  Pick(C);
  Editor()->setFocus();
  QTest::keyClicks(Editor(), "two");
  Pick(A2);
  Editor()->setFocus();
  QTest::keyClick(Editor(), Qt::Key_End);
  QTest::keyClick(Editor(), Qt::Key_Return);
  QTest::keyClicks(Editor(), "three");
  const std::string a2 = Body(A2), c = Body(C);
  ASSERT_EQ(a2, "one\nthree\n");
  // New colours change no text: no step.
  Editor()->document()->markContentsDirty(0, 7);

  Pick(B);
  Undo(); // "three", then the line break: each a step of its own
  EXPECT_EQ(SelectedEntry(), A2);
  EXPECT_EQ(Editor()->toPlainText(), "one\n");
  Undo();
  EXPECT_EQ(Body(A2), "one\n");
  Undo();
  EXPECT_EQ(SelectedEntry(), C);
  EXPECT_EQ(Body(C), "");
  Undo();
  EXPECT_EQ(SelectedEntry(), A2);
  EXPECT_EQ(Body(A2), "");
  EXPECT_FALSE(Form->Modified());
  for (int i = 0; i < 4; ++i)
    Redo();
  EXPECT_EQ(Body(A2), a2);
  EXPECT_EQ(Body(C), c);
  EXPECT_EQ(Editor()->textCursor().position(), int(std::string("one\nthree").size()));
}

// Typing on at one place is one step, and so is deleting on; a line break or another place
// starts the next.
TEST_F(MainFormNodes, TypingAndDeletingAreGroupedIntoSteps) {
  Pick(A3);
  Editor()->setFocus();
  QTest::keyClicks(Editor(), "ab cd");
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  QTest::keyClick(Editor(), Qt::Key_Home);
  QTest::keyClick(Editor(), Qt::Key_Delete);
  QTest::keyClick(Editor(), Qt::Key_Delete);
  QTest::keyClicks(Editor(), "XY");
  ASSERT_EQ(Editor()->toPlainText(), "XY ");
  const std::vector<QString> back = {" ", "ab ", "ab cd", ""};
  for (const QString &expected : back) {
    Undo();
    EXPECT_EQ(Editor()->toPlainText(), expected);
  }
  for (auto it = back.rbegin() + 1; it != back.rend(); ++it) {
    Redo();
    EXPECT_EQ(Editor()->toPlainText(), *it);
  }
  Redo();
  EXPECT_EQ(Editor()->toPlainText(), "XY ");
}

TEST_F(MainFormNodes, UndoToTheSavedNotebookClearsTheMarkAndRedoSetsIt) {
  const QString file = QString::fromStdString((Home.Path() / "n.hushleaf").string());
  Pick(C);
  Seam.QueueText("D");
  Action("ActionAddSibling")->trigger();
  Seam.QueueSaveFile(file);
  Seam.QueueNewPassword("pw");
  Action("ActionSaveAs")->trigger();
  ASSERT_FALSE(Form->Modified());

  Tree()->setFocus();
  Undo(); // before the save: the notebook differs from its file
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "n.hushleaf - Hushleaf *");
  Redo(); // the saved notebook again
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->windowTitle(), "n.hushleaf - Hushleaf");

  // A change outside the history leaves the saved state behind for good.
  Pick(C);
  Editor()->setFocus();
  QTest::keyClick(Editor(), Qt::Key_Q);
  Pick(C);
  Action("ActionMoveUp")->trigger();
  Tree()->setFocus();
  Undo();
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormNodes, ANewNotebookForgetsTheHistory) {
  Pick(C);
  Action("ActionMoveUp")->trigger();
  Tree()->setFocus();
  ASSERT_TRUE(Action("ActionUndo")->isEnabled());
  Seam.QueueMessage(TMsgAnswer::No); // do not save the changes
  Action("ActionNew")->trigger();
  Tree()->setFocus();
  EXPECT_FALSE(Action("ActionUndo")->isEnabled());
  Undo();
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Root()->ChildCount(), 1);
}

// The window shows at most KMaxEntryDepth levels: commands that would nest deeper say so.
TEST_F(MainFormNodes, CommandsDoNotNestDeeperThanTheWindowShows) {
  TEntryTreeNode *deepest = B1; // level 2
  for (int level = 3; level <= KMaxEntryDepth; ++level)
    deepest = Form->Model()->AddNode(deepest, "L" + std::to_string(level));
  Form->BuildTree();
  // Every level at the left edge, so that drops reach the deep nodes.
  Tree()->setIndentation(0);
  const std::string before = Snapshot();
  const std::string refusal =
      TranslatePlural("dialog.toodeep.message", KMaxEntryDepth, {std::to_string(KMaxEntryDepth)});

  Pick(deepest);
  Seam.QueueMessage(TMsgAnswer::OK);
  Action("ActionAddChild")->trigger(); // asks no title
  ASSERT_EQ(Asked().size(), 1u);
  EXPECT_EQ(Asked()[0].MsgKind, TMsgKind::Warning);
  EXPECT_EQ(Asked()[0].Text.toStdString(), refusal);
  Pick(A1); // A1 has a child: under the deepest entry it would reach KMaxEntryDepth + 2
  Seam.QueueMessage(TMsgAnswer::OK);
  Drop(deepest->Parent());
  ASSERT_EQ(Asked().size(), 2u);
  EXPECT_EQ(Asked()[1].Text.toStdString(), refusal);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(Form->Modified());

  // At the limit itself both work.
  Pick(deepest->Parent());
  Seam.QueueText("last");
  Action("ActionAddChild")->trigger();
  EXPECT_EQ(deepest->Parent()->ChildCount(), 2);
  Pick(A1a);
  Drop(deepest->Parent());
  EXPECT_EQ(A1a->Parent(), deepest->Parent());
  EXPECT_EQ(Asked().size(), 3u);
}

} // namespace
