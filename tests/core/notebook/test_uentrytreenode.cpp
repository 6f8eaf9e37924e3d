#include "core/notebook/uentrytreenode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts destructions, to prove who frees what.
int Destroyed = 0;
struct TCounted : TEntryTreeNode {
  using TEntryTreeNode::TEntryTreeNode;
  ~TCounted() { ++Destroyed; }
};

std::vector<std::string> Titles(const TEntryTreeNode &parent) {
  std::vector<std::string> titles;
  for (int i = 0; i < parent.ChildCount(); ++i)
    titles.push_back(parent.GetChild(i)->Title);
  return titles;
}

using V = std::vector<std::string>;

TEST(EntryTree, NewEntryIsEmptyAndDetached) {
  TEntryTreeNode e("T");
  EXPECT_EQ(e.Title, "T");
  EXPECT_EQ(e.Content, "");
  EXPECT_EQ(e.Parent(), nullptr);
  EXPECT_EQ(e.ChildCount(), 0);
  EXPECT_THROW(e.GetChild(0), std::out_of_range);
}

TEST(EntryTree, AddInsertRemoveAndIndex) {
  TEntryTreeNode p("p");
  auto *a = new TEntryTreeNode("a");
  auto *b = new TEntryTreeNode("b");
  auto *c = new TEntryTreeNode("c");
  p.AddChild(a);
  p.AddChild(b);
  p.InsertChild(0, c);
  EXPECT_EQ(Titles(p), (V{"c", "a", "b"}));
  EXPECT_EQ(a->Parent(), &p);
  EXPECT_EQ(p.IndexOfChild(b), 2);

  p.AddChild(c); // already a child: moves to the end
  EXPECT_EQ(Titles(p), (V{"a", "b", "c"}));
  p.InsertChild(p.ChildCount(), new TEntryTreeNode("d")); // at ChildCount appends
  EXPECT_EQ(Titles(p), (V{"a", "b", "c", "d"}));
  // Positions count once the entry has left its place: its own old slot is gone.
  EXPECT_THROW(p.InsertChild(4, a), std::out_of_range);
  EXPECT_EQ(Titles(p), (V{"a", "b", "c", "d"}));
  p.InsertChild(3, a);
  EXPECT_EQ(Titles(p), (V{"b", "c", "d", "a"}));

  std::unique_ptr<TEntryTreeNode> taken = p.RemoveChild(b);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(p.IndexOfChild(b), -1);
  EXPECT_THROW(p.GetChild(3), std::out_of_range);
  EXPECT_THROW(p.GetChild(-1), std::out_of_range);
}

TEST(EntryTree, RemovingANonChildChangesNothing) {
  TEntryTreeNode p("p"), other("other");
  auto *x = new TEntryTreeNode("x");
  other.AddChild(x);
  EXPECT_EQ(p.RemoveChild(x), nullptr);
  EXPECT_EQ(x->Parent(), &other);
  EXPECT_EQ(other.ChildCount(), 1);
}

TEST(EntryTree, MovingBetweenParentsDetachesFirst) {
  TEntryTreeNode p("p"), q("q");
  auto *x = new TEntryTreeNode("x");
  p.AddChild(x);
  q.AddChild(new TEntryTreeNode("y"));
  q.InsertChild(0, x);
  EXPECT_EQ(p.ChildCount(), 0);
  EXPECT_EQ(Titles(q), (V{"x", "y"}));
  EXPECT_EQ(x->Parent(), &q);
}

TEST(EntryTree, BadInsertPositionChangesNothing) {
  TEntryTreeNode p("p"), q("q");
  auto *x = new TEntryTreeNode("x");
  p.AddChild(x);
  EXPECT_THROW(q.InsertChild(1, x), std::out_of_range);
  EXPECT_EQ(x->Parent(), &p);
  EXPECT_EQ(p.ChildCount(), 1);
}

TEST(EntryTree, FreeingAnEntryFreesItsSubtreeButNotWhatWasRemoved) {
  Destroyed = 0;
  auto *kept = new TCounted("kept");
  std::unique_ptr<TEntryTreeNode> taken;
  {
    TCounted root("root");
    auto *child = new TCounted("child");
    root.AddChild(child);
    child->AddChild(new TCounted("grandchild"));
    root.AddChild(kept);
    taken = root.RemoveChild(kept);
  }
  EXPECT_EQ(Destroyed, 3);
  EXPECT_EQ(taken->Title, "kept");
}

TEST(EntryTree, VeryDeepTreeIsFreedWithoutRecursion) {
  auto root = std::make_unique<TEntryTreeNode>("root");
  TEntryTreeNode *tip = root.get();
  for (int i = 0; i < 200000; ++i) {
    auto *next = new TEntryTreeNode("d");
    tip->AddChild(next);
    tip = next;
  }
  root.reset(); // would overflow the stack if destruction recursed
  SUCCEED();
}

} // namespace
