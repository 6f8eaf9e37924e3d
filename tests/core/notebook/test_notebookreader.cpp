// The reader's one-pass search for each entry's title and content, checked against the plain way:
// every entry searching its own subtree, as pugixml decodes it.
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookxml.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using TEntries = std::vector<std::unique_ptr<TEntryTreeNode>>;

// ---- The reference: straightforward and quadratic in depth ----

pugi::xml_node ReferenceFirstDescendant(pugi::xml_node top, const char *name) {
  pugi::xml_node node = top.first_child();
  while (node) {
    if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0)
      return node;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (!node.next_sibling()) {
      node = node.parent();
      if (node == top)
        return {};
    }
    node = node.next_sibling();
  }
  return {};
}

// How often the text was found below a child element, not in the entry's own.
std::size_t FoundDeeper = 0;

std::string ReferenceText(pugi::xml_node entry, const char *name) {
  const pugi::xml_node found = ReferenceFirstDescendant(entry, name);
  FoundDeeper += found && found.parent() != entry;
  return found ? found.first_child().value() : "";
}

// One line per entry in tree order: depth, title and content.
using TFlat = std::vector<std::string>;

std::string Line(std::size_t depth, const std::string &title, const std::string &content) {
  return std::to_string(depth) + "|" + title + "|" + content;
}

TFlat ReferenceRead(std::string xml) {
  pugi::xml_document doc;
  const unsigned options =
      pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;
  if (!doc.load_buffer_inplace(xml.data(), xml.size(), options))
    throw std::runtime_error("not XML");
  TFlat flat;
  const pugi::xml_node root = ReferenceFirstDescendant(doc.document_element(), "entry");
  if (!root)
    return flat;
  std::vector<pugi::xml_node> stack{root.first_child()};
  while (!stack.empty()) {
    const pugi::xml_node node = stack.back();
    if (!node) {
      stack.pop_back();
      continue;
    }
    stack.back() = node.next_sibling();
    if (node.type() != pugi::node_element || std::strcmp(node.name(), "entry") != 0)
      continue;
    flat.push_back(
        Line(stack.size() - 1, ReferenceText(node, "title"), ReferenceText(node, "content")));
    stack.push_back(node.first_child());
  }
  return flat;
}

TFlat Flatten(const TEntries &entries) {
  TFlat flat;
  struct TFrame {
    const TEntryTreeNode *Node;
    std::size_t Depth;
  };
  std::vector<TFrame> stack;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    stack.push_back({it->get(), 0});
  while (!stack.empty()) {
    const TFrame top = stack.back();
    stack.pop_back();
    flat.push_back(Line(top.Depth, top.Node->Title, top.Node->Content));
    for (int i = top.Node->ChildCount() - 1; i >= 0; --i)
      stack.push_back({top.Node->GetChild(i), top.Depth + 1});
  }
  return flat;
}

// ---- Random documents ----

class TXmlMaker {
public:
  explicit TXmlMaker(unsigned seed) : FRandom(seed) {}

  std::string Document() {
    std::string out = Chance(50) ? "<?xml version=\"1.0\"?>\n" : "";
    out += "<xml>";
    if (Chance(30))
      out += "<fileinfo><title>not an entry's</title></fileinfo>";
    out += "<entries>";
    // The root entry, whose own text is never read, with the entries below it.
    out += "<entry>";
    if (Chance(50))
      out += "<title>Root</title>";
    const int children = Below(5);
    for (int i = 0; i < children; ++i)
      Element(out, 1, Chance(80) ? "entry" : "");
    out += "</entry></entries></xml>";
    return out;
  }

private:
  bool Chance(int percent) { return Below(100) < percent; }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }

  // Text as pugixml and our reader must both decode it: references, line ends, blanks only.
  std::string Text() {
    static const char *const pieces[] = {
        "a",     "Grüße",  " ",      "\n",     "\r\n",     "\t",        "&lt;",  "&gt;",
        "&amp;", "&quot;", "&apos;", "&#65;",  "&#x263A;", "&#x1F600;", "&#x9;", "&#13;",
        "&x;",   "& ",     "&#;",    "&#X41;", "&#x4G;",   "]]",        "'\"",   "😀"};
    std::string text;
    const int count = 1 + Below(4);
    for (int i = 0; i < count; ++i)
      text += pieces[Below(static_cast<int>(std::size(pieces)))];
    return text;
  }

  void Content(std::string &out, int depth) {
    const int count = Below(depth > 6 ? 2 : 5);
    for (int i = 0; i < count; ++i) {
      const int kind = Below(10);
      if (kind < 3)
        out += Text();
      else if (kind == 3)
        out += "<!-- " + std::string(Chance(50) ? "<title>no</title>" : "c") + " -->";
      else if (kind == 4)
        out += "<![CDATA[" + std::string(Chance(50) ? "<b>&#0;&amp;" : "") + "]]>";
      else
        Element(out, depth + 1, Chance(40) ? "entry" : "");
    }
  }

  // An element named name, or a random name when that is empty.
  void Element(std::string &out, int depth, std::string name) {
    static const char *const names[] = {"entry", "title", "title", "content", "content", "x", "b"};
    if (name.empty())
      name = names[Below(static_cast<int>(std::size(names)))];
    if (Chance(10)) {
      out += "<" + name + "/>";
      return;
    }
    std::string attributes;
    if (name == "content" && Chance(50))
      attributes = " type=\"text\"";
    else if (name == "entry" && Chance(50))
      attributes = Chance(80) ? " id=\"0123456789abcdef0123456789ABCDEF\"" : " id=\"x&amp;y\"";
    out += "<" + name + attributes + ">";
    if (depth < 9)
      Content(out, depth);
    else if (Chance(70))
      out += Text();
    out += "</" + name + ">";
  }

  std::mt19937 FRandom;
};

TEST(NotebookReader, AgreesWithTheSubtreeSearchOnRandomDocuments) {
  std::size_t entries = 0;
  FoundDeeper = 0;
  for (unsigned seed = 1; seed <= 5000; ++seed) {
    const std::string xml = TXmlMaker(seed).Document();
    const TFlat expected = ReferenceRead(xml);
    ASSERT_EQ(Flatten(NotebookFromXml(xml)), expected) << "seed " << seed << "\n" << xml;
    entries += expected.size();
  }
  // The documents must exercise the reader: many entries, many with text found deeper down.
  EXPECT_GT(entries, 10000u);
  EXPECT_GT(FoundDeeper, 2000u) << entries;
}

// Identifiers are attributes, which the reading rules never look at: a reader that follows them
// reads the same tree from a notebook written with identifiers as from one written without.
TEST(NotebookReader, IdentifiersLeaveTheTreeOfTheReadingRulesAlone) {
  TDataModel model;
  model.Clear();
  TEntryTreeNode *work = model.AddNode(nullptr, "Work");
  work->Content = "line one\nline <two> & \"three\"";
  model.AddNode(work, "Plans")->Content = "a";
  model.AddNode(nullptr, "Home");
  const std::string withIds = NotebookToXml(*model.Root());
  ASSERT_NE(withIds.find("<entry id=\"" + EntryIdToHex(work->Id) + "\">"), std::string::npos);
  std::string without = withIds;
  for (std::size_t at; (at = without.find("<entry id=\"")) != std::string::npos;)
    without.replace(at, 45, "<entry>");
  ASSERT_EQ(without.find(" id="), std::string::npos);
  EXPECT_EQ(ReferenceRead(withIds), ReferenceRead(without));
  EXPECT_EQ(Flatten(NotebookFromXml(withIds)), ReferenceRead(without));
}

TEST(NotebookReader, KeepsIdentifiersAndGivesNewOnesWhereNoneIsUsable) {
  const std::string a = "0123456789abcdef0123456789abcdef", b = "fedcba9876543210fedcba9876543210";
  const TEntries entries =
      NotebookFromXml("<xml><entry><entry id=\"" + a + "\"><title>a</title><entry id=\"" + b +
                      "\"><title>b</title></entry></entry><entry><title>none</title></entry>"
                      "<entry id=\"" +
                      a +
                      "\"><title>copy</title></entry><entry id=\"12\"><title>short</title></entry>"
                      "<entry id=\"" +
                      std::string(32, 'g') + "\"><title>not hex</title></entry></entry></xml>");
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(EntryIdToHex(entries[0]->Id), a);
  EXPECT_EQ(EntryIdToHex(entries[0]->GetChild(0)->Id), b);
  std::set<std::string> ids{a, b};
  for (std::size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i]->Title);
    EXPECT_TRUE(HasEntryId(entries[i]->Id));
    EXPECT_TRUE(ids.insert(EntryIdToHex(entries[i]->Id)).second); // new and unlike any other
  }
}

TEST(NotebookReader, HandlesTitlesAndContentsFoundInsideOtherElements) {
  const struct {
    const char *Name;
    std::string Body; // inside the root entry
  } cases[] = {
      {"the title of a child entry", "<entry><entry><title>t</title></entry></entry>"},
      {"a title inside a title", "<entry><title><title>in</title>out</title></entry>"},
      {"a content before the entry's own title",
       "<entry><x><content>c</content></x><title>t</title></entry>"},
      {"an entry inside another element is no entry",
       "<entry><x><entry><title>hidden</title></entry></x></entry>"},
      {"siblings each find their own", "<entry><content>1</content></entry><entry><x/></entry>"
                                       "<entry><entry><content>3</content></entry></entry>"},
      {"an entry inside a title", "<entry><title><entry><title>t</title></entry></title></entry>"},
      {"text around the elements", "a<entry>b<x>c<title>t</title>d</x>e</entry>f"},
  };
  for (const auto &c : cases) {
    const std::string xml = "<xml><entry>" + c.Body + "</entry></xml>";
    EXPECT_EQ(Flatten(NotebookFromXml(xml)), ReferenceRead(xml)) << c.Name;
  }
}

// A chain of entries where only some levels have a title or a content of their own.
std::string DeepChain(int depth, int titleEvery, int contentEvery) {
  std::string xml = "<xml><entries><entry>";
  for (int i = 1; i <= depth; ++i) {
    xml += "<entry>";
    if (i % titleEvery == 0)
      xml += "<title>t" + std::to_string(i) + "</title>";
    if (i % contentEvery == 0)
      xml += "<content>c" + std::to_string(i) + "</content>";
  }
  xml += "<entry><title>last</title><content>end</content></entry>";
  for (int i = 0; i <= depth; ++i)
    xml += "</entry>";
  return xml + "</entries></xml>";
}

TEST(NotebookReader, AgreesWithTheSubtreeSearchOnADeepChain) {
  const std::string xml = DeepChain(3000, 700, 1100);
  EXPECT_EQ(Flatten(NotebookFromXml(xml)), ReferenceRead(xml));
}

TEST(NotebookReader, ReadsAVeryDeepChainWithoutTitles) {
  // Each level takes the text of the next level down that has one; the subtree search would
  // take hours here.
  const int depth = 150000;
  const TEntries back = NotebookFromXml(DeepChain(depth, depth + 1, 50000));
  ASSERT_EQ(back.size(), 1u);
  int level = 1;
  for (const TEntryTreeNode *e = back[0].get();; e = e->GetChild(0), ++level) {
    const int nextContent = (level + 49999) / 50000 * 50000;
    ASSERT_EQ(e->Title, "last") << level;
    ASSERT_EQ(e->Content, nextContent <= depth ? "c" + std::to_string(nextContent) : "end")
        << level;
    if (e->ChildCount() == 0)
      break;
    ASSERT_EQ(e->ChildCount(), 1) << level;
  }
  EXPECT_EQ(level, depth + 1);
}

// Every byte value, and lengths around the Base64 groups and the 64-character lines.
std::vector<uint8_t> Bytes(std::size_t length, unsigned seed) {
  std::vector<uint8_t> data(length);
  for (std::size_t i = 0; i < length; ++i)
    data[i] = static_cast<uint8_t>(i * 7 + seed);
  return data;
}

TEST(NotebookReader, AttachmentsChangeNothingTheReadingRulesSeeAndReadBackWhole) {
  TDataModel model;
  TEntryTreeNode *first = model.Root()->GetChild(0);
  first->Attachments = {{"photo.png", "image/png", Bytes(256, 0)},
                        {"<entry> \"title\" & 'content'.bin", "application/octet-stream", {}},
                        {"Grüße.txt", "text/plain", Bytes(1, 5)}};
  TEntryTreeNode *child = model.AddNode(first, "child");
  child->Content = "body";
  for (const std::size_t length : {2u, 3u, 47u, 48u, 49u, 100000u})
    child->Attachments.push_back({"f" + std::to_string(length), "x/y", Bytes(length, 3)});
  TEntryTreeNode *plain = model.AddNode(nullptr, "no attachments");
  plain->Content = "text";
  model.AddNode(plain, "below")->Attachments = {{"title", "content", Bytes(1000, 9)}};

  const std::string xml = NotebookToXml(*model.Root());
  const TEntries back = NotebookFromXml(xml);

  // The reading rules see the same titles, bodies and order as in the file without attachments.
  std::vector<std::vector<TAttachment>> kept;
  for (TEntryTreeNode *entry : {first, child, plain, plain->GetChild(0)})
    kept.push_back(std::exchange(entry->Attachments, {}));
  EXPECT_EQ(ReferenceRead(xml), ReferenceRead(NotebookToXml(*model.Root())));
  std::size_t k = 0;
  for (TEntryTreeNode *entry : {first, child, plain, plain->GetChild(0)})
    entry->Attachments = std::move(kept[k++]);

  EXPECT_EQ(ReferenceRead(xml), Flatten(back));
  ASSERT_EQ(back.size(), 2u);
  const std::vector<const TEntryTreeNode *> pairs[] = {{first, back[0].get()},
                                                       {child, back[0]->GetChild(0)},
                                                       {plain, back[1].get()},
                                                       {plain->GetChild(0), back[1]->GetChild(0)}};
  for (const auto &pair : pairs) {
    EXPECT_EQ(pair[1]->Title, pair[0]->Title);
    EXPECT_EQ(pair[1]->Content, pair[0]->Content);
    EXPECT_EQ(pair[1]->Attachments, pair[0]->Attachments) << pair[0]->Title;
  }
}

// History lies after an entry's own title and content under names the reading rules skip, and
// holds texts that look like the elements they do look at: a reader that follows the rules reads
// the same tree as from the file without history, and ours reads the versions back whole.
TEST(NotebookReader, HistoryChangesNothingTheReadingRulesSeeAndReadsBackWhole) {
  TDataModel model;
  TEntryTreeNode *first = model.Root()->GetChild(0);
  first->Content = "now";
  first->SavedAt = 1700000300;
  first->History = {{1700000100, "<title>old</title>", "<entry><content>x</content></entry> &amp;"},
                    {1700000200, "", "line one\n\nline three"}};
  first->Attachments = {{"a.bin", "application/octet-stream", Bytes(10, 1)}};
  TEntryTreeNode *child = model.AddNode(first, "child");
  child->History = {{0, "title", "content"}}; // a time not known
  TEntryTreeNode *plain = model.AddNode(nullptr, "no history");
  plain->Content = "text";

  const std::string xml = NotebookToXml(*model.Root());
  ASSERT_NE(xml.find("saved=\"1700000300\""), std::string::npos);
  const TEntries back = NotebookFromXml(xml);

  std::vector<std::vector<TEntryVersion>> kept;
  for (TEntryTreeNode *entry : {first, child, plain}) {
    kept.push_back(std::exchange(entry->History, {}));
    entry->SavedAt = 0;
  }
  const std::string without = NotebookToXml(*model.Root());
  ASSERT_EQ(without.find("<history>"), std::string::npos);
  EXPECT_EQ(ReferenceRead(xml), ReferenceRead(without));
  EXPECT_EQ(Flatten(back), ReferenceRead(without));

  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->SavedAt, 1700000300);
  EXPECT_EQ(back[0]->History, kept[0]);
  EXPECT_EQ(back[0]->GetChild(0)->History, kept[1]);
  EXPECT_EQ(back[0]->GetChild(0)->SavedAt, 0);
  EXPECT_TRUE(back[1]->History.empty());
  EXPECT_EQ(back[0]->Attachments, first->Attachments);
  // The hashes are the reader's own, from the texts as read.
  EXPECT_EQ(back[0]->History[0].Hash, VersionHash(kept[0][0].Title, kept[0][0].Content));
}

// Versions read as their texts and times say: a hash in the file is not believed, versions out of
// order are put in order, and a "history" anywhere but directly inside an entry is no history.
TEST(NotebookReader, ReadsHistoryOnlyWhereItBelongs) {
  const TEntries entries = NotebookFromXml(
      "<xml><entry><entry saved=\"x\"><title>a</title><content>b</content><history>"
      "<version saved=\"20\" hash=\"00\"><t>t2</t><b>b2</b></version>"
      "<version saved=\"10\"><t>t1</t><b>b1</b></version><other/></history>"
      "<content><history><version saved=\"5\"><t>no</t></version></history></content>"
      "</entry></entry></xml>");
  ASSERT_EQ(entries.size(), 1u);
  const TEntryTreeNode &entry = *entries[0];
  EXPECT_EQ(entry.SavedAt, 0);
  ASSERT_EQ(entry.History.size(), 2u);
  EXPECT_EQ(entry.History[0].Title, "t1");
  EXPECT_EQ(entry.History[0].SavedAt, 10);
  EXPECT_EQ(entry.History[1].Content, "b2");
  EXPECT_EQ(entry.History[1].Hash, VersionHash("t2", "b2"));
}

} // namespace
