// The HTML page: structure and anchors, links between entries, Markdown extensions, and a page
// that loads and runs nothing whatever the titles and bodies hold.
#include "core/export/uhtmlexport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

using testing::HasSubstr;
using testing::Not;

namespace {

// The parent takes ownership of the new entry, so the returned pointer is usable only while the
// tree lives. Order matters to the tests, because anchors are numbered by position.
TEntryTreeNode *Add(TEntryTreeNode &parent, const std::string &title, const std::string &body) {
  auto entry = std::make_unique<TEntryTreeNode>(title);
  entry->Content = body;
  return parent.AddChild(std::move(entry));
}

// Exports the children of root, not root itself, so they form the top level and get h1.
std::string Page(const TEntryTreeNode &root, THtmlImageSource images = {}) {
  std::vector<const TEntryTreeNode *> tops;
  for (int i = 0; i < root.ChildCount(); ++i)
    tops.push_back(root.GetChild(i));
  return ExportHtml(root, tops, {"Notebook", std::move(images)});
}

// Anchors count entries depth first: Alpha is e1, its child Beta e2, then Gamma e3. Heading levels
// add up: Alpha is at depth 1 and the single # in its body goes one below, hence h2.
TEST(HtmlExport, EntriesGetHeadingsAtTheirDepthAndAnAnchoredTableOfContents) {
  TEntryTreeNode root("");
  TEntryTreeNode *a = Add(root, "Alpha", "# Inside\ntext");
  Add(*a, "Beta", "");
  Add(root, "Gamma", "");
  const std::string html = Page(root);
  EXPECT_THAT(html, HasSubstr("<h1 id=\"e1\">Alpha</h1>"));
  EXPECT_THAT(html, HasSubstr("<h2 id=\"e2\">Beta</h2>"));
  EXPECT_THAT(html, HasSubstr("<h1 id=\"e3\">Gamma</h1>"));
  // A body's own heading sits below its entry's.
  EXPECT_THAT(html, HasSubstr("<h2>Inside</h2>"));
  EXPECT_THAT(html,
              HasSubstr("<ul>\n<li><a href=\"#e1\">Alpha</a><ul>\n<li><a href=\"#e2\">Beta</a>"
                        "</li>\n</ul>\n</li>\n<li><a href=\"#e3\">Gamma</a></li>\n</ul>\n"));
}

TEST(HtmlExport, ExportOfOneBranchLinksOnlyToWhatIsOnThePage) {
  TEntryTreeNode root("");
  TEntryTreeNode *a = Add(root, "A", "");
  Add(*a, "B", "see [[C]], [[A]], [[Missing]] and [[C|the <c> & \"d\"]]");
  Add(*a, "C", "");
  // Only B and C are on the page, as e1 and e2, but links are looked up from root. So [[A]] is
  // found and, having no anchor here, becomes plain text without brackets, while [[Missing]]
  // matches nothing and is left as written.
  const std::string html = ExportHtml(root, {a->GetChild(0), a->GetChild(1)}, {"x", {}});
  EXPECT_THAT(html, HasSubstr("see <a href=\"#e2\">C</a>, A, [[Missing]] and "
                              "<a href=\"#e2\">the &lt;c&gt; &amp; &quot;d&quot;</a>"));
  EXPECT_THAT(html, Not(HasSubstr(">A</h")));
}

TEST(HtmlExport, MarkdownExtensionsAndCodeRender) {
  TEntryTreeNode root("");
  Add(root, "T",
      "| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n- [ ] open\n\n~~gone~~\n\n"
      "```cpp\nif (a < b && c) {}\n```\n");
  const std::string html = Page(root);
  // Separate fragments keep the test independent of attribute order and of the white space between
  // tags.
  for (const char *part :
       {"<table>", "<th>a</th>", "<td>2</td>", "type=\"checkbox\"", "checked", "<del>gone</del>",
        "<pre><code class=\"language-cpp\">", "if (a &lt; b &amp;&amp; c) {}"})
    EXPECT_THAT(html, HasSubstr(part)) << part;
}

// Every attribute that could load or run something, and what it holds.
std::vector<std::string> LoadingAttributes(const std::string &html) {
  // Matches only values in real double quotes. Escaping turns the quotes of hostile text into
  // entities, so an onerror that is merely shown as text is not counted, while a true attribute
  // is.
  static const std::regex attribute(
      R"re(\s(src|href|on\w+|style|action|formaction)\s*=\s*"([^"]*)")re", std::regex::icase);
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), attribute);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1], value = (*it)[2];
    // rfind with position 0 is a prefix test. An href of #e2 or an https link passes, as it loads
    // nothing until clicked; a src must be a data: URL, so the picture is already in the page.
    // Other values, javascript: and file: included, are reported.
    const bool harmless =
        (name == "href" && (value.rfind("#e", 0) == 0 || value.rfind("https://", 0) == 0)) ||
        (name == "src" && value.rfind("data:", 0) == 0);
    if (!harmless)
      found.push_back(name + "=" + value);
  }
  return found;
}

// The first seven bodies try to load or run something. The last is a permitted https link, which
// must not be reported.
TEST(HtmlExport, HostileTitlesAndBodiesAreShownAsTextAndLoadNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<script>alert(1)</script>", "<script src=\"http://evil/x.js\"></script>"},
      {"a & b \"q\" 'q'", "<img src=\"http://evil/x.png\" onerror=\"alert(1)\">"},
      {"t1",
       "<link rel=\"stylesheet\" href=\"http://evil/x.css\">\n\n<style>@import url(x)</style>"},
      {"t2", "![pic](http://evil/x.png) and ![local](pic.png)"},
      {"t3",
       "[run](javascript:alert(1)) [data](data:text/html,<script>x</script>) [f](file:///etc)"},
      {"t4", "<iframe src=\"https://evil\"></iframe><object data=\"x\"></object>"},
      {"t5", "<div onclick=\"alert(1)\" style=\"background:url(http://evil)\">x</div>"},
      {"t6", "[ok](https://example.org)"},
  };
  for (const auto &[title, body] : cases) {
    TEntryTreeNode root("");
    Add(root, title, body);
    const std::string html = Page(root);
    EXPECT_THAT(LoadingAttributes(html), testing::IsEmpty()) << body;
    // The list has img with src, not img alone, because a picture without a usable source is still
    // written as an img with only its alt text.
    for (const char *tag : {"<script", "<img src", "<link", "<iframe", "<object", "<div onclick"})
      EXPECT_THAT(html, Not(HasSubstr(tag))) << body;
    EXPECT_THAT(html, Not(HasSubstr("<style>@import"))) << body;
    // Matching up to the closing tag shows that the escaped title is the end of the heading and
    // that no markup of its own came through.
    EXPECT_THAT(html, HasSubstr(">" + EscapeHtml(title) + "</h1>"));
  }
  TEntryTreeNode root("");
  Add(root, "raw", "<b>bold?</b> & <i>");
  EXPECT_THAT(Page(root), HasSubstr("&lt;b&gt;bold?&lt;/b&gt; &amp; &lt;i&gt;"));
}

TEST(HtmlExport, ImagesComeFromTheImageSourceAsDataUrlsOnly) {
  TEntryTreeNode root("");
  Add(root, "T", "![a](shot%201.png) ![b](other.png) ![c](evil.png)");
  // The name arrives decoded: shot%201.png in the body is asked for as "shot 1.png". The answer is
  // checked as well: an empty string or a URL other than data: leaves an img without src, and the
  // & in the first answer is escaped.
  const std::string html = Page(root, [](const TEntryTreeNode &entry, std::string_view name) {
    EXPECT_EQ(entry.Title, "T");
    if (name == "shot 1.png")
      return std::string("data:image/png;base64,iVBO&");
    if (name == "evil.png")
      return std::string("http://evil/x.png");
    return std::string();
  });
  EXPECT_THAT(html, HasSubstr("<img src=\"data:image/png;base64,iVBO&amp;\" alt=\"a\">"));
  EXPECT_THAT(html, HasSubstr("<img alt=\"b\">"));
  EXPECT_THAT(html, HasSubstr("<img alt=\"c\">"));
  EXPECT_THAT(LoadingAttributes(html), testing::IsEmpty());
}

// The window and the CLI take images from the entry's attachments: only its own, only pictures.
TEST(HtmlExport, AttachmentImagesAreTheEntrysOwnPictures) {
  TEntryTreeNode root("");
  TEntryTreeNode *shown =
      Add(root, "T", "![a](pic.png) ![b](notes.txt) ![c](vector.svg) ![d](x.png)");
  // The bytes FF 00 41 split into the 6-bit values 63, 48, 1, 1, which Base64 writes as /wBB.
  shown->Attachments.emplace_back("pic.png", "image/png", std::vector<uint8_t>{0xFF, 0x00, 0x41});
  shown->Attachments.emplace_back("notes.txt", "text/plain", std::vector<uint8_t>{'h', 'i'});
  // The SVG gets no src though its type starts with image/, just like the text file. x.png below
  // is a picture but belongs to Other, so T cannot show it.
  shown->Attachments.emplace_back("vector.svg", "image/svg+xml", std::vector<uint8_t>{'<'});
  Add(root, "Other", "")->Attachments.emplace_back("x.png", "image/png", std::vector<uint8_t>{1});
  const std::string html = Page(root, AttachmentImages());
  EXPECT_THAT(html, HasSubstr("<img src=\"data:image/png;base64,/wBB\" alt=\"a\">"));
  EXPECT_THAT(html, HasSubstr("<img alt=\"b\">"));
  EXPECT_THAT(html, HasSubstr("<img alt=\"c\">"));
  EXPECT_THAT(html, HasSubstr("<img alt=\"d\">"));
}

// "![[NAME]]" shows an attachment in place as "![](NAME)" does, "|200" giving its width; in code,
// or with any other text after the bar, it stays as written.
TEST(HtmlExport, EmbeddedAttachmentsBecomeImagesWithTheirWidth) {
  TEntryTreeNode root("");
  // In order: plain, width 200, width 320 with the height dropped, other text after the bar used
  // as alt text, a missing name with only alt text, and a code span left alone. The last item has
  // no exclamation mark and stays a link.
  TEntryTreeNode *shown = Add(root, "T",
                              "![[pic one.png]] ![[pic one.png|200]] ![[pic one.png|320x200]] "
                              "![[pic one.png|a <caption>]] ![[missing.png]] `![[pic one.png]]`"
                              " [[T]]");
  shown->Attachments.emplace_back("pic one.png", "image/png", std::vector<uint8_t>{0xFF, 0, 0x41});
  const std::string html = Page(root, AttachmentImages());
  // The paragraph is matched as a whole, so a stray width or a changed order fails.
  EXPECT_THAT(html, HasSubstr("<p><img src=\"data:image/png;base64,/wBB\" alt=\"pic one.png\"> "
                              "<img src=\"data:image/png;base64,/wBB\" width=\"200\" "
                              "alt=\"pic one.png\"> "
                              "<img src=\"data:image/png;base64,/wBB\" width=\"320\" "
                              "alt=\"pic one.png\"> "
                              "<img src=\"data:image/png;base64,/wBB\" "
                              "alt=\"a &lt;caption&gt;\"> <img alt=\"missing.png\"> "
                              "<code>![[pic one.png]]</code> <a href=\"#e1\">T</a></p>"));
  EXPECT_THAT(LoadingAttributes(html), testing::IsEmpty());
}

TEST(HtmlExport, ABranchAThousandDeepIsWritten) {
  TEntryTreeNode root("");
  TEntryTreeNode *entry = &root;
  // Each pass makes the new entry the next parent. The last is d999 at depth 1000 with anchor
  // e1000, so the expected text below ties KMaxEntryDepth to 1000.
  for (int i = 0; i < KMaxEntryDepth; ++i)
    entry = Add(*entry, "d" + std::to_string(i), "## x");
  const std::string html = Page(root);
  // HTML has no heading below h6, so both the entry at depth 1000 and the ## heading under it stop
  // at h6.
  EXPECT_THAT(html, HasSubstr("<h6 id=\"e1000\">d999</h6>\n<h6>x</h6>"));
  EXPECT_THAT(html, testing::EndsWith("</html>\n"));
}

} // namespace
