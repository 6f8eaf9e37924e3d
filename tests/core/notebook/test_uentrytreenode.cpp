/*
 * Checks who owns an entry in a tree of TEntryTreeNode. AddChild and InsertChild take a unique_ptr
 * and return a plain pointer for looking at the entry, while RemoveChild hands the ownership back
 * and clears the parent link. The tests follow an entry through these calls and compare the order
 * of titles, the parent pointers and the number of destructions. Refused calls must leave the tree
 * and the caller's pointer as they were.
 */
#include "core/notebook/uentrytreenode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts destructions, to prove who frees what.
int Destroyed = 0;
// The tree holds these as TEntryTreeNode, so the count comes out right only if the base destructor
// is virtual.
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

std::unique_ptr<TEntryTreeNode> Entry(const char *title) {
  return std::make_unique<TEntryTreeNode>(title);
}

TEST(EntryTree, AddInsertRemoveAndIndex) {
  TEntryTreeNode p("p");
  TEntryTreeNode *a = p.AddChild(Entry("a"));
  TEntryTreeNode *b = p.AddChild(Entry("b"));
  // Inserting at 0 moves the others up by one: a goes from index 0 to 1 and b from 1 to 2.
  TEntryTreeNode *c = p.InsertChild(0, Entry("c"));
  EXPECT_EQ(Titles(p), (V{"c", "a", "b"}));
  EXPECT_EQ(a->Parent(), &p);
  EXPECT_EQ(c->Parent(), &p);
  EXPECT_EQ(p.IndexOfChild(b), 2);

  p.InsertChild(p.ChildCount(), Entry("d")); // at ChildCount appends
  EXPECT_EQ(Titles(p), (V{"c", "a", "b", "d"}));

  std::unique_ptr<TEntryTreeNode> taken = p.RemoveChild(b);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(p.IndexOfChild(b), -1);
  // Three children are left, so 2 is the last valid index.
  EXPECT_THROW(p.GetChild(3), std::out_of_range);
  EXPECT_THROW(p.GetChild(-1), std::out_of_range);

  // What was taken out goes in again, anywhere.
  EXPECT_EQ(p.InsertChild(1, std::move(taken)), b);
  EXPECT_EQ(taken, nullptr);
  EXPECT_EQ(Titles(p), (V{"c", "b", "a", "d"}));
  EXPECT_EQ(b->Parent(), &p);
}

TEST(EntryTree, RemovingANonChildChangesNothing) {
  TEntryTreeNode p("p"), other("other");
  TEntryTreeNode *x = other.AddChild(Entry("x"));
  EXPECT_EQ(p.RemoveChild(x), nullptr);
  EXPECT_EQ(x->Parent(), &other);
  EXPECT_EQ(other.ChildCount(), 1);
}

TEST(EntryTree, MovingBetweenParentsIsRemoveThenInsert) {
  TEntryTreeNode p("p"), q("q");
  TEntryTreeNode *x = p.AddChild(Entry("x"));
  q.AddChild(Entry("y"));
  // The argument is evaluated before InsertChild runs, so x is already detached from p when q
  // takes it.
  q.InsertChild(0, p.RemoveChild(x));
  EXPECT_EQ(p.ChildCount(), 0);
  EXPECT_EQ(Titles(q), (V{"x", "y"}));
  EXPECT_EQ(x->Parent(), &q);
}

// A refused entry stays with the caller, who still owns it: nothing is freed, nothing changes.
TEST(EntryTree, RefusedInsertLeavesTheEntryWithTheCaller) {
  TEntryTreeNode p("p");
  p.AddChild(Entry("a"));
  auto x = Entry("x");
  TEntryTreeNode *raw = x.get();
  // std::move is just a cast. InsertChild may empty x only after it has accepted the index, or the
  // second call would pass null and the checks below would fail.
  EXPECT_THROW(p.InsertChild(2, std::move(x)), std::out_of_range);
  EXPECT_THROW(p.InsertChild(-1, std::move(x)), std::out_of_range);
  EXPECT_EQ(x.get(), raw);
  EXPECT_EQ(x->Parent(), nullptr);
  EXPECT_EQ(Titles(p), V{"a"});

  std::unique_ptr<TEntryTreeNode> none;
  EXPECT_THROW(p.AddChild(std::move(none)), std::invalid_argument);
  EXPECT_EQ(p.ChildCount(), 1);
}

TEST(EntryTree, FreeingAnEntryFreesItsSubtreeButNotWhatWasRemoved) {
  Destroyed = 0;
  std::unique_ptr<TEntryTreeNode> taken;
  {
    TCounted root("root");
    TEntryTreeNode *child = root.AddChild(std::make_unique<TCounted>("child"));
    child->AddChild(std::make_unique<TCounted>("grandchild"));
    TEntryTreeNode *kept = root.AddChild(std::make_unique<TCounted>("kept"));
    taken = root.RemoveChild(kept);
  }
  // Root, child and grandchild are gone. The fourth entry was taken out before root died and still
  // belongs to taken.
  EXPECT_EQ(Destroyed, 3);
  EXPECT_EQ(taken->Title, "kept");
}

TEST(EntryTree, VeryDeepTreeIsFreedWithoutRecursion) {
  auto root = std::make_unique<TEntryTreeNode>("root");
  TEntryTreeNode *tip = root.get();
  // Each pass hangs the new entry below the previous one, so this is a single chain 200000 levels
  // deep and not a wide tree.
  for (int i = 0; i < 200000; ++i)
    tip = tip->AddChild(Entry("d"));
  root.reset(); // would overflow the stack if destruction recursed
  SUCCEED();
}

} // namespace
