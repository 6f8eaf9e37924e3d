/*
 * Checks how TDataModel builds, changes and moves entries, and that it refuses moves which would
 * break the tree. Each test gets a model of its own from the DataModel fixture; MoveNodeTest
 * replaces its content with a small fixed tree and keeps pointers to the entries. The move tests
 * name entries by title or pointer, call MoveNode and compare the whole tree, written as sorted
 * lines, with what is expected. Successful moves each start from a rebuilt tree, while refused
 * ones share a single tree because none may change it.
 */
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using V = std::vector<std::string>;

class DataModel : public testing::Test {
protected:
  TDataModel Model;
  TEntryTreeNode *Root() { return Model.Root(); }
  // Lists the direct children only, in order.
  static V Titles(const TEntryTreeNode *parent) {
    V titles;
    for (int i = 0; i < parent->ChildCount(); ++i)
      titles.push_back(parent->GetChild(i)->Title);
    return titles;
  }
};

TEST_F(DataModel, NewModelHasTheDefaultEntry) {
  EXPECT_EQ(Root()->Title, Translate("tree.rootnode"));
  // Stops the test here if the entry is missing, since the lines below reach for child 0.
  ASSERT_EQ(Root()->ChildCount(), 1);
  EXPECT_EQ(Root()->GetChild(0)->Title, Translate("tree.defaultnode"));
  EXPECT_EQ(Root()->GetChild(0)->Content, Translate("tree.defaultcontent"));
  EXPECT_NE(Root()->GetChild(0)->Title.front(), '!'); // the catalogue beside the test was found
}

TEST_F(DataModel, AddNodeAppends) {
  TEntryTreeNode *a = Model.AddNode(nullptr, "a");
  TEntryTreeNode *b = Model.AddNode(a, "b");
  TEntryTreeNode *c = Model.AddNode(a, "c");
  // Position 1, because the default entry is already at 0. A null parent stands for the root.
  EXPECT_EQ(Root()->GetChild(1), a);
  EXPECT_EQ(a->GetChild(0), b);
  EXPECT_EQ(a->GetChild(1), c);
  EXPECT_EQ(b->Parent(), a);
}

TEST_F(DataModel, RenameAndContentChangeOnlyTheirField) {
  TEntryTreeNode *e = Root()->GetChild(0);
  Model.SetNodeContent(e, "body");
  // An empty title is accepted, and the content set before stays.
  Model.RenameNode(e, "");
  EXPECT_EQ(e->Title, "");
  EXPECT_EQ(e->Content, "body");
}

TEST_F(DataModel, DeleteFreesTheSubtreeAndIgnoresTheRoot) {
  TEntryTreeNode *a = Model.AddNode(nullptr, "a");
  Model.AddNode(a, "child");
  // Frees the child as well, so neither pointer may be used from here on. The one entry left is
  // the default one.
  Model.DeleteNode(a);
  EXPECT_EQ(Root()->ChildCount(), 1);
  Model.DeleteNode(nullptr);
  Model.DeleteNode(Root());
  EXPECT_EQ(Root()->ChildCount(), 1);
}

TEST_F(DataModel, ClearLeavesAnEmptyRoot) {
  Model.AddNode(nullptr, "more");
  Model.Clear();
  EXPECT_EQ(Root()->ChildCount(), 0);
  EXPECT_EQ(Root()->Title, Translate("tree.rootnode"));
}

// MoveNode from one fixed tree, each case on a fresh copy:
//   a (a1, a2 (a21)), b, c
class MoveNodeTest : public DataModel {
protected:
  // Clear removes the default entry, so a, b and c are children 0, 1 and 2 of the root. One test
  // calls this again between cases, which frees the old entries and sets all six pointers anew.
  void SetUp() override {
    Model.Clear();
    A = Model.AddNode(nullptr, "a");
    A1 = Model.AddNode(A, "a1");
    A2 = Model.AddNode(A, "a2");
    A21 = Model.AddNode(A2, "a21");
    B = Model.AddNode(nullptr, "b");
    C = Model.AddNode(nullptr, "c");
  }
  // The whole tree, one "parent:children" line per entry that has children.
  V Shape() {
    // Walks the tree with a stack, whose order does not matter because the lines are sorted. The
    // order of children within a line is kept, as that is what a move changes. "a2:" sorts before
    // "a:" since digits come before the colon.
    V lines;
    std::vector<TEntryTreeNode *> pending{Root()};
    while (!pending.empty()) {
      TEntryTreeNode *e = pending.back();
      pending.pop_back();
      if (e->ChildCount() == 0)
        continue;
      // The root's title is translated text, so a fixed word stands in for it.
      std::string line = (e == Root() ? std::string("root") : e->Title) + ":";
      for (int i = 0; i < e->ChildCount(); ++i) {
        line += " " + e->GetChild(i)->Title;
        pending.push_back(e->GetChild(i));
      }
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  TEntryTreeNode *Find(const std::string &title) {
    for (TEntryTreeNode *e : {A, A1, A2, A21, B, C})
      if (e->Title == title)
        return e;
    return nullptr;
  }
  TEntryTreeNode *A, *A1, *A2, *A21, *B, *C;
};

TEST_F(MoveNodeTest, MovesAmongSiblingsAndBetweenParents) {
  // Index counts the new siblings without the moved entry. Moving a to 1 leaves b and c, and
  // position 1 between them gives b a c. Moving an entry to where it already is also succeeds.
  const int End = TDataModel::MoveToEnd;
  const struct {
    const char *Name;
    const char *Entry;
    const char *NewParent; // nullptr: the root
    int Index;
    V Expected;
  } cases[] = {
      {"up among siblings", "b", nullptr, 0, {"a2: a21", "a: a1 a2", "root: b a c"}},
      {"down among siblings", "a", nullptr, 1, {"a2: a21", "a: a1 a2", "root: b a c"}},
      {"to the end of its own parent", "a", nullptr, End, {"a2: a21", "a: a1 a2", "root: b c a"}},
      {"to where it is", "b", nullptr, 1, {"a2: a21", "a: a1 a2", "root: a b c"}},
      {"into another parent", "c", "a2", 0, {"a2: c a21", "a: a1 a2", "root: a b"}},
      {"appended to another parent", "b", "a", End, {"a2: a21", "a: a1 a2 b", "root: a c"}},
      {"with its subtree to the top level",
       "a2",
       nullptr,
       3,
       {"a2: a21", "a: a1", "root: a b c a2"}},
      {"into a leaf", "a", "c", 0, {"a2: a21", "a: a1 a2", "c: a", "root: b c"}},
  };
  for (const auto &c : cases) {
    // Must come before Find, as it frees the entries of the previous case.
    SetUp();
    TEntryTreeNode *entry = Find(c.Entry);
    TEntryTreeNode *parent = c.NewParent ? Find(c.NewParent) : nullptr;
    EXPECT_TRUE(Model.MoveNode(entry, parent, c.Index)) << c.Name;
    EXPECT_EQ(Shape(), c.Expected) << c.Name;
    EXPECT_EQ(entry->Parent(), parent ? parent : Root()) << c.Name;
  }
}

TEST_F(MoveNodeTest, RefusedMovesChangeNothing) {
  // Taken once for all cases: a refused move that still changed something would show in its own
  // case and in the later ones.
  const V before = Shape();
  TDataModel other;
  TEntryTreeNode detached("detached");
  struct TCase {
    const char *Name;
    TEntryTreeNode *Entry;
    TEntryTreeNode *NewParent;
    // The limits depend on where the entry comes from. Without a1, a has one child, so 1 is the
    // last index allowed and 2 is refused. For c, coming from outside, a has two children, so 2
    // would still do and 3 is refused.
    int Index;
  } cases[] = {
      {"no entry", nullptr, A, 0},
      {"the root", Root(), A, 0},
      {"into itself", A, A, 0},
      {"into its child", A, A2, 0},
      {"into its grandchild", A, A21, 0},
      {"above the first", A1, A, -1},
      {"below the last (counted without it)", A1, A, 2},
      {"past the end of another parent", C, A, 3},
      {"into another model", B, other.Root()->GetChild(0), 0},
      {"an entry of another model", other.Root()->GetChild(0), A, 0},
      {"an entry outside any model", &detached, A, 0},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(Model.MoveNode(c.Entry, c.NewParent, c.Index)) << c.Name;
    EXPECT_EQ(Shape(), before) << c.Name;
  }
  // The other model, used both as source and as target above, must be unchanged too.
  EXPECT_EQ(Titles(other.Root()), V{Translate("tree.defaultnode")});
}

} // namespace
