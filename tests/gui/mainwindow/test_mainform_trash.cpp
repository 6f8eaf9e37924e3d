// The trash in the window: Delete moves entries there as one undo step, Entry > Trash… lists them
// and restores them (undoably) or removes them for good (asked first), and the lock lets go of it.
#include "mainformfixture.h"

#include "core/notebook/utrash.h"
#include "gui/trash/utrashlistmodel.h"
#include "gui/trash/utrashwindow.h"

#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// A window showing:  A (A1 (A1a), A2),  B
class MainFormTrash : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    TDataModel &model = *Form->Model();
    // Start() already leaves one top-level entry, so it is renamed to serve as A, and B is then
    // added after it.
    A = Root()->GetChild(0);
    A->Title = "A";
    A1 = model.AddNode(A, "A1");
    A1a = model.AddNode(A1, "A1a");
    A2 = model.AddNode(A, "A2");
    B = model.AddNode(nullptr, "B");
    // The nodes were added to the model directly, so the tree has to be rebuilt to show them.
    // These edits don't count as a change: the form is unmodified again once a later delete is
    // undone.
    Form->BuildTree();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // Deletes entry through the real command. The Yes is queued before the trigger because the
  // question is asked, and answered from the queue, while the command runs.
  void Delete(TEntryTreeNode *entry) {
    Form->SelectEntry(entry, false);
    Tree()->setFocus();
    Seam.QueueMessage(TMsgAnswer::Yes);
    Action("ActionDelete")->trigger();
  }
  const TTrash &Trash() const { return Form->Model()->Trash(); }
  // Looked up on each call and null if the form has no such child. Button and Cell use the result
  // unchecked, so ShowTrash comes first in a test.
  TTrashWindow *Window() const { return Form->findChild<TTrashWindow *>(); }
  QPushButton *Button(const char *name) const { return Window()->findChild<QPushButton *>(name); }
  // Opens the window with row selected.
  void ShowTrash(int row) {
    Action("ActionTrash")->trigger();
    // A failed assertion here leaves only this helper; the calling test would carry on.
    ASSERT_TRUE(Window()->isVisible());
    Window()->List()->setCurrentIndex(Window()->ListModel()->index(row, 0));
  }
  QString Cell(int row, int column) const {
    return Window()->ListModel()->index(row, column).data().toString();
  }

  // Plain pointers that stay usable across delete, undo and restore, because the same node object
  // moves between tree and trash. Once an entry is removed for good its pointer must not be
  // followed.
  TEntryTreeNode *A = nullptr, *A1 = nullptr, *A1a = nullptr, *A2 = nullptr, *B = nullptr;
};

TEST_F(MainFormTrash, DeleteMovesTheSubtreeToTheTrashAndUndoBringsItBack) {
  Delete(A1);
  EXPECT_EQ(Asked().back().Text.toStdString(), Translate("dialog.deletenode.message"));
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A2"}));
  ASSERT_EQ(Trash().Count(), 1);
  EXPECT_EQ(Trash().Item(0).Entry.get(), A1);
  EXPECT_EQ(A1->GetChild(0), A1a);
  // The place is kept as the parent's id plus the position among its children: A1 stood before A2,
  // so its index is 0.
  EXPECT_EQ(Trash().Item(0).Parent, A->Id);
  EXPECT_EQ(Trash().Item(0).Index, 0);
  EXPECT_TRUE(Form->Modified());

  Action("ActionUndo")->trigger();
  EXPECT_EQ(ChildTitles(A), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(A->GetChild(0), A1);
  EXPECT_TRUE(Trash().Empty());
  EXPECT_FALSE(Form->Modified());
  Action("ActionRedo")->trigger();
  ASSERT_EQ(Trash().Count(), 1);
  EXPECT_EQ(Trash().Item(0).Entry.get(), A1);
}

TEST_F(MainFormTrash, TheWindowListsNewestFirstAndRestoresUndoably) {
  Delete(A1);
  // A1 has already left A, so this second item carries only A2 with it. The newest deletion is row
  // 0, giving A in row 0 and A1 in row 1.
  Delete(A);
  ShowTrash(0);
  ASSERT_EQ(Window()->ListModel()->rowCount(), 2);
  EXPECT_EQ(Cell(0, TTrashListModel::TitleColumn), "A");
  EXPECT_EQ(Cell(0, TTrashListModel::PlaceColumn), TranslateQ("trash.toplevel"));
  EXPECT_EQ(Cell(1, TTrashListModel::TitleColumn), "A1");
  // Its parent is in the trash too: it goes back to the top level.
  EXPECT_EQ(Cell(1, TTrashListModel::PlaceColumn), TranslateQ("trash.toplevel"));
  EXPECT_FALSE(Cell(0, TTrashListModel::DeletedColumn).isEmpty());

  Button("ButtonTrashRestore")->click();
  // Restoring A brings back A2 but not A1, which is a trash item of its own.
  EXPECT_EQ(TreeTitles(), (std::vector<std::string>{"A", "A2", "B"}));
  EXPECT_EQ(Root()->GetChild(0), A);
  ASSERT_EQ(Window()->ListModel()->rowCount(), 1);
  Window()->List()->setCurrentIndex(Window()->ListModel()->index(0, 0));
  // The place follows the present tree: with A restored, A1 would return under it instead of to
  // the top level.
  EXPECT_EQ(Cell(0, TTrashListModel::PlaceColumn), "A");
  Button("ButtonTrashRestore")->click();
  EXPECT_EQ(TreeTitles(), (std::vector<std::string>{"A", "A1", "A1a", "A2", "B"}));
  EXPECT_EQ(Window()->ListModel()->rowCount(), 0);
  EXPECT_FALSE(Button("ButtonTrashRestore")->isEnabled());
  EXPECT_FALSE(Button("ButtonTrashEmpty")->isEnabled());

  // Takes back only the latest restore, so A stays in the tree while A1 returns to the trash and
  // to the open window's list.
  Action("ActionUndo")->trigger();
  EXPECT_EQ(TreeTitles(), (std::vector<std::string>{"A", "A2", "B"}));
  EXPECT_EQ(Window()->ListModel()->rowCount(), 1);
  EXPECT_EQ(Trash().Item(0).Entry.get(), A1);
}

TEST_F(MainFormTrash, RemovingForGoodAsksAndCannotBeUndone) {
  Delete(A1);
  Delete(B);
  // B was deleted last and takes row 0, which puts A1 in row 1.
  ShowTrash(1); // A1
  Seam.QueueMessage(TMsgAnswer::No);
  Button("ButtonTrashPurge")->click();
  EXPECT_EQ(Trash().Count(), 2);
  EXPECT_EQ(Asked().back().DefaultButton, TMsgDefault::No);
  EXPECT_EQ(Asked().back().Text, TranslateFmtQ("dialog.trash.purge.message", "A1"));

  Seam.QueueMessage(TMsgAnswer::Yes);
  Button("ButtonTrashPurge")->click();
  ASSERT_EQ(Trash().Count(), 1);
  EXPECT_EQ(Trash().Item(0).Entry.get(), B);
  EXPECT_FALSE(Action("ActionUndo")->isEnabled()); // the steps that knew A1 are gone
  EXPECT_TRUE(Form->Modified());

  Seam.QueueMessage(TMsgAnswer::Yes);
  Button("ButtonTrashEmpty")->click();
  // Only B is left after the purge of A1, hence the count of 1.
  EXPECT_EQ(Asked().back().Text, TranslatePluralQ("dialog.trash.empty.message", 1));
  EXPECT_TRUE(Trash().Empty());
  EXPECT_EQ(Window()->ListModel()->rowCount(), 0);
  EXPECT_EQ(TreeTitles(), (std::vector<std::string>{"A", "A2"}));
}

TEST_F(MainFormTrash, EveryControlHasANameAndTheLockClosesTheWindow) {
  Delete(A2);
  ShowTrash(0);
  EXPECT_FALSE(Window()->accessibleName().isEmpty());
  EXPECT_FALSE(Window()->List()->accessibleName().isEmpty());
  for (QPushButton *button : Window()->findChildren<QPushButton *>())
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
  // This notebook has no password yet, so locking asks for a new one; it must be queued before the
  // trigger.
  Seam.QueueNewPassword(QStringLiteral("pw"));
  Action("ActionLock")->trigger();
  ASSERT_TRUE(Form->IsLocked());
  // Encrypted into memory with the tree: nothing of the trash is left in the window.
  EXPECT_TRUE(Form->Document().Locked());
  EXPECT_TRUE(Trash().Empty());
  // The window is hidden but still a child of the form, so Window() can be used after the lock.
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(Window()->ListModel()->rowCount(), 0);
  EXPECT_FALSE(Action("ActionTrash")->isEnabled());
}

} // namespace
