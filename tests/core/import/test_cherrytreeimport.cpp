// CherryTree documents made with CherryTree 0.99.48 itself (tests/data/import/cherrytree): the same
// document saved as XML (.ctd), as SQLite (.ctb) and password-protected (.ctz, password "secret").
// image.png is the embedded picture as the sqlite3 tool took it out of the .ctb.
#include "core/import/ucherrytreeimport.h"

#include "core/io/ufileio.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::string KData = HUSHLEAF_CHERRYTREE_TEST_DATA;

// Titles with their nesting: "A{B{C};D};E".
std::string Shape(const std::vector<std::unique_ptr<TEntryTreeNode>> &entries);

std::string Shape(const TEntryTreeNode &entry) {
  std::string text = entry.Title;
  if (entry.ChildCount() == 0)
    return text;
  text += '{';
  for (int i = 0; i < entry.ChildCount(); ++i)
    text += (i ? ";" : "") + Shape(*entry.GetChild(i));
  return text + '}';
}

std::string Shape(const std::vector<std::unique_ptr<TEntryTreeNode>> &entries) {
  std::string text;
  for (const auto &entry : entries)
    text += (text.empty() ? "" : ";") + Shape(*entry);
  return text;
}

const char *const KFormattedBody = R"(# Title line
Plain, **bold**, *italic*, *underlined* and `mono_space`.
## Second heading
- first item
- second item
   - nested item
1. one
2. two

See [the site](<https://example.org/page>) and [[Child A]].  
Picture: ![](image-1.png)  
Table:

| Fruit | Count |
| --- | --- |
| apple | 3 |
| pear | 5 |

End. Typed in CherryTree.
)";

const char *const KCodeBody = R"(```python
def greet(name):
    return f"Hello, {name}!"

print(greet("world"))
```
)";

class CherryTreeFixture : public ::testing::TestWithParam<const char *> {};

TEST_P(CherryTreeFixture, ReadsTreeFormattingCodeImageAndTable) {
  const std::string file = KData + "/" + GetParam();
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  const TCherryTreeImport result = ImportCherryTreeFile(file);

  EXPECT_EQ(Shape(result.Entries), "Formatting{Child A{Grandchild};Child B};Script");
  EXPECT_EQ(result.EntryCount, 5);
  EXPECT_EQ(result.AttachmentCount, 1);
  EXPECT_EQ(result.SkippedCount, 0);
  const TEntryTreeNode &formatted = *result.Entries[0];
  EXPECT_EQ(formatted.Content, KFormattedBody);
  EXPECT_EQ(formatted.GetChild(0)->Content, "Text of child A.\n");
  EXPECT_EQ(formatted.GetChild(0)->GetChild(0)->Content, "Deep.\n");
  EXPECT_EQ(result.Entries[1]->Content, KCodeBody);

  ASSERT_EQ(formatted.Attachments.size(), 1u);
  EXPECT_EQ(formatted.Attachments[0].Name, "image-1.png");
  EXPECT_EQ(formatted.Attachments[0].MediaType, "image/png");
  const std::string png = ReadWholeFile(KData + "/image.png");
  EXPECT_EQ(std::string(formatted.Attachments[0].Data.begin(), formatted.Attachments[0].Data.end()),
            png);
  // Every entry has an identity of its own.
  EXPECT_TRUE(HasEntryId(formatted.Id));
  EXPECT_NE(formatted.Id, formatted.GetChild(0)->Id);

  // The source is only read.
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

INSTANTIATE_TEST_SUITE_P(BothForms, CherryTreeFixture,
                         ::testing::Values("sample.ctd", "sample.ctb"));

TCherryTreeFailure FailureOf(const std::function<void()> &read) {
  try {
    read();
  } catch (const ECherryTreeError &error) {
    return error.Kind();
  }
  ADD_FAILURE() << "no ECherryTreeError";
  return TCherryTreeFailure::Damaged;
}

TEST(CherryTreeImport, EncryptedDocumentsSayHowToSaveThemUnencrypted) {
  const TTempDir dir;
  // The real .ctz; the same 7-Zip bytes under another name; an (empty) .ctx.
  WriteWholeFile(dir.File("renamed.ctd"), ReadWholeFile(KData + "/sample.ctz"));
  WriteWholeFile(dir.File("locked.ctx"), "");
  for (const std::string &file :
       {KData + "/sample.ctz", dir.File("renamed.ctd"), dir.File("locked.ctx")}) {
    try {
      ImportCherryTreeFile(file);
      ADD_FAILURE() << file << " was read";
    } catch (const ECherryTreeError &error) {
      EXPECT_EQ(error.Kind(), TCherryTreeFailure::Encrypted) << file;
      EXPECT_NE(std::string(error.what()).find("File > Save As"), std::string::npos);
      EXPECT_NE(std::string(error.what()).find("Not Protected (.ctb)"), std::string::npos);
    }
  }
}

TEST(CherryTreeImport, RefusesHostileAndForeignInput) {
  std::string deep = "<cherrytree>";
  for (int i = 0; i <= KMaxEntryDepth; ++i)
    deep += "<node name=\"n\">";
  for (int i = 0; i <= KMaxEntryDepth; ++i)
    deep += "</node>";
  deep += "</cherrytree>";
  const struct {
    std::string Xml;
    TCherryTreeFailure Expected;
  } cases[] = {
      // An entity, the way to read other files or to blow up in memory.
      {"<?xml version=\"1.0\"?><!DOCTYPE cherrytree [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<cherrytree><node name=\"a\"><rich_text>&x;</rich_text></node></cherrytree>",
       TCherryTreeFailure::Doctype},
      {"<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
       "<cherrytree><node name=\"&lol2;\"/></cherrytree>",
       TCherryTreeFailure::Doctype},
      {deep, TCherryTreeFailure::TooDeep},
      {"<cherrytree><node name=\"a\"><rich_text>open</node></cherrytree>",
       TCherryTreeFailure::Damaged},
      {"", TCherryTreeFailure::Damaged},
      {"<notebook><entry/></notebook>", TCherryTreeFailure::NotCherryTree},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FailureOf([&] { CherryTreeFromXml(c.Xml); }), c.Expected) << c.Xml.substr(0, 80);

  // Just under the limit is read.
  std::string deepest = "<cherrytree>";
  for (int i = 0; i < KMaxEntryDepth; ++i)
    deepest += "<node name=\"n\">";
  for (int i = 0; i < KMaxEntryDepth; ++i)
    deepest += "</node>";
  deepest += "</cherrytree>";
  EXPECT_EQ(CherryTreeFromXml(deepest).EntryCount, KMaxEntryDepth);

  // A SQLite file that is cut short, and one that is not CherryTree's.
  std::string ctb = ReadWholeFile(KData + "/sample.ctb");
  EXPECT_EQ(FailureOf([&] { CherryTreeFromSqliteBytes(ctb.substr(0, 3000)); }),
            TCherryTreeFailure::Damaged);
  for (std::size_t at; (at = ctb.find("children")) != std::string::npos;)
    ctb.replace(at, 8, "chxldren");
  EXPECT_EQ(FailureOf([&] { CherryTreeFromSqliteBytes(ctb); }), TCherryTreeFailure::NotCherryTree);
}

TEST(CherryTreeImport, SkipsAndCountsWhatHasNoCounterpart) {
  const TCherryTreeImport result = CherryTreeFromXml(
      "<cherrytree><bookmarks list=\"\"/><mystery/>"
      "<node name=\"A\" prog_lang=\"custom-colors\"><rich_text>before </rich_text>"
      "<future_widget char_offset=\"3\">x</future_widget>"
      "<encoded_png char_offset=\"7\" anchor=\"here\"/>"
      "<rich_text>after</rich_text></node></cherrytree>");
  EXPECT_EQ(Shape(result.Entries), "A");
  EXPECT_EQ(result.Entries[0]->Content, "before after\n");
  EXPECT_EQ(result.SkippedCount, 3); // mystery, future_widget, the anchor
  EXPECT_EQ(result.AttachmentCount, 0);
}

// One node's rich text and what it becomes.
TEST(CherryTreeImport, RichTextBecomesMarkdown) {
  const struct {
    const char *Node, *Markdown;
  } cases[] = {
      // Markdown's own characters stay text; "_" inside a word needs nothing.
      {"<rich_text>2*3 = [x] `y` snake_case _z_ \\</rich_text>",
       "2\\*3 = \\[x\\] \\`y\\` snake_case \\_z\\_ \\\\\n"},
      {"<rich_text># not a heading</rich_text>", "\\# not a heading\n"},
      // Marks go round the words, blanks stay outside.
      {"<rich_text weight=\"heavy\" style=\"italic\"> both </rich_text>", " ***both*** \n"},
      {"<rich_text strikethrough=\"true\">gone</rich_text>", "~~gone~~\n"},
      {"<rich_text family=\"monospace\">a`b</rich_text>", "``a`b``\n"},
      {"<rich_text scale=\"h3\">Three</rich_text>", "### Three\n"},
      {"<rich_text>☐ todo\n☑ done</rich_text>", "- [ ] todo\n- [x] done\n"},
      // Every line stays a line: a hard break between text lines, a blank line after a list.
      {"<rich_text>one\ntwo\n• item\n3) three\nafter\n\nnext</rich_text>",
       "one  \ntwo\n- item\n3) three\n\nafter\n\nnext\n"},
      // A link to a node by another text; to a node that is not there, the text alone.
      {"<rich_text link=\"node 7\">see this</rich_text><rich_text> </rich_text>"
       "<rich_text link=\"node 99\">lost</rich_text>",
       "[[Target|see this]] lost\n"},
      // An embedded code box, in its language, between two lines.
      {"<rich_text>Run:\n</rich_text><rich_text>\nDone</rich_text>"
       "<codebox char_offset=\"5\" syntax_highlighting=\"sh\">echo ```hi```</codebox>",
       "Run:\n\n````sh\necho ```hi```\n````\n\nDone\n"},
      // A table cell with a bar and a line break.
      {"<rich_text>T\n</rich_text><table char_offset=\"2\"><row><cell>a|b</cell><cell>c\nd</cell>"
       "</row><row><cell>H1</cell><cell>H2</cell></row></table>",
       "T\n\n| H1 | H2 |\n| --- | --- |\n| a\\|b | c d |\n"},
  };
  for (const auto &c : cases) {
    const TCherryTreeImport result = CherryTreeFromXml(
        std::string("<cherrytree><node name=\"N\" prog_lang=\"custom-colors\">") + c.Node +
        "</node><node name=\"Target\" unique_id=\"7\" "
        "prog_lang=\"custom-colors\"/></cherrytree>");
    EXPECT_EQ(result.Entries[0]->Content, c.Markdown) << c.Node;
  }
}

} // namespace
