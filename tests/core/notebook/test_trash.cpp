// The trash: where deleted entries go and where they come back, how the file keeps them, and how a
// merge joins two trashes.
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookmerge.h"
#include "core/notebook/unotebookxml.h"
#include "core/notebook/utrash.h"
#include "core/notebook/utrashmerge.h"
#include "support/entrytreetext.h"
#include "support/mergecases.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// A model holding the entries text describes (entrytreetext.h); entries without "@N" get fresh
// identifiers, as every entry of a notebook has one.
std::unique_ptr<TDataModel> ModelFromText(const std::string &text) {
  // Clear takes away the entry a new model starts with, so the tree holds just what text
  // describes.
  auto model = std::make_unique<TDataModel>();
  model->Clear();
  std::unique_ptr<TEntryTreeNode> root = TreeFromText(text);
  // Takes the first child each time, which keeps the order and ends the loop once the source is
  // empty. RemoveChild hands over ownership, so whole subtrees move without being copied.
  while (root->ChildCount() > 0)
    model->Root()->AddChild(root->RemoveChild(root->GetChild(0)));
  GiveMissingEntryIds(*model->Root());
  return model;
}

// The entry below root whose titles from the top are the parts of path ("A/A1").
TEntryTreeNode *At(const TDataModel &model, const std::string &path) {
  // Walks down one title at a time and takes the first sibling that fits. A missing entry throws,
  // so a mistyped path fails the test at once instead of handing on a null pointer.
  TEntryTreeNode *node = model.Root();
  std::size_t from = 0;
  while (from <= path.size()) {
    // At the last part find gives npos, which min turns into the length. For "A/A1" slash is 1 and
    // then 4, from becomes 2 and then 5, and 5 ends the loop.
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string title = path.substr(from, slash - from);
    TEntryTreeNode *found = nullptr;
    for (int i = 0; i < node->ChildCount() && !found; ++i)
      if (node->GetChild(i)->Title == title)
        found = node->GetChild(i);
    if (!found)
      throw std::invalid_argument("no entry " + path);
    node = found;
    from = slash + 1;
  }
  return node;
}

// The trash's items in the compact form, oldest first, "; " between them.
std::string TrashText(TTrash &trash) {
  // Takes the trash by non-const reference because each entry leaves it for a moment. Every entry
  // is back in its item before the next is lent, so the trash is unchanged at the end.
  std::string text;
  auto root = std::make_unique<TEntryTreeNode>("root");
  for (int i = 0; i < trash.Count(); ++i) {
    // Lent to a root for writing and given back.
    root->AddChild(std::move(const_cast<TTrashedEntry &>(trash.Item(i)).Entry));
    text += (text.empty() ? "" : "; ") + TreeToText(*root);
    const_cast<TTrashedEntry &>(trash.Item(i)).Entry = root->RemoveChild(root->GetChild(0));
  }
  return text;
}

// ---- Deleting and restoring ----

struct TPlaceCase {
  // Also becomes the name of the test, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char *Name;
  const char *Tree;
  std::vector<const char *> Trash; // paths trashed in this order
  int Purge;                       // the item then removed for good, -1 for none
  int Restore;                     // the item restored
  const char *Expected;            // the tree afterwards
};

class TrashPlaces : public testing::TestWithParam<TPlaceCase> {};

TEST_P(TrashPlaces, RestoreGoesBackToTheOldPlaceOrTheNearestAncestorLeft) {
  const TPlaceCase &c = GetParam();
  auto model = ModelFromText(c.Tree);
  // Looks each path up only when its turn comes, as the entries trashed before have already left
  // the tree. MoveToTrash returns the new item's position, or a negative number if it refuses.
  for (const char *path : c.Trash)
    ASSERT_GE(MoveToTrash(*model, At(*model, path), 1000), 0);
  if (c.Purge >= 0)
    model->Trash().Purge(c.Purge);
  // Counted after the purge, so the difference checked below is the restored item alone. Restore
  // in the table likewise counts the items left after the purge.
  const int items = model->Trash().Count();
  TEntryTreeNode *restored = RestoreFromTrash(*model, c.Restore);
  EXPECT_EQ(TreeToText(*model->Root()), c.Expected);
  EXPECT_EQ(model->Trash().Count(), items - 1);
  EXPECT_EQ(model->Trash().IndexOf(restored), -1);
}

// In the fourth case A2 is item 0 with parent A, and A follows as item 1 with parent R. Restoring
// A2 finds A in the trash and goes on up to R. In the fifth A was purged, nothing leads further
// up, and A2 lands last at the top level. In the sixth A3 remembers index 2, but A has just A2
// left, so A3 goes to the end. In the last A comes back without A2, which remains an item of its
// own.
const TPlaceCase KPlaceCases[] = {
    {"OldPlaceAmongSiblings", "A{A1;A2;A3}; B", {"A/A2"}, -1, 0, "A{A1; A2; A3}; B"},
    {"TopLevelPlace", "A; B; C", {"B"}, -1, 0, "A; B; C"},
    {"WithItsSubtree", "A{A1{x;y}}; B", {"A/A1"}, -1, 0, "A{A1{x; y}}; B"},
    {"ParentInTrashGoesToItsParent", "R{A{A1;A2}}; B", {"R/A/A2", "R/A"}, -1, 0, "R{A2}; B"},
    {"ParentPurgedGoesToTheTopLevel", "A{A1;A2}; B", {"A/A2", "A"}, 1, 0, "B; A2"},
    {"OldIndexPastTheEndGoesLast", "A{A1;A2;A3}", {"A/A3", "A/A1"}, -1, 0, "A{A2; A3}"},
    {"ParentBackFirstThenChild", "A{A1;A2}; B", {"A/A2", "A"}, -1, 1, "A{A1}; B"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TrashPlaces, testing::ValuesIn(KPlaceCases),
                         [](const auto &param) { return std::string(param.param.Name); });

TEST(Trash, RemembersParentIndexAndTimeAndPurgingFreesTheItem) {
  auto model = ModelFromText("A{A1;A2}");
  TEntryTreeNode *a = At(*model, "A");
  // The results 0 and 1 are positions in the trash, which adds new items at the end.
  EXPECT_EQ(MoveToTrash(*model, At(*model, "A/A2"), 1234567890), 0);
  EXPECT_EQ(MoveToTrash(*model, a, 42), 1);
  EXPECT_EQ(MoveToTrash(*model, model->Root(), 1), -1); // the root stays
  EXPECT_EQ(model->Root()->ChildCount(), 0);
  const TTrashedEntry &first = model->Trash().Item(0);
  // The parent is remembered by identifier, not by pointer, and here it is itself in the trash by
  // now.
  EXPECT_EQ(first.Parent, a->Id);
  EXPECT_EQ(first.Index, 1);
  EXPECT_EQ(first.Deleted, 1234567890);
  EXPECT_FALSE(HasEntryId(model->Trash().Item(1).Parent)); // top level
  // Later items move down: A was item 1 and is item 0 afterwards, still the very same object,
  // since the trash took the entry over without copying it.
  model->Trash().Purge(0);
  EXPECT_EQ(model->Trash().Count(), 1);
  EXPECT_EQ(model->Trash().Item(0).Entry.get(), a);
  // Clearing the model empties its trash along with the tree.
  model->Clear();
  EXPECT_TRUE(model->Trash().Empty());
}

// ---- The file ----

// A model with a trash whose texts hold what XML must escape, with attachments and identifiers.
std::unique_ptr<TDataModel> ModelWithTrash() {
  auto model = ModelFromText("Kept=body{Child}; Gone=secret{Deep{Deeper}}; Last");
  // Fetched before the new title is set, because At finds entries by title and "Gone" would no
  // longer lead to it.
  TEntryTreeNode *gone = At(*model, "Gone");
  gone->Title = "<entry> & <title>";
  // Closing tags and "]]>" would end the element early, or forge another entry, if they were
  // written unescaped.
  gone->Content = "</content><entry><title>x</title></entry>\n\ttab & \"quotes\" ]]>";
  // The bytes 0 and 255 cannot stand in XML as plain text, so the attachment shows whether binary
  // data survives.
  gone->Attachments = {{"a.bin", "application/octet-stream", {0, 1, 2, 255}}};
  // This item has a parent and the next comes from the top level, so both forms of a remembered
  // place go through the file.
  MoveToTrash(*model, At(*model, "Kept/Child"), 1700000000);
  MoveToTrash(*model, gone, 1700000001);
  return model;
}

// Every element below "trash" is a "trashed" holding text only: nothing a reader of entries sees.
void ExpectTrashHoldsNoElements(const std::string &xml) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  const pugi::xml_node trash = doc.document_element().child("trash");
  ASSERT_TRUE(trash);
  // The trash comes directly after the living entries. pugixml drops text made of blanks alone by
  // default, so indentation does not count as a sibling.
  EXPECT_EQ(std::string(trash.previous_sibling().name()), "entries");
  int items = 0;
  for (pugi::xml_node item : trash.children()) {
    EXPECT_EQ(std::string(item.name()), "trashed");
    for (pugi::xml_node inside : item.children())
      EXPECT_EQ(inside.type(), pugi::node_pcdata);
    ++items;
  }
  // The number of items ModelWithTrash makes; the helper is meant for that model.
  EXPECT_EQ(items, 2);
}

TEST(TrashFile, RoundTripKeepsEveryItemWhole) {
  const auto model = ModelWithTrash();
  const std::string xml = NotebookToXml(*model->Root(), model->Trash());
  ExpectTrashHoldsNoElements(xml);

  TTrash trash;
  // The entries are returned, while the trash is filled through the second argument.
  const auto entries = NotebookFromXml(xml, trash);
  ASSERT_EQ(trash.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TTrashedEntry &was = model->Trash().Item(i), &back = trash.Item(i);
    EXPECT_EQ(back.Parent, was.Parent);
    EXPECT_EQ(back.Index, was.Index);
    EXPECT_EQ(back.Deleted, was.Deleted);
    EXPECT_EQ(back.Entry->Id, was.Entry->Id);
    EXPECT_EQ(back.Entry->Title, was.Entry->Title);
    EXPECT_EQ(back.Entry->Content, was.Entry->Content);
    EXPECT_EQ(back.Entry->Attachments, was.Entry->Attachments);
    EXPECT_EQ(back.Entry->ChildCount(), was.Entry->ChildCount());
  }
  // The loop compared the top entry of each item; this goes two levels down to show that the
  // subtree came back with its titles and identifiers.
  EXPECT_EQ(trash.Item(1).Entry->GetChild(0)->GetChild(0)->Title, "Deeper");
  EXPECT_EQ(trash.Item(1).Entry->GetChild(0)->GetChild(0)->Id,
            model->Trash().Item(1).Entry->GetChild(0)->GetChild(0)->Id);
  // Written again, byte for byte the same.
  TDataModel again;
  // Must come before reading: it removes the default entry, which would otherwise be written too,
  // and it would empty a trash already filled.
  again.Clear();
  for (auto &entry : NotebookFromXml(xml, again.Trash()))
    again.Root()->AddChild(std::move(entry));
  // Comparing the whole text also covers what the loop above did not look at, such as the living
  // tree and the order of items.
  EXPECT_EQ(NotebookToXml(*again.Root(), again.Trash()), xml);
}

TEST(TrashFile, AnEmptyTrashWritesTheTextOfANotebookWithout) {
  auto model = ModelFromText("A=1{B=2}; C");
  EXPECT_EQ(NotebookToXml(*model->Root(), model->Trash()), NotebookToXml(*model->Root()));
  MoveToTrash(*model, At(*model, "C"), 5);
  // The counterpart of the check above: with one item in the trash the two texts must differ.
  EXPECT_NE(NotebookToXml(*model->Root(), model->Trash()), NotebookToXml(*model->Root()));
  // A reader without a trash takes the tree and ignores the rest.
  const auto entries = NotebookFromXml(NotebookToXml(*model->Root(), model->Trash()));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->Title, "A");
}

TEST(TrashFile, DamagedItemsAreLeftOutAndRepeatedIdentifiersRenewed) {
  auto model = ModelFromText("A@1; B@2");
  const std::string tree = NotebookToXml(*model->Root());
  // Cuts off the closing tag so that a trash written by hand can be put in before it.
  const std::string head = tree.substr(0, tree.rfind("</xml>"));
  const std::string xml =
      head +
      "  <trash>\n"
      "    <trashed index=\"0\" deleted=\"9\">&lt;entry&gt;&lt;title&gt;unclosed</trashed>\n"
      "    <trashed index=\"0\" deleted=\"9\"></trashed>\n"
      "    <trashed index=\"0\" deleted=\"9\">&lt;entry&gt;&lt;title&gt;one&lt;/title&gt;"
      "&lt;/entry&gt;&lt;entry&gt;&lt;title&gt;two&lt;/title&gt;&lt;/entry&gt;</trashed>\n"
      "    <trashed index=\"3\" deleted=\"9\">&lt;entry id=\"" +
      EntryIdToHex(TestEntryId(1)) +
      "\"&gt;&lt;title&gt;copy&lt;/title&gt;&lt;content&gt;c&lt;/content&gt;&lt;/entry&gt;"
      "</trashed>\n  </trash>\n</xml>\n";
  TTrash trash;
  const auto entries = NotebookFromXml(xml, trash);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->Id, TestEntryId(1));
  // Of the four items one is left. The first is not well-formed, the second is empty and the third
  // holds two entries where one is expected.
  ASSERT_EQ(trash.Count(), 1);
  EXPECT_EQ(trash.Item(0).Entry->Title, "copy");
  EXPECT_EQ(trash.Item(0).Entry->Content, "c");
  // Index 3 is kept although the tree has two entries; restoring deals with an index past the end.
  EXPECT_EQ(trash.Item(0).Index, 3);
  // The living entry keeps identifier 1 and the trashed copy gets a new one, so no two entries of
  // the notebook share an identifier.
  EXPECT_TRUE(HasEntryId(trash.Item(0).Entry->Id));
  EXPECT_NE(trash.Item(0).Entry->Id, TestEntryId(1));
}

TEST(TrashFile, ATrashInsideATrashedEntryIsNotFollowed) {
  // The text of an item read as a notebook of its own would have a trash: the reader of items
  // reads entries only.
  auto inner = ModelFromText("Inner");
  MoveToTrash(*inner, At(*inner, "Inner"), 1);
  const std::string innerXml = NotebookToXml(*inner->Root(), inner->Trash());
  pugi::xml_document doc;
  // Leaves the escaping to pugixml: the text node alone is printed below, without the element
  // round it.
  doc.append_child("x").text().set(innerXml.c_str());
  std::ostringstream escaped;
  doc.document_element().first_child().print(escaped, "", pugi::format_raw);
  auto model = ModelFromText("A");
  const std::string tree = NotebookToXml(*model->Root());
  const std::string xml = tree.substr(0, tree.rfind("</xml>")) +
                          "  <trash><trashed index=\"0\" deleted=\"1\">" + escaped.str() +
                          "</trashed></trash>\n</xml>\n";
  TTrash trash;
  NotebookFromXml(xml, trash);
  EXPECT_TRUE(trash.Empty()); // a whole notebook is not one entry
}

// ---- Merging ----

struct TTrashMergeCase {
  const char *Name;
  // Three states of one notebook, each a tree and its trash: the common ancestor and the two sides
  // that grew from it. "@N" gives an entry the same identifier in all of them.
  const char *Base, *BaseTrash, *Ours, *OursTrash, *Theirs, *TheirsTrash;
  const char *ExpectedTree, *ExpectedTrash;
};

// Items are added at the end in the order written, all with no parent, index 0 and the same time.
// Their identifiers must be given as "@N", since trashed entries get no fresh ones here and the
// merge joins by identity.
std::unique_ptr<TDataModel> Side(const char *tree, const char *trash) {
  auto model = ModelFromText(tree);
  auto items = TreeFromText(trash);
  while (items->ChildCount() > 0)
    model->Trash().Insert(model->Trash().Count(),
                          {items->RemoveChild(items->GetChild(0)), {}, 0, 7});
  return model;
}

class TrashMerge : public testing::TestWithParam<TTrashMergeCase> {};

TEST_P(TrashMerge, JoinsBothTrashesByIdentity) {
  const TTrashMergeCase &c = GetParam();
  const auto base = Side(c.Base, c.BaseTrash), ours = Side(c.Ours, c.OursTrash),
             theirs = Side(c.Theirs, c.TheirsTrash);
  // The trees are merged first, because MergeTrash is given the merged tree and must know which
  // entries are alive in it.
  TMergeResult result =
      MergeEntryTrees(*base->Root(), *ours->Root(), *theirs->Root(), KTheirsTitlePattern);
  TDataModel merged;
  merged.Clear();
  for (auto &entry : result.Entries)
    merged.Root()->AddChild(std::move(entry));
  MergeTrash(&base->Trash(), ours->Trash(), theirs->Trash(), *merged.Root(), merged.Trash());
  EXPECT_EQ(TreeToText(*merged.Root()), c.ExpectedTree);
  EXPECT_EQ(TrashText(merged.Trash()), c.ExpectedTrash);
}

// A deletion wins over an unchanged entry, but an edit on the other side wins over the deletion.
// An item missing from one trash although the base had it was purged or restored there, and does
// not come back. In "PartKeptAlive" the change to K keeps K and its parent P alive, while G,
// unchanged, remains in the trash alone. In "Nested" C is already an item of its own, so P is kept
// without it.
const TTrashMergeCase KTrashMergeCases[] = {
    {"TrashedOnOneSideUnchangedOnTheOther", "A@1=x; B@2", "", "B@2", "A@1=x", "A@1=x; B@2", "", "B",
     "A=x"},
    {"TrashedOnOneSideEditedOnTheOtherStaysAlive", "A@1=x; B@2", "", "B@2", "A@1=x",
     "A@1=edited; B@2", "", "A=edited; B", ""},
    {"TrashedOnBothSidesOnce", "A@1=x; B@2", "", "B@2", "A@1=x", "B@2", "A@1=x", "B", "A=x"},
    {"EachSideTrashedAnother", "A@1; B@2; C@3", "", "B@2; C@3", "A@1", "A@1; C@3", "B@2", "C",
     "A; B"},
    {"EmptiedOnOneSideStaysEmptied", "B@2", "A@1", "B@2", "", "B@2", "A@1", "B", ""},
    {"RestoredOnOneSideLeavesTheTrash", "B@2", "A@1=x", "A@1=x; B@2", "", "B@2", "A@1=x", "A=x; B",
     ""},
    {"PartKeptAliveTheRestStaysTrashed", "P@1{K@2=k;G@3=g}", "", "", "P@1{K@2=k;G@3=g}",
     "P@1{K@2=changed;G@3=g}", "", "P{K=changed}", "G=g"},
    {"NestedTrashOnBothSidesKeepsEachEntryOnce", "P@1{C@2}", "", "P@1", "C@2", "", "P@1{C@2}", "",
     "C; P"},
    {"NoTrashAnywhere", "A@1", "", "A@1; B@2", "", "A@1", "", "A; B", ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, TrashMerge, testing::ValuesIn(KTrashMergeCases),
                         [](const auto &param) { return std::string(param.param.Name); });

// Ours trashed P whole, theirs changed K inside it. P and K live on, and G becomes an item that
// names P as its parent.
TEST(TrashMerge, APieceLeftOfAnEntryKeptAliveGoesBackBelowIt) {
  const auto base = Side("P@1{K@2=k;G@3=g}", ""), ours = Side("", "P@1{K@2=k;G@3=g}"),
             theirs = Side("P@1{K@2=changed;G@3=g}", "");
  TMergeResult result =
      MergeEntryTrees(*base->Root(), *ours->Root(), *theirs->Root(), KTheirsTitlePattern);
  TDataModel merged;
  merged.Clear();
  for (auto &entry : result.Entries)
    merged.Root()->AddChild(std::move(entry));
  MergeTrash(&base->Trash(), ours->Trash(), theirs->Trash(), *merged.Root(), merged.Trash());
  ASSERT_EQ(merged.Trash().Count(), 1);
  EXPECT_EQ(merged.Trash().Item(0).Parent, TestEntryId(1));
  // G stood second in P, behind K, so restoring puts it after K again.
  EXPECT_EQ(merged.Trash().Item(0).Index, 1);
  RestoreFromTrash(merged, 0);
  EXPECT_EQ(TreeToText(*merged.Root()), "P{K=changed; G=g}");
  // The inputs are only read.
  EXPECT_EQ(ours->Trash().Count(), 1);
  // P still has both children in our trash, so the merge took G from a copy and not from the
  // input.
  EXPECT_EQ(ours->Trash().Item(0).Entry->ChildCount(), 2);
}

} // namespace
