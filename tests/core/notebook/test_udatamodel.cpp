#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"

#include <gtest/gtest.h>

namespace {

struct TCountingObserver : IObserver {
  int Calls = 0;
  void ModelChanged() override { ++Calls; }
};

class DataModel : public testing::Test {
protected:
  TDataModel Model;
  std::shared_ptr<TCountingObserver> Observer = std::make_shared<TCountingObserver>();
  void SetUp() override { Model.AddObserver(Observer); }
  TEntryTreeNode *Root() { return Model.Root(); }
};

TEST_F(DataModel, NewModelHasTheDefaultEntryAndNoPassword) {
  EXPECT_EQ(Root()->Title, Translate("tree.rootnode"));
  ASSERT_EQ(Root()->ChildCount(), 1);
  EXPECT_EQ(Root()->GetChild(0)->Title, Translate("tree.defaultnode"));
  EXPECT_EQ(Root()->GetChild(0)->Content, Translate("tree.defaultcontent"));
  EXPECT_NE(Root()->GetChild(0)->Title.front(), '!'); // the catalogue beside the test was found
  EXPECT_EQ(Model.Password, "");
}

TEST_F(DataModel, AddNodeAppendsAndNotifies) {
  TEntryTreeNode *a = Model.AddNode(nullptr, "a");
  TEntryTreeNode *b = Model.AddNode(a, "b");
  TEntryTreeNode *c = Model.AddNode(a, "c");
  EXPECT_EQ(Root()->GetChild(1), a);
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_EQ(a->GetChild(1), c);
  EXPECT_EQ(Observer->Calls, 3);
}

TEST_F(DataModel, RenameNotifiesContentDoesNot) {
  TEntryTreeNode *e = Root()->GetChild(0);
  Model.SetNodeContent(e, "body");
  EXPECT_EQ(Observer->Calls, 0);
  Model.RenameNode(e, "");
  EXPECT_EQ(Observer->Calls, 1);
  EXPECT_EQ(e->Title, "");
  EXPECT_EQ(e->Content, "body");
}

TEST_F(DataModel, DeleteFreesTheSubtreeAndAlwaysNotifies) {
  TEntryTreeNode *a = Model.AddNode(nullptr, "a");
  Model.AddNode(a, "child");
  Observer->Calls = 0;
  Model.DeleteNode(a);
  EXPECT_EQ(Root()->ChildCount(), 1);
  Model.DeleteNode(nullptr);
  Model.DeleteNode(Root());
  EXPECT_EQ(Root()->ChildCount(), 1);
  EXPECT_EQ(Observer->Calls, 3);
}

TEST_F(DataModel, ClearLeavesAnEmptyRootAndKeepsThePassword) {
  Model.Password = "secret";
  Model.Clear();
  EXPECT_EQ(Root()->ChildCount(), 0);
  EXPECT_EQ(Model.Password, "secret");
  EXPECT_EQ(Observer->Calls, 1);
}

TEST_F(DataModel, RemovedObserverIsNoLongerTold) {
  Model.RemoveObserver(Observer);
  Model.AddNode(nullptr, "x");
  EXPECT_EQ(Observer->Calls, 0);
}

} // namespace
