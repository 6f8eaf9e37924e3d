// The three-way merge of entry trees: the table of cases, then what a table cannot show (deep
// trees, inputs left alone, the result's own entries).
#include "core/notebook/unotebookmerge.h"
#include "support/entrytreetext.h"
#include "support/mergecases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

// No default label, so a compiler that warns about switches can point out a newly added kind. The
// names appear in the report text that the case table spells out, so renaming one here breaks the
// expected reports.
const char *KindName(TMergeConflict::TKind kind) {
  switch (kind) {
  case TMergeConflict::BothChanged:
    return "BothChanged";
  case TMergeConflict::BothAdded:
    return "BothAdded";
  case TMergeConflict::OursDeleted:
    return "OursDeleted";
  case TMergeConflict::TheirsDeleted:
    return "TheirsDeleted";
  }
  // Reached only by a value outside the four kinds above.
  return "?";
}

// Titles from the top down, "#k" where siblings share the title.
std::string PathOf(const TEntryTreeNode &entry) {
  std::string path;
  // Stops at the node without a parent, so the root's own title is not part of the path. An entry
  // not yet hung below a root would give an empty path.
  for (const TEntryTreeNode *node = &entry; node->Parent(); node = node->Parent()) {
    std::string step = node->Title;
    // Position counts from 1 among the siblings of equal title: in "Home=first; Home=second" the
    // second entry has same = 2 and position = 2, which gives "Home#2".
    int same = 0, position = 0;
    for (int i = 0; i < node->Parent()->ChildCount(); ++i)
      if (node->Parent()->GetChild(i)->Title == node->Title) {
        ++same;
        if (node->Parent()->GetChild(i) == node)
          position = same;
      }
    if (same > 1)
      step += "#" + std::to_string(position);
    // The walk goes upwards, so each step goes in front of what is already there.
    path = path.empty() ? step : step + "/" + path;
  }
  return path;
}

// Root owns the merged entries, and the conflicts in Result point into its tree, so the two must
// stay together. Result.Entries holds only emptied pointers once Merge has moved the entries out.
struct TMerged {
  std::unique_ptr<TEntryTreeNode> Root;
  TMergeResult Result;
};

// Runs the merge and hangs the resulting entries below a fresh root. TreeToText, PathOf and the
// parent checks in the tests need that common parent.
TMerged Merge(const TEntryTreeNode &base, const TEntryTreeNode &ours,
              const TEntryTreeNode &theirs) {
  TMerged merged{std::make_unique<TEntryTreeNode>("root"),
                 MergeEntryTrees(base, ours, theirs, KTheirsTitlePattern)};
  // Moving a unique_ptr hands over ownership but leaves the node where it is, so the conflict
  // pointers stay valid.
  for (auto &entry : merged.Result.Entries)
    merged.Root->AddChild(std::move(entry));
  return merged;
}

// One line such as "ours 1, theirs 1; BothChanged Home#2", compared with the Report of a case. The
// entries must already hang below a root, since PathOf climbs to it; the conflicts are listed in
// the order the merge reports them.
std::string ReportText(const TMergeResult &result) {
  std::string text = "ours " + std::to_string(result.OursChanges) + ", theirs " +
                     std::to_string(result.TheirsChanges);
  for (const TMergeConflict &conflict : result.Conflicts)
    text += std::string("; ") + KindName(conflict.Kind) + " " + PathOf(*conflict.Entry);
  return text;
}

// Carries no state of its own; each row of MergeCases() becomes one test through the instantiation
// further down.
class MergeTable : public testing::TestWithParam<TMergeCase> {};

TEST_P(MergeTable, GivesTheExpectedTreeAndReport) {
  const TMergeCase &c = GetParam();
  const auto base = TreeFromText(c.Base), ours = TreeFromText(c.Ours),
             theirs = TreeFromText(c.Theirs);
  const TMerged merged = Merge(*base, *ours, *theirs);
  EXPECT_EQ(TreeToText(*merged.Root), c.Expected);
  EXPECT_EQ(ReportText(merged.Result), c.Report);
  // The inputs are only read.
  EXPECT_EQ(TreeToText(*base), TreeToText(*TreeFromText(c.Base)));
  // Compared with a fresh parse and not with the case's own text, because writing need not give
  // the same spelling back: "Empty=" is written as "Empty".
  EXPECT_EQ(TreeToText(*ours), TreeToText(*TreeFromText(c.Ours)));
  EXPECT_EQ(TreeToText(*theirs), TreeToText(*TreeFromText(c.Theirs)));
}

TEST(MergeConflicts, PointAtTheEntriesThatShowThem) {
  std::size_t seen = 0;
  for (const TMergeCase &c : MergeCases()) {
    SCOPED_TRACE(c.Name);
    // The input trees are temporaries that die at the end of this statement, so the conflict
    // pointers followed below must lead into the merged tree and not into an input.
    const TMerged merged =
        Merge(*TreeFromText(c.Base), *TreeFromText(c.Ours), *TreeFromText(c.Theirs));
    for (const TMergeConflict &conflict : merged.Result.Conflicts) {
      ++seen;
      ASSERT_NE(conflict.Entry, nullptr);
      const bool bothSides = conflict.Kind == TMergeConflict::BothChanged ||
                             conflict.Kind == TMergeConflict::BothAdded;
      // When one side deleted the entry there is just one version left to show, so no second entry
      // is expected.
      if (!bothSides) {
        EXPECT_EQ(conflict.Theirs, nullptr);
        continue;
      }
      // Their version is the sibling right after ours, titled from the pattern, without children.
      ASSERT_NE(conflict.Theirs, nullptr);
      const TEntryTreeNode *parent = conflict.Entry->Parent();
      ASSERT_EQ(conflict.Theirs->Parent(), parent);
      EXPECT_EQ(parent->IndexOfChild(conflict.Theirs), parent->IndexOfChild(conflict.Entry) + 1);
      EXPECT_THAT(conflict.Theirs->Title, testing::EndsWith(" (changed elsewhere)"));
      EXPECT_EQ(conflict.Theirs->ChildCount(), 0);
    }
  }
  // Guards against a table without enough conflicts, with which the loop above would pass without
  // checking much.
  EXPECT_GE(seen, 8u);
}

// Without conflicts, swapping the sides gives the same entries (the order of siblings may differ:
// ours leads it).
TEST(MergeSides, WithoutConflictsTheSidesCanBeSwapped) {
  // Every entry as its path of titles and its body, in no order.
  const auto entries = [](const TEntryTreeNode &root) {
    // A multiset, so that two siblings with the same title and body count twice and losing one of
    // them shows.
    std::multiset<std::string> all;
    std::vector<std::pair<const TEntryTreeNode *, std::string>> pending{{&root, ""}};
    while (!pending.empty()) {
      // A copy, not a reference: pop_back destroys the element, while node and path are still
      // needed below.
      const auto [node, path] = pending.back();
      pending.pop_back();
      for (int i = 0; i < node->ChildCount(); ++i) {
        const TEntryTreeNode *child = node->GetChild(i);
        // "Work=milk{Plans}" gives "/Work=milk" and "/Work/Plans=". The root's title is left out.
        all.insert(path + "/" + child->Title + "=" + child->Content);
        pending.emplace_back(child, path + "/" + child->Title);
      }
    }
    return all;
  };
  int swapped = 0;
  for (const TMergeCase &c : MergeCases()) {
    SCOPED_TRACE(c.Name);
    const auto base = TreeFromText(c.Base), ours = TreeFromText(c.Ours),
               theirs = TreeFromText(c.Theirs);
    const TMerged forward = Merge(*base, *ours, *theirs);
    if (!forward.Result.Conflicts.empty())
      continue; // a conflict keeps ours in place: not symmetric by design
    const TMerged backward = Merge(*base, *theirs, *ours);
    EXPECT_TRUE(backward.Result.Conflicts.empty());
    EXPECT_EQ(entries(*backward.Root), entries(*forward.Root));
    ++swapped;
  }
  // Cases with conflicts are skipped above, so this makes sure that at least 21 were really
  // compared.
  EXPECT_GT(swapped, 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeTable, testing::ValuesIn(MergeCases()),
                         [](const testing::TestParamInfo<TMergeCase> &mergeCase) {
                           // The case name becomes part of the test name, so it must be unique and
                           // made of letters, digits and underscores, as GoogleTest demands.
                           return std::string(mergeCase.param.Name);
                         });

// The other tests rely on this notation: "=" starts the body, braces hold the children and ";"
// separates siblings. An unclosed brace and a stray closing one must both throw, so that a typo in
// a case cannot pass as a smaller tree.
TEST(MergeTreeText, ReadsAndWritesTheCompactForm) {
  const char *text = "Work=milk{Plans; Ideas=x{Deep}}; Home=first; Home=second; Empty=";
  const auto tree = TreeFromText(text);
  ASSERT_EQ(tree->ChildCount(), 4);
  EXPECT_EQ(tree->GetChild(0)->Content, "milk");
  EXPECT_EQ(tree->GetChild(0)->GetChild(1)->GetChild(0)->Title, "Deep");
  EXPECT_EQ(tree->GetChild(3)->Title, "Empty");
  EXPECT_EQ(TreeToText(*tree), "Work=milk{Plans; Ideas=x{Deep}}; Home=first; Home=second; Empty");
  EXPECT_THROW(TreeFromText("A{B"), std::invalid_argument);
  EXPECT_THROW(TreeFromText("A}"), std::invalid_argument);
}

// A chain of depth entries titled "L" below a fresh root; the deepest has the body "bottom".
std::unique_ptr<TEntryTreeNode> Chain(int depth) {
  auto root = std::make_unique<TEntryTreeNode>("root");
  TEntryTreeNode *node = root.get();
  for (int i = 0; i < depth; ++i) {
    auto child = std::make_unique<TEntryTreeNode>("L");
    // Taken before the move, which leaves child empty.
    TEntryTreeNode *next = child.get();
    node->AddChild(std::move(child));
    node = next;
  }
  // With a depth of 0 this is the root itself.
  node->Content = "bottom";
  return root;
}

// Follows first children, and depth 0 is the root. The tree must be at least that deep, since
// nothing here checks for a missing child.
TEntryTreeNode *AtDepth(TEntryTreeNode &root, int depth) {
  TEntryTreeNode *node = &root;
  for (int i = 0; i < depth; ++i)
    node = node->GetChild(0);
  return node;
}

// The two sides change different entries of one chain: ours the body at level 100000, theirs a new
// child at level 50000. Each counts as one change, without conflict. Leaving the test also
// destroys four trees this deep, so the node's destructor has to cope with the depth as well.
TEST(MergeDeepTree, MergesChangesAHundredThousandLevelsDownWithoutRecursion) {
  constexpr int depth = 100000;
  const auto base = Chain(depth), ours = Chain(depth), theirs = Chain(depth);
  AtDepth(*ours, depth)->Content = "ours at the bottom";
  auto side = std::make_unique<TEntryTreeNode>("Side");
  side->Content = "theirs halfway";
  // Added after the chain's own child, so AtDepth, which takes child 0, still finds the way to the
  // bottom.
  AtDepth(*theirs, depth / 2)->AddChild(std::move(side));
  const TMerged merged = Merge(*base, *ours, *theirs);
  EXPECT_EQ(merged.Result.OursChanges, 1);
  EXPECT_EQ(merged.Result.TheirsChanges, 1);
  EXPECT_TRUE(merged.Result.Conflicts.empty());
  const TEntryTreeNode *halfway = AtDepth(*merged.Root, depth / 2);
  ASSERT_EQ(halfway->ChildCount(), 2);
  EXPECT_EQ(halfway->GetChild(1)->Content, "theirs halfway");
  const TEntryTreeNode *bottom = AtDepth(*merged.Root, depth);
  EXPECT_EQ(bottom->Content, "ours at the bottom");
  EXPECT_EQ(bottom->ChildCount(), 0);
}

// A change at the very bottom must save the whole chain above it from the deletion. It is reported
// as a single conflict at the topmost entry, not as one for each level.
TEST(MergeDeepTree, KeepsADeepChainUnderAnEntryTheOtherSideDeleted) {
  constexpr int depth = 100000;
  const auto base = Chain(depth), ours = Chain(depth);
  auto theirs = std::make_unique<TEntryTreeNode>("root"); // deleted everything
  AtDepth(*ours, depth)->Content = "changed at the bottom";
  const TMerged merged = Merge(*base, *ours, *theirs);
  ASSERT_EQ(merged.Result.Conflicts.size(), 1u);
  EXPECT_EQ(merged.Result.Conflicts[0].Kind, TMergeConflict::TheirsDeleted);
  EXPECT_EQ(merged.Result.Conflicts[0].Entry, merged.Root->GetChild(0));
  EXPECT_EQ(AtDepth(*merged.Root, depth)->Content, "changed at the bottom");
}

TEST(MergeResult, SharesNoEntryWithTheInputs) {
  const auto base = TreeFromText("A=1{B}"), ours = TreeFromText("A=1{B; C}"),
             theirs = TreeFromText("A=2{B}");
  const TMerged merged = Merge(*base, *ours, *theirs);
  // The inputs live until the end of the test, so no merged entry can have been given the address
  // of a freed one.
  std::unordered_set<const TEntryTreeNode *> inputs;
  for (const auto *tree : {base.get(), ours.get(), theirs.get()}) {
    std::vector<const TEntryTreeNode *> pending{tree};
    while (!pending.empty()) {
      const TEntryTreeNode *node = pending.back();
      pending.pop_back();
      inputs.insert(node);
      for (int i = 0; i < node->ChildCount(); ++i)
        pending.push_back(node->GetChild(i));
    }
  }
  // Must hold before the loop below asks for the children by index. The body comes from theirs and
  // the added C from ours.
  ASSERT_EQ(TreeToText(*merged.Root), "A=2{B; C}");
  for (const TEntryTreeNode *node :
       {merged.Root->GetChild(0), merged.Root->GetChild(0)->GetChild(0),
        merged.Root->GetChild(0)->GetChild(1)})
    EXPECT_EQ(inputs.count(node), 0u);
}

// "B@2=x" is an entry with identifier 2. Ours renamed it to Z and theirs changed its body; the
// identifier ties the two together, so the result is one entry "Z=y" and no conflict. A changed on
// both sides, so their version stands beside ours and needs an identifier of its own.
TEST(MergeIdentities, EntriesKeepTheirIdentifiersAndMarkedCopiesGetNewOnes) {
  const auto base = TreeFromText("A@1=1; B@2=x"), ours = TreeFromText("A@1=2; Z@2=x"),
             theirs = TreeFromText("A@1=3; B@2=y");
  const TMerged merged = Merge(*base, *ours, *theirs);
  ASSERT_EQ(TreeToText(*merged.Root), "A=2; A (changed elsewhere)=3; Z=y");
  EXPECT_EQ(merged.Root->GetChild(0)->Id, TestEntryId(1));
  EXPECT_EQ(merged.Root->GetChild(2)->Id, TestEntryId(2));
  const TEntryId copy = merged.Root->GetChild(1)->Id;
  EXPECT_TRUE(HasEntryId(copy));
  EXPECT_NE(copy, TestEntryId(1));
  EXPECT_NE(copy, TestEntryId(2));
}

// Applying both sides' moves would make a ring. In the first case ours puts B below A and theirs A
// below B; in the third, theirs puts A below C while ours has C below B below A. Entries missing
// on both sides, such as C in the first two cases, are gone from the result.
TEST(MergeIdentities, MovesThatPutTwoEntriesBelowEachOtherKeepOurs) {
  const struct {
    const char *Ours, *Theirs, *Expected;
  } cases[] = {
      {"A@1{B@2}", "B@2{A@1}", "A{B}"},
      {"B@2{A@1}", "A@1{B@2}", "B{A}"},
      {"A@1{B@2{C@3}}", "C@3{A@1}; B@2", "A{B{C}}"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Ours);
    const TMerged merged =
        Merge(*TreeFromText("A@1; B@2; C@3"), *TreeFromText(c.Ours), *TreeFromText(c.Theirs));
    EXPECT_EQ(TreeToText(*merged.Root), c.Expected);
  }
}

// Calls the merge directly, as the Merge helper always passes the same pattern. The "{0}" stands
// for the entry's title.
TEST(MergeResult, TheirTitleComesFromTheCallersPattern) {
  const auto base = TreeFromText("Notiz=1"), ours = TreeFromText("Notiz=2"),
             theirs = TreeFromText("Notiz=3");
  const TMergeResult result = MergeEntryTrees(*base, *ours, *theirs, "{0} (anderswo geändert)");
  ASSERT_EQ(result.Entries.size(), 2u);
  EXPECT_EQ(result.Entries[1]->Title, "Notiz (anderswo geändert)");
  EXPECT_EQ(result.Entries[1]->Content, "3");
}

} // namespace

namespace {

// One entry "a" whose attachments are given as "name=bytes" separated by ",".
std::unique_ptr<TEntryTreeNode> WithAttachments(const std::string &list) {
  auto root = std::make_unique<TEntryTreeNode>("root");
  TEntryTreeNode *entry = root->AddChild(std::make_unique<TEntryTreeNode>("a"));
  std::size_t from = 0;
  // For "f=1,g=2" the items start at 0 and 4; the last has no comma, so its end is the list's
  // size, 7, and from = 8 ends the loop. An empty list gives an entry without attachments. Each
  // item needs its "=".
  while (from < list.size()) {
    std::size_t end = list.find(',', from);
    end = end == std::string::npos ? list.size() : end;
    const std::string item = list.substr(from, end - from);
    const std::size_t eq = item.find('=');
    const std::string data = item.substr(eq + 1);
    // The type is the same "t" throughout, so attachments differ in name and bytes only.
    entry->Attachments.push_back({item.substr(0, eq), "t", {data.begin(), data.end()}});
    from = end + 1;
  }
  return root;
}

// Writes the form WithAttachments reads, in stored order, so the expected lists below also fix the
// order of the attachments.
std::string AttachmentList(const TEntryTreeNode &entry) {
  std::string out;
  for (const TAttachment &a : entry.Attachments)
    out += (out.empty() ? "" : ",") + a.Name + "=" + std::string(a.Data.begin(), a.Data.end());
  return out;
}

// Attachments merge by name within an entry. Two different files added under one name are both
// kept, the second as "f (2)", and even that is not reported as a conflict.
TEST(NotebookMerge, AttachmentsStayWithTheirEntry) {
  const struct {
    const char *Name, *Base, *Ours, *Theirs, *Expected;
  } cases[] = {
      {"unchanged", "f=1", "f=1", "f=1", "f=1"},
      {"theirs added one", "", "", "f=1", "f=1"},
      {"ours removed one", "f=1,g=2", "g=2", "f=1,g=2", "g=2"},
      {"theirs changed one", "f=1", "f=1", "f=2", "f=2"},
      {"both added different files", "", "f=1", "g=2", "f=1,g=2"},
      {"both added under one name", "", "f=1", "f=2", "f=1,f (2)=2"},
      {"ours removed, theirs added", "f=1", "", "f=1,g=2", "g=2"},
  };
  for (const auto &c : cases) {
    const auto base = WithAttachments(c.Base), ours = WithAttachments(c.Ours),
               theirs = WithAttachments(c.Theirs);
    const TMerged merged = Merge(*base, *ours, *theirs);
    // The entry "a" must be matched across the three trees and not appear twice.
    ASSERT_EQ(merged.Root->ChildCount(), 1) << c.Name;
    EXPECT_EQ(AttachmentList(*merged.Root->GetChild(0)), c.Expected) << c.Name;
    EXPECT_TRUE(merged.Result.Conflicts.empty()) << c.Name;
  }
}

// Title and body are the same in base and ours; the bytes of f alone differ. That must count as a
// change, or the deletion would take the new bytes with it.
TEST(NotebookMerge, AnEntryDeletedOnOneSideStaysWhenTheOtherChangedItsAttachments) {
  const auto base = WithAttachments("f=1"), ours = WithAttachments("f=2");
  const auto theirs = std::make_unique<TEntryTreeNode>("root");
  const TMerged merged = Merge(*base, *ours, *theirs);
  ASSERT_EQ(merged.Root->ChildCount(), 1);
  EXPECT_EQ(AttachmentList(*merged.Root->GetChild(0)), "f=2");
}

} // namespace
