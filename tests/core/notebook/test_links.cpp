// Links between entries: how a body's links are read, where they lead, how they are written
// again after a rename or a move, and which entries link to which.
#include "core/notebook/udatamodel.h"
#include "core/notebook/ulinks.h"
#include "support/entrytreetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A link as "/Top > Title | shown"; links separated by "; ".
std::string Describe(const std::vector<TEntryLink> &links) {
  std::string out;
  for (const TEntryLink &link : links) {
    if (!out.empty())
      out += "; ";
    out += link.Anchored ? "/" : "";
    for (std::size_t i = 0; i < link.Path.size(); ++i)
      out += (i ? " > " : "") + link.Path[i];
    if (link.HasShown)
      out += " | " + link.Shown;
  }
  return out;
}

// The titles from the top down, joined by " > "; "-" for none.
std::string PathOf(const TEntryTreeNode *entry) {
  if (!entry)
    return "-";
  std::string path;
  for (; entry->Parent(); entry = entry->Parent())
    path = entry->Title + (path.empty() ? "" : " > " + path);
  return path;
}

// The entry found by following child indexes from root.
TEntryTreeNode *At(const TEntryTreeNode &root, const std::vector<int> &indexes) {
  const TEntryTreeNode *entry = &root;
  for (const int index : indexes)
    entry = entry->GetChild(index);
  return const_cast<TEntryTreeNode *>(entry);
}

TEST(EntryLinks, ReadFromBodies) {
  const struct {
    const char *Body, *Links;
  } cases[] = {
      {"see [[Alpha]] here", "Alpha"},
      {"[[Work/Plans|the plans]]", "Work > Plans | the plans"},
      {"[[/Top/Child]]", "/Top > Child"},
      {"[[ spaced title  |  shown  ]]", "spaced title | shown"},
      {"[[x]] and [[y|Y]]", "x; y | Y"},
      {"[[A\\/B]]", "A/B"},
      {"[[a\\|b|c]]", "a|b | c"},
      {"[[x\\]\\[\\\\]]", "x][\\"},
      {"[[trailing\\ ]]", "trailing "},
      {"[[Ünïcødé/Eintrag]]", "Ünïcødé > Eintrag"},
      // an image, code, and what is not a link
      {"![[image.png]] [[real]]", "real"},
      {"`[[code]]` ``a ` [[still code]]`` [[after]]", "after"},
      {"` [[unclosed span]]", "unclosed span"},
      {"```\n[[fenced]]\n~~~\n[[still fenced]]\n````\n[[after]]", "after"},
      {"\\[[escaped]]", ""},
      {"[[]] [[ ]] [[a//b]] [[a/]] [[/]]", ""},
      {"[[unclosed", ""},
      {"[[broken\nline]]", ""},
      {"[[a [b]] c]]", ""},
      {"[[one] two]]", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Describe(FindEntryLinks(c.Body)), c.Links) << c.Body;

  // Where a link lies: what is replaced when it is rewritten.
  const std::string body = "one [[Two|three]] four";
  const std::vector<TEntryLink> links = FindEntryLinks(body);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(body.substr(links[0].Begin, links[0].End - links[0].Begin), "[[Two|three]]");
  EXPECT_EQ(body.substr(links[0].ShownAt, links[0].ShownEnd - links[0].ShownAt), "three");
  TEntryLink at;
  EXPECT_TRUE(EntryLinkAt(body, 4, at));
  EXPECT_TRUE(EntryLinkAt(body, 16, at));
  EXPECT_EQ(at.Path, std::vector<std::string>{"Two"});
  EXPECT_FALSE(EntryLinkAt(body, 3, at));
  EXPECT_FALSE(EntryLinkAt(body, 17, at));
}

TEST(EntryLinks, ResolveAndWriteBack) {
  const auto root =
      TreeFromText("Work{Plans; Notes{Plans}}; Home{Plans}; Plans; A/B; x|y [z]; Solo");
  const TEntryTitleIndex index(*root);
  const struct {
    const char *Link, *Leads;
  } cases[] = {
      {"[[Plans]]", "Work > Plans"}, // the first in tree order
      {"[[Notes/Plans]]", "Work > Notes > Plans"},
      {"[[Work/Notes/Plans]]", "Work > Notes > Plans"},
      {"[[Home/Plans]]", "Home > Plans"},
      {"[[/Plans]]", "Plans"},
      {"[[/Work/Plans]]", "Work > Plans"},
      {"[[/Notes/Plans]]", "-"},
      {"[[A\\/B]]", "A/B"},
      {"[[A/B]]", "-"},
      {"[[x\\|y \\[z\\]]]", "x|y [z]"},
      {"[[plans]]", "-"}, // titles match exactly
      {"[[Solo|shown text]]", "Solo"},
      {"[[Missing]]", "-"},
  };
  for (const auto &c : cases) {
    const std::vector<TEntryLink> links = FindEntryLinks(c.Link);
    ASSERT_EQ(links.size(), 1u) << c.Link;
    EXPECT_EQ(PathOf(index.Resolve(links[0])), c.Leads) << c.Link;
  }

  // The shortest target that leads back to each entry, and that it does.
  const struct {
    std::vector<int> Entry;
    const char *Target;
  } targets[] = {
      {{0, 0}, "Plans"}, {{0, 1, 0}, "Notes/Plans"}, {{1, 0}, "Home/Plans"}, {{2}, "/Plans"},
      {{3}, "A\\/B"},    {{4}, "x\\|y \\[z\\]"},     {{5}, "Solo"},
  };
  for (const auto &t : targets) {
    const TEntryTreeNode *entry = At(*root, t.Entry);
    EXPECT_EQ(index.TargetFor(*entry), t.Target) << PathOf(entry);
    EXPECT_EQ(index.Resolve(FindEntryLinks("[[" + index.TargetFor(*entry) + "]]")[0]), entry);
  }
  EXPECT_EQ(index.TargetFor(*At(*root, {0, 1, 0}), 3), "Work/Notes/Plans");
  EXPECT_EQ(index.TargetFor(*At(*root, {1, 0}), 1, true), "/Home/Plans");
}

TEST(EntryLinks, RenameAndMoveRewriteLinks) {
  const struct {
    const char *Before;
    std::vector<int> Entry;
    const char *NewTitle;   // a rename, or
    std::vector<int> Under; // a move to the end of this entry's children
    const char *After;
  } cases[] = {
      {"A=see [[B]] and [[B|bee]]; B", {1}, "C", {}, "A=see [[C]] and [[C|bee]]; C"},
      {"A=[[B|  spaced \\| shown ]]; B", {1}, "C", {}, "A=[[C|  spaced \\| shown ]]; C"},
      {"A=[[P/B]] [[B]]; P{B}", {1}, "Q", {}, "A=[[Q/B]] [[B]]; Q{B}"},
      {"A=[[/P/B]]; P{B}", {1, 0}, "C", {}, "A=[[/P/C]]; P{C}"},
      {"B=me [[B]]; D=[[D]]", {0}, "C", {}, "C=me [[C]]; D=[[D]]"},
      {"A=`[[B]]` [[B]] [[D]]; B; D", {1}, "C", {}, "A=`[[B]]` [[C]] [[D]]; C; D"},
      {"A=[[B]]; B", {1}, "x/y|z", {}, "A=[[x\\/y\\|z]]; x/y|z"},
      // the new title would capture a link that led elsewhere: it names more titles
      {"A=[[C]]; B; X{C}", {1}, "C", {}, "A=[[X/C]]; C; X{C}"},
      // a link that still leads to its entry stays as written
      {"A=[[K]] [[B/K]]; B{K}; C", {1}, "C", {}, "A=[[K]] [[C/K]]; C{K}; C"},
      {"A=[[P/B]]; P{B}; Q", {1, 0}, nullptr, {2}, "A=[[Q/B]]; P; Q{B}"},
      {"A=[[P/B]]; P{B}; Q", {1}, nullptr, {2}, "A=[[P/B]]; Q{P{B}}"},
      {"A=[[/P/B]] [[/P]]; P{B}; Q", {1}, nullptr, {2}, "A=[[/Q/P/B]] [[/Q/P]]; Q{P{B}}"},
      {"A=[[Q/B]]; P{B}; Q{B}", {1, 0}, nullptr, {2}, "A=[[Q/B]]; P; Q{B; B}"},
  };
  for (const auto &c : cases) {
    const auto root = TreeFromText(c.Before);
    TEntryTreeNode *entry = At(*root, c.Entry);
    const std::string title = c.NewTitle ? c.NewTitle : "";
    const TLinkRewrite rewrite(*root, *entry, c.NewTitle ? &title : nullptr);
    if (c.NewTitle)
      entry->Title = title;
    else
      At(*root, c.Under)->AddChild(entry->Parent()->RemoveChild(entry));
    for (auto &[body, text] : rewrite.NewBodies(*root))
      body->Content = text;
    EXPECT_EQ(TreeToText(*root), c.After) << c.Before;
  }
}

TEST(EntryLinks, BacklinksFollowChanges) {
  TDataModel model;
  model.Clear();
  auto tree = TreeFromText("A=[[C]]; B=[[C|c]] [[D/E]]; C=[[C]] [[A]]; D{E=[[A]]}");
  while (tree->ChildCount() > 0)
    model.Root()->AddChild(tree->RemoveChild(tree->GetChild(0)));
  TEntryTreeNode *root = model.Root();
  TEntryTreeNode *a = root->GetChild(0), *b = root->GetChild(1), *c = root->GetChild(2),
                 *d = root->GetChild(3), *e = d->GetChild(0);
  TLinkIndex index([&]() -> const TEntryTreeNode & { return *model.Root(); });
  using TList = std::vector<TEntryTreeNode *>;
  EXPECT_EQ(index.Backlinks(*c), (TList{a, b})); // not C's link to itself
  EXPECT_EQ(index.Backlinks(*a), (TList{c, e}));
  EXPECT_EQ(index.Backlinks(*e), (TList{b}));
  EXPECT_EQ(index.Backlinks(*d), TList{});
  EXPECT_EQ(index.BacklinksInto(*d), (TList{b})); // E's own link does not count
  EXPECT_EQ(index.BacklinksInto(*c), (TList{a, b}));

  // A body read once is kept until it is said to have changed.
  model.SetNodeContent(d, "[[C]]");
  EXPECT_EQ(index.Backlinks(*c), (TList{a, b}));
  index.BodyChanged(d);
  EXPECT_EQ(index.Backlinks(*c), (TList{a, b, d}));
  // Titles too.
  model.RenameNode(a, "C");
  index.TreeChanged();
  EXPECT_EQ(index.Backlinks(*c), TList{});
  EXPECT_EQ(index.Backlinks(*a), (TList{b, c, d}));
}

// The first reading can go in slices of about the size asked for, and the answers after it are
// those of reading everything at once; a change of the tree starts it over.
TEST(EntryLinks, ReadAheadGoesInSlicesAndStartsOverAfterATreeChange) {
  TDataModel model;
  model.Clear();
  TEntryTreeNode *target = model.AddNode(nullptr, "T");
  std::vector<TEntryTreeNode *> linking;
  for (int i = 0; i < 6; ++i) {
    TEntryTreeNode *entry = model.AddNode(nullptr, "E" + std::to_string(i));
    model.SetNodeContent(entry, std::string(200, 'x') + (i % 2 ? " [[T]]" : ""));
    if (i % 2)
      linking.push_back(entry);
  }
  TLinkIndex index([&]() -> const TEntryTreeNode & { return *model.Root(); });
  int calls = 1;
  while (!index.ReadAhead(250))
    ++calls;
  EXPECT_GE(calls, 3) << "six bodies of 200 bytes and more, about 250 bytes a call";
  EXPECT_EQ(index.Backlinks(*target), linking);

  TEntryTreeNode *late = model.AddNode(nullptr, "Late");
  model.SetNodeContent(late, "[[T]]");
  index.TreeChanged();
  EXPECT_TRUE(index.ReadAhead(1u << 20));
  linking.push_back(late);
  EXPECT_EQ(index.Backlinks(*target), linking);
}

TEST(EntryLinks, ChangeKeepingLinksOnlyWhenTheChangeHappens) {
  TDataModel model;
  model.Clear();
  TEntryTreeNode *a = model.AddNode(nullptr, "A");
  TEntryTreeNode *b = model.AddNode(nullptr, "B");
  model.SetNodeContent(a, "[[B]]");
  const std::string title = "C";
  EXPECT_FALSE(ChangeKeepingLinks(model, *b, &title, [] { return false; }));
  EXPECT_EQ(a->Content, "[[B]]");
  EXPECT_TRUE(ChangeKeepingLinks(model, *b, &title, [&] {
    model.RenameNode(b, title);
    return true;
  }));
  EXPECT_EQ(a->Content, "[[C]]");
}

} // namespace
