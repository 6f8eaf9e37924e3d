// The notebook's XML text: the writer's exact bytes and the reader's rules.
#include "core/crypto/uloaderror.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookxml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TEntries = std::vector<std::unique_ptr<TEntryTreeNode>>;

// The "content" line the writer produces for an entry below the root, without its indentation.
std::string WrittenContent(const std::string &content) {
  // The entry goes one level below the root, so its child elements are indented by eight blanks,
  // the depth the search string below is built for.
  TEntryTreeNode root("R");
  root.AddChild(std::make_unique<TEntryTreeNode>("t"))->Content = content;
  const std::string xml = NotebookToXml(root);
  // The title line is part of the search string because the root writes a content line of its own
  // first; matching on the content tag alone would find that one.
  const std::string open = "<title>t</title>\n        <content type=\"text\">";
  const std::size_t from = xml.find(open) + open.size();
  // The first closing tag after the start ends the text. Text that itself holds "</content>" can't
  // cut this short, since the writer turns "<" into "&lt;".
  return xml.substr(from, xml.find("</content>", from) - from);
}

// Pins the layout as a whole: two blanks per level, the root written as an entry itself, children
// after the content, and no id attribute on entries whose Id was never set. "World" starts at the
// left edge because a line break in the content is written as it is; indentation there would
// become part of the text.
TEST(NotebookXml, WritesTheDocumentByteForByte) {
  TEntryTreeNode root("R");
  TEntryTreeNode *welcome = root.AddChild(std::make_unique<TEntryTreeNode>("Welcome"));
  welcome->Content = "Hello\nWorld";
  welcome->AddChild(std::make_unique<TEntryTreeNode>("Sub"));
  EXPECT_EQ(NotebookToXml(root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<xml>\n"
                                 "  <fileinfo>\n"
                                 "    <appname version=\"1\">Hushleaf</appname>\n"
                                 "  </fileinfo>\n"
                                 "  <entries>\n"
                                 "    <entry>\n"
                                 "      <title>R</title>\n"
                                 "      <content type=\"text\"></content>\n"
                                 "      <entry>\n"
                                 "        <title>Welcome</title>\n"
                                 "        <content type=\"text\">Hello\n"
                                 "World</content>\n"
                                 "        <entry>\n"
                                 "          <title>Sub</title>\n"
                                 "          <content type=\"text\"></content>\n"
                                 "        </entry>\n"
                                 "      </entry>\n"
                                 "    </entry>\n"
                                 "  </entries>\n"
                                 "</xml>\n");
}

TEST(NotebookXml, WritesAnEntrysIdentifierAsAnAttributeAndReadsItBack) {
  TEntryTreeNode root("R");
  TEntryTreeNode *entry = root.AddChild(std::make_unique<TEntryTreeNode>("t"));
  // Byte i gets i as its high half and 15 - i as its low half: 0x0f, 0x1e, 0x2d up to 0xf0. No
  // byte has two equal halves and no two bytes are the same, so swapped digits or a wrong byte
  // order would show in the expected text.
  for (std::size_t i = 0; i < entry->Id.size(); ++i)
    entry->Id[i] = static_cast<std::uint8_t>(0x10 * i + 0x0f - i);
  const std::string xml = NotebookToXml(root);
  EXPECT_NE(
      xml.find(
          "\n      <entry id=\"0f1e2d3c4b5a69788796a5b4c3d2e1f0\">\n        <title>t</title>\n"),
      std::string::npos)
      << xml;
  // The reader returns the entries below the root, not the root, so the single result is the entry
  // that was given the Id.
  const TEntries read = NotebookFromXml(xml);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->Id, entry->Id);
}

TEST(NotebookXml, EscapesText) {
  // Some literals are split, as in "a\xFF" "b", because a hex escape takes all hex digits that
  // follow and would swallow the "b". Quotes stay as they are in element text. A tab becomes a
  // reference while a line feed stands, and CR LF or a lone CR becomes one LF, so "\r\r\n\n" gives
  // three: lone CR, CR LF, LF.
  const struct {
    std::string Text, Written;
  } cases[] = {
      {"", ""},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
      {"\"q\" 'a'", "\"q\" 'a'"},
      {"a\tb", "a&#x9;b"},
      {"a\r\nb\rc\nd\r", "a\nb\nc\nd\n"},
      {"\r\r\n\n", "\n\n\n"},
      {"x\x01\x08\x0B\x0C\x1F\x7Fy", "x\x7Fy"}, // controls dropped, DEL is a character
      {"Grüße € 😀 ẞ", "Grüße € 😀 ẞ"},           // UTF-8 stands unescaped
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                    // a stray byte
      {"a\xE2\x82", "a\xEF\xBF\xBD"},                           // a cut sequence is one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
      {"a\xEF\xBF\xBE\xEF\xBF\xBF"
       "b\xEF\xBF\xBD",
       "ab\xEF\xBF\xBD"}, // noncharacters
  };
  for (const auto &c : cases)
    EXPECT_EQ(WrittenContent(c.Text), c.Written) << c.Text;
}

// Long texts are checked in blocks of 32 bytes at once; a text of many pieces must come out as the
// pieces do one by one (each too short for the blocks). The pieces cover what can stand in a
// block and what has to stop it, and land at every offset against the block edges. A piece that
// could join the next one into something else (a cut sequence, CR before LF) is followed by "x".
TEST(NotebookXml, LongTextIsWrittenAsItsPiecesAreOneByOne) {
  // Well-formed characters, many from the edges of what UTF-8 allows: U+0080 and U+07FF for two
  // bytes, U+0800 and U+FFFD for three, U+10000 and U+10FFFF for four, and U+D7FF and U+E000 on
  // either side of the surrogates. U+FFFC and U+FFFD differ from the noncharacters below only in
  // their last byte.
  const char *const fine[] = {"a",
                              "Z",
                              " ",
                              "7",
                              "\n",
                              "\x7F",
                              "\xC3\xBC",
                              "\xC2\x80",
                              "\xDF\xBF",
                              "\xE2\x82\xAC",
                              "\xE0\xA0\x80",
                              "\xED\x9F\xBF",
                              "\xEE\x80\x80",
                              "\xEF\xBF\xBD",
                              "\xEF\xBC\x8C",
                              "\xEF\xBF\xBC",
                              "\xF0\x9F\x98\x80",
                              "\xF0\x90\x80\x80",
                              "\xF4\x8F\xBF\xBF"};
  // Pieces that the writer must escape, drop, replace or normalise. The last two are a complete
  // character followed by a stray continuation byte, so the character has to be kept and only the
  // extra byte replaced.
  const char *const awkward[] = {"&",
                                 "<",
                                 ">",
                                 "\t",
                                 "\x01",
                                 "\x1F",
                                 "\r\n",
                                 "\rx",
                                 "\x80",
                                 "\xBF",
                                 "\xC0\xAFx",
                                 "\xE0\x80\x80x",
                                 "\xF0\x80\x80\x80x",
                                 "\xED\xA0\x80x",
                                 "\xF4\x90\x80\x80x",
                                 "\xF5\x80\x80\x80x",
                                 "\xC3x",
                                 "\xE2\x82x",
                                 "\xF0\x9F\x98x",
                                 "\xFFx",
                                 "\xFEx",
                                 "\xEF\xBF\xBE",
                                 "\xEF\xBF\xBF",
                                 "\xC3\xBC\x80",
                                 "\xE2\x82\xAC\xBF"};
  // A fixed start value gives the same pieces on each run, so a failing round number can be
  // reproduced.
  uint32_t x = 1;
  auto next = [&x](uint32_t n) {
    x = x * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after a few steps;
    // the lowest one merely alternates. The result is below n, as an index needs.
    return (x >> 16) % n;
  };
  for (int round = 0; round < 300; ++round) {
    std::string text, expected;
    // Long stretches of fine pieces, now and then an awkward one.
    const uint32_t awkwardEvery = 1 + uint32_t(round % 6) * 40;
    // awkwardEvery runs through 1, 41, 81, 121, 161 and 201 with the round. At 1 the draw below is
    // always 0, so every piece is awkward; at 201 about two in 400 are, which leaves long runs for
    // the block check.
    for (int piece = 0; piece < 400; ++piece) {
      const char *p =
          next(awkwardEvery) == 0 ? awkward[next(std::size(awkward))] : fine[next(std::size(fine))];
      text += p;
      // Each piece is written in a document of its own. The result is the reference for the joined
      // text, so this test shows that both ways agree, while EscapesText pins what the output
      // should be.
      expected += WrittenContent(p);
    }
    ASSERT_EQ(WrittenContent(text), expected) << "round " << round;
  }
}

TEST(NotebookXml, AwkwardTextReadsBack) {
  // The text read back differs from the input only where the writer changes it: CR is normalised,
  // controls are dropped and a byte that isn't UTF-8 is replaced. In "\xC3(" the bracket can't
  // continue the sequence, so it survives behind the replacement. The literal "&amp;" has its
  // ampersand escaped again, and decoding once restores it.
  const struct {
    std::string Text, ReadBack;
  } cases[] = {
      {"a&b<c>d \"q\" 'a' ]]> &amp;", "a&b<c>d \"q\" 'a' ]]> &amp;"},
      {"tab\there", "tab\there"},
      {"crlf\r\nlone\rlf\n", "crlf\nlone\nlf\n"},
      {" ", " "},
      {" \n\t \n", " \n\t \n"}, // blanks only survive
      {"\n", "\n"},
      {"Grüße 😀 Ⱥ", "Grüße 😀 Ⱥ"},
      {"bell\x07 nul\x01", "bell nul"},
      {"bad\xC3(", "bad\xEF\xBF\xBD("},
  };
  TEntryTreeNode root("R");
  for (const auto &c : cases) {
    // The same text serves as title and content, so both go through the same rules.
    root.AddChild(std::make_unique<TEntryTreeNode>(c.Text))->Content = c.Text;
  }
  // All cases share one document, and the entries are matched to them by position. The size check
  // has to come first, as the loop uses the index for both arrays.
  const TEntries back = NotebookFromXml(NotebookToXml(root));
  ASSERT_EQ(back.size(), std::size(cases));
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i]->Title, cases[i].ReadBack) << i;
    EXPECT_EQ(back[i]->Content, cases[i].ReadBack) << i;
  }
}

TEST(NotebookXml, ReadsStructureButNotTheRootsOwnText) {
  TEntryTreeNode root("Root title");
  root.Content = "root content";
  TEntryTreeNode *a = root.AddChild(std::make_unique<TEntryTreeNode>("a"));
  a->AddChild(std::make_unique<TEntryTreeNode>("a1"));
  a->AddChild(std::make_unique<TEntryTreeNode>("a2"));
  // Child 1 is "a2", so "a21" sits on the third level and shows that nesting goes on below the
  // first children.
  a->GetChild(1)->AddChild(std::make_unique<TEntryTreeNode>("a21"));
  root.AddChild(std::make_unique<TEntryTreeNode>("b"));
  const TEntries back = NotebookFromXml(NotebookToXml(root));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->Title, "a");
  // A top-level entry comes back without a parent, since the root is not returned. Deeper entries
  // point to their real parent, as checked for "a21" below.
  EXPECT_EQ(back[0]->Parent(), nullptr);
  ASSERT_EQ(back[0]->ChildCount(), 2);
  EXPECT_EQ(back[0]->GetChild(0)->Title, "a1");
  EXPECT_EQ(back[0]->GetChild(1)->GetChild(0)->Title, "a21");
  EXPECT_EQ(back[0]->GetChild(1)->GetChild(0)->Parent(), back[0]->GetChild(1));
  EXPECT_EQ(back[1]->Title, "b");
  EXPECT_EQ(back[1]->ChildCount(), 0);
}

TEST(NotebookXml, ReadsFilesOfOtherWriters) {
  // Expected strings come in pairs of title and content, so {"", "", "", "c"} means two entries.
  // In the CDATA case "&#0;" stays as written, because nothing in such a section is a reference;
  // the same characters in plain text would be dropped.
  const struct {
    const char *Name;
    std::string Xml;
    std::vector<std::string> TitlesAndContents; // of the top-level entries
  } cases[] = {
      {"no entry at all", "<xml><fileinfo/></xml>", {}},
      {"only the root", "<xml><entries><entry><title>R</title></entry></entries></xml>", {}},
      {"any document element, no indentation, CR LF",
       "<?xml version=\"1.0\"?>\r\n<notes><entry><title>R</title><entry><title>a</title>"
       "<content type=\"x\">l1\r\nl2</content></entry></entry></notes>",
       {"a", "l1\nl2"}},
      {"character references and CDATA",
       "<xml><entry><entry><title>&#x9;&#65;&lt;</title><content><![CDATA[<b>&#0;&]]></content>"
       "</entry></entry></xml>",
       {"\tA<", "<b>&#0;&"}},
      {"missing and empty elements",
       "<xml><entry><entry><content/></entry><entry><title></title><content>c</content></entry>"
       "</entry></xml>",
       {"", "", "", "c"}},
      {"a title found among descendants",
       "<xml><entry><entry><x><title>deep</title></x><content>c</content></entry></entry></xml>",
       {"deep", "c"}},
      {"an element as the first child gives empty text",
       "<xml><entry><entry><title><b>x</b></title><content>c</content></entry></entry></xml>",
       {"", "c"}},
      {"other nodes between entries are skipped",
       "<xml><entry>text<!-- c --><other/><entry><title>a</title><content/></entry></entry></xml>",
       {"a", ""}},
  };
  for (const auto &c : cases) {
    const TEntries back = NotebookFromXml(c.Xml);
    std::vector<std::string> got;
    // Only the top level is flattened here; children of these entries would go unnoticed.
    for (const auto &e : back) {
      got.push_back(e->Title);
      got.push_back(e->Content);
    }
    EXPECT_EQ(got, c.TitlesAndContents) << c.Name;
  }
}

TEST(NotebookXml, DropsCharacterReferencesThatXmlDoesNotAllowAndKeepsTheRest) {
  // The values past 32 bits are chosen to catch wrapping: 4294967361 and 0x100000041 are both 2^32
  // + 65 and would turn into "A" if the number were cut to 32 bits. A CR given as a reference is
  // kept, unlike a literal one, which is read as a line feed. "&#X41;" is no reference because XML
  // wants a small x.
  const struct {
    std::string Text, Read;
  } cases[] = {
      {"a&#0;b", "ab"},
      {"a&#x0;b&#x00000;c", "abc"},
      {"&#0;starts", "starts"},
      {"ends&#0;", "ends"},
      {"&#1;&#2;&#3;&#4;&#5;&#6;&#7;&#8;x", "x"},
      {"a&#xB;b&#xC;c&#x1F;d&#31;e", "abcde"},
      {"a&#x9;&#xA;&#xD;&#32;b", "a\t\n\r b"}, // allowed controls and the first character
      {"&#xD7FF;|&#xE000;|&#xFFFD;|&#x10000;|&#x10FFFF;",
       "\xED\x9F\xBF|\xEE\x80\x80|\xEF\xBF\xBD|\xF0\x90\x80\x80|\xF4\x8F\xBF\xBF"},
      {"a&#xD800;b&#xDBFF;c&#xDC00;d&#xDFFF;e&#55296;f", "abcdef"}, // surrogates
      {"a&#xFFFE;b&#xFFFF;c&#65535;d", "abcd"},
      {"a&#x110000;b&#1114112;c&#xFFFFFFFF;d", "abcd"},
      {"a&#99999999999999999999999;b&#4294967361;c&#x100000041;d", "abcd"}, // past 32 bits
      {"&#x0000000041;&#000066;", "AB"},
      // Not references at all: they stand as written.
      {"a&#;b&#x;c&#X41;d&#x4G;e&#6 5;f", "a&#;b&#x;c&#X41;d&#x4G;e&#6 5;f"},
      {"&unknown; & a&b &lt", "&unknown; & a&b &lt"},
      {"tail&#65", "tail&#65"},
      {"&amp;#0;&amp;amp;", "&#0;&amp;"}, // decoded once only
  };
  for (const auto &c : cases) {
    // Title and content get the same raw text, unescaped, so the references reach the reader
    // exactly as listed.
    const std::string xml = "<xml><entry><entry><title>" + c.Text + "</title><content>" + c.Text +
                            "</content></entry></entry></xml>";
    const TEntries back = NotebookFromXml(xml);
    ASSERT_EQ(back.size(), 1u) << c.Text;
    EXPECT_EQ(back[0]->Title, c.Read) << c.Text;
    EXPECT_EQ(back[0]->Content, c.Read) << c.Text;
  }
}

TEST(NotebookXml, RefusesTextThatIsNotXml) {
  for (const std::string xml : {"", "plain text", "<xml><entry></xml>", "<xml"}) {
    try {
      NotebookFromXml(xml);
      // Reached only if the reader accepted the text; without it a missing exception would let the
      // test pass.
      ADD_FAILURE() << xml << ": no error";
    } catch (const ELoadError &e) {
      EXPECT_EQ(e.Kind(), TLoadErrorKind::DamagedStructure) << xml;
      // Searching backwards from position 0 can match only at the very start, so this checks the
      // prefix and leaves the rest of the message open.
      EXPECT_EQ(std::string(e.what()).rfind("Invalid XML: ", 0), 0u) << xml;
    }
  }
}

TEST(NotebookXml, DeepNestingNeitherOverflowsNorLosesEntries) {
  // Far deeper than any call stack would allow for recursion.
  const int depth = 200000;
  std::string xml = "<xml><entries><entry><title>R</title>";
  for (int i = 0; i < depth; ++i)
    xml += "<entry><title>t</title><content>c</content>";
  // Runs once more than the opening loop, because the root entry has to be closed too.
  for (int i = 0; i <= depth; ++i)
    xml += "</entry>";
  xml += "</entries></xml>";
  // The whole chain is freed when the test ends, so destroying the nodes has to cope with this
  // depth as well as reading them.
  const TEntries back = NotebookFromXml(xml);
  ASSERT_EQ(back.size(), 1u);
  // Starts at 1 for the top entry itself. The walk stops at the first entry without exactly one
  // child, so a lost or misplaced entry gives a smaller count.
  int levels = 1;
  for (const TEntryTreeNode *e = back[0].get(); e->ChildCount() == 1; e = e->GetChild(0))
    ++levels;
  EXPECT_EQ(levels, depth);

  // The writer walks without recursion as well (its indentation keeps this test shallower).
  TEntryTreeNode root("R");
  TEntryTreeNode *at = &root;
  // AddChild returns the node just added, so each step goes one level down. With four lines per
  // entry and two more blanks per level, 3000 levels already take some 36 million blanks, and the
  // size grows with the square of the depth.
  for (int i = 0; i < 3000; ++i)
    at = at->AddChild(std::make_unique<TEntryTreeNode>("t"));
  const TEntries again = NotebookFromXml(NotebookToXml(root));
  levels = 1;
  for (const TEntryTreeNode *e = again[0].get(); e->ChildCount() == 1; e = e->GetChild(0))
    ++levels;
  EXPECT_EQ(levels, 3000);
}

} // namespace

namespace {

// Gives each attachment as "name|type|hex;" so that a whole list, including its order, can be
// compared as one string. Bytes 0, 1, 2 become "000102", empty data leaves nothing between the
// last bar and the semicolon, and an empty list gives an empty string.
std::string Described(const std::vector<TAttachment> &attachments) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const TAttachment &a : attachments) {
    out += a.Name + "|" + a.MediaType + "|";
    for (const uint8_t b : a.Data)
      out += {digits[b >> 4], digits[b & 15]};
    out += ";";
  }
  return out;
}

TEST(NotebookXml, WritesAttachmentsAfterTheEntrysOwnText) {
  TEntryTreeNode root("R");
  TEntryTreeNode *entry = root.AddChild(std::make_unique<TEntryTreeNode>("t"));
  // Quotes in the name must be escaped here, unlike in element text, because the name stands in a
  // quoted attribute. The four bytes give one full Base64 group, "AAEC", and a padded one, "/w==",
  // for the single 0xFF.
  entry->Attachments = {{"a \"b\" <c>.png", "image/png", {0, 1, 2, 0xFF}}};
  // The child is there to show that the attachments come before nested entries.
  entry->AddChild(std::make_unique<TEntryTreeNode>("u"));
  const std::string xml = NotebookToXml(root);
  EXPECT_NE(xml.find("        <content type=\"text\"></content>\n"
                     "        <attachments>\n"
                     "          <file name=\"a &quot;b&quot; &lt;c&gt;.png\" type=\"image/png\">"
                     "AAEC/w==</file>\n"
                     "        </attachments>\n"
                     "        <entry>\n"
                     "          <title>u</title>\n"),
            std::string::npos)
      << xml;
}

TEST(NotebookXml, ReadsAttachmentsOnlyWhereTheWriterPutsThem) {
  // An empty Expected means that the entry must have no attachments at all. The number for a
  // repeated name goes before the extension, "a (2).txt", and the type derived from a missing
  // attribute ignores the case of "PNG".
  const struct {
    const char *Name;
    std::string Body; // inside the first entry below the root
    std::string Expected;
  } cases[] = {
      {"the type follows the name when missing",
       "<attachments><file name=\"a.PNG\">AAEC</file></attachments>", "a.PNG|image/png|000102;"},
      {"a name with folders keeps only its last part",
       "<attachments><file name=\"../../etc/x\" type=\"t\">AA==</file></attachments>", "x|t|00;"},
      {"a name used twice is numbered",
       "<attachments><file name=\"a.txt\" type=\"t\"/><file name=\"a.txt\" type=\"t\">AQ==</file>"
       "</attachments>",
       "a.txt|t|;a (2).txt|t|01;"},
      {"references in the name",
       "<attachments><file name=\"&lt;&#x263A;&amp;\" type=\"t\"/>"
       "</attachments>",
       "<\xE2\x98\xBA&|t|;"},
      {"Base64 across lines",
       "<attachments><file name=\"n\" type=\"t\">AA\nEC\n</file>"
       "</attachments>",
       "n|t|000102;"},
      {"inside another element it is not the entry's",
       "<x><attachments><file name=\"n\" type=\"t\">AA==</file></attachments></x>", ""},
      {"other elements in the list are skipped",
       "<attachments><y name=\"n\">AA==</y></attachments>", ""},
  };
  for (const auto &c : cases) {
    // The root gets an attachment of its own, which must not turn up in the entry below it; if it
    // did, "root" would appear in every case.
    const std::string xml = "<xml><entry><attachments><file name=\"root\"/></attachments><entry>"
                            "<title>t</title>" +
                            c.Body + "</entry></entry></xml>";
    const TEntries back = NotebookFromXml(xml);
    ASSERT_EQ(back.size(), 1u) << c.Name;
    EXPECT_EQ(back[0]->Title, "t") << c.Name;
    EXPECT_EQ(Described(back[0]->Attachments), c.Expected) << c.Name;
  }
}

} // namespace
