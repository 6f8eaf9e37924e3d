#include "core/markdown/usynhighlightermarkdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

struct TTok {
  int Kind;
  int Length;
  friend bool operator==(const TTok &, const TTok &) = default;
};

const char *KindName(int kind) {
  static const char *names[] = {"Header",     "Bold", "Italic", "Code", "CodeFence", "Blockquote",
                                "ListMarker", "Text", "Space",  "Eol",  "CodeBlock", "Link"};
  return kind >= 0 && kind < static_cast<int>(std::size(names)) ? names[kind] : "?";
}

std::string Show(const std::vector<TTok> &tokens) {
  std::ostringstream out;
  for (const TTok &t : tokens)
    out << KindName(t.Kind) << "(" << t.Length << ") ";
  return out.str();
}

// Scans a line; also checks that tokens are contiguous and cover the line exactly.
std::vector<TTok> Scan(TSynMarkdownSyn &syn, const std::string &line) {
  std::vector<TTok> tokens;
  syn.SetLine(line, 0);
  int expectedPos = 0;
  while (!syn.GetEol()) {
    const char *start = nullptr;
    int length = 0;
    syn.GetTokenEx(start, length);
    EXPECT_EQ(syn.GetTokenPos(), expectedPos) << line;
    EXPECT_EQ(syn.GetToken(), line.substr(syn.GetTokenPos(), length)) << line;
    EXPECT_EQ(std::string(start, length), syn.GetToken());
    EXPECT_GT(length, 0) << line;
    tokens.push_back({syn.GetTokenKind(), length});
    expectedPos += length;
    syn.Next();
    if (tokens.size() > line.size() + 1) {
      ADD_FAILURE() << "scanner does not advance on: " << line;
      break;
    }
  }
  EXPECT_EQ(expectedPos, static_cast<int>(line.size())) << line;
  EXPECT_EQ(syn.GetTokenKind(), tkEol);
  EXPECT_EQ(syn.GetTokenPos(), static_cast<int>(line.size()));
  return tokens;
}

struct TLineCase {
  std::string Line;
  std::vector<TTok> Tokens;
};

class MarkdownLine : public testing::TestWithParam<TLineCase> {};

TEST_P(MarkdownLine, GivesTheseTokens) {
  TSynMarkdownSyn syn;
  const TLineCase &c = GetParam();
  const auto tokens = Scan(syn, c.Line);
  EXPECT_EQ(tokens, c.Tokens) << "line \"" << c.Line << "\" gave " << Show(tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MarkdownLine,
    testing::Values(
        TLineCase{"", {}}, TLineCase{"#", {{tkHeader, 1}}}, TLineCase{"#Title", {{tkHeader, 6}}},
        TLineCase{"  # Title", {{tkSpace, 2}, {tkText, 7}}}, TLineCase{"``", {{tkCode, 2}}},
        TLineCase{"`` x", {{tkCode, 2}, {tkSpace, 1}, {tkText, 1}}},
        TLineCase{"  ```x", {{tkSpace, 2}, {tkCode, 2}, {tkCode, 2}}},
        TLineCase{"- item", {{tkListMarker, 2}, {tkText, 4}}},
        TLineCase{"+ item", {{tkListMarker, 2}, {tkText, 4}}},
        TLineCase{"12. item", {{tkListMarker, 4}, {tkText, 4}}},
        TLineCase{"10.5 apples", {{tkText, 11}}}, TLineCase{"-item", {{tkText, 5}}},
        TLineCase{"* item *x*", {{tkListMarker, 2}, {tkText, 5}, {tkItalic, 3}}},
        TLineCase{"2 * 3", {{tkText, 2}, {tkItalic, 3}}},
        TLineCase{"snake_case_name", {{tkText, 5}, {tkItalic, 6}, {tkText, 4}}},
        TLineCase{"**bold** and *it*", {{tkBold, 8}, {tkSpace, 1}, {tkText, 4}, {tkItalic, 4}}},
        TLineCase{"**open", {{tkBold, 6}}}, TLineCase{"*a**", {{tkItalic, 3}, {tkItalic, 1}}},
        TLineCase{"a `b", {{tkText, 2}, {tkCode, 2}}},
        TLineCase{"> quote with **bold**", {{tkBlockquote, 21}}},
        // Fences: the fence line alone, info string included (the lines after it: FencedCode).
        TLineCase{"```", {{tkCodeFence, 3}}}, TLineCase{"```cpp x *y*", {{tkCodeFence, 12}}},
        TLineCase{"int x = 1;", {{tkText, 10}}},
        // Markers need the blank; "*" and "_" do not close each other; tabs are blanks.
        TLineCase{"1.item", {{tkText, 6}}}, TLineCase{"-", {{tkText, 1}}},
        TLineCase{"*x_", {{tkItalic, 3}}}, TLineCase{"__a__b", {{tkBold, 5}, {tkText, 1}}},
        TLineCase{"\t \tx", {{tkCodeBlock, 4}}},
        TLineCase{"a\tb *c*", {{tkText, 4}, {tkItalic, 3}}},
        // Multi-byte characters are ordinary bytes.
        TLineCase{"\xC3\xA4 **b**", {{tkText, 3}, {tkBold, 5}}},
        TLineCase{"*\xF0\x9F\x98\x80*", {{tkItalic, 6}}},
        // Links: [text](destination), <scheme:address>, and bare http:// and https:// addresses;
        // underscores and stars inside them are no emphasis.
        TLineCase{"see [the site](https://x.org/a_b) now",
                  {{tkText, 4}, {tkLink, 29}, {tkSpace, 1}, {tkText, 3}}},
        TLineCase{"[w](x_(y)) z", {{tkLink, 10}, {tkSpace, 1}, {tkText, 1}}},
        TLineCase{"a [b [c](d)", {{tkText, 5}, {tkLink, 6}}},
        // Images, and attachments shown in place, take their "!" along.
        TLineCase{"![alt](pic.png)", {{tkLink, 15}}},
        TLineCase{"see ![](a b.png)!", {{tkText, 4}, {tkLink, 12}, {tkText, 1}}},
        TLineCase{"![[photo.png]] x", {{tkLink, 14}, {tkSpace, 1}, {tkText, 1}}},
        TLineCase{"a![[p]]", {{tkText, 1}, {tkLink, 6}}},
        TLineCase{"!![](a)", {{tkText, 1}, {tkLink, 6}}},
        TLineCase{"![[]] ![[a]b]] ![[a] !x", {{tkText, 23}}},
        TLineCase{"* [a](b)", {{tkListMarker, 2}, {tkLink, 6}}},
        TLineCase{"<https://x.org/a_b>.", {{tkLink, 19}, {tkText, 1}}},
        TLineCase{"mail <mailto:a@b.c>", {{tkText, 5}, {tkLink, 14}}},
        TLineCase{"go to https://x.org/a_b.", {{tkText, 6}, {tkLink, 17}, {tkText, 1}}},
        TLineCase{"(see http://x.org/(a)).", {{tkText, 5}, {tkLink, 16}, {tkText, 2}}},
        TLineCase{"https://x.org", {{tkLink, 13}}},
        // Links to entries; an attachment shown in place ("![[...]]") is an image reference,
        // and what only looks like a link stays text.
        TLineCase{"see [[Plans|the plans]] and ![[pic.png]]",
                  {{tkText, 4}, {tkEntryLink, 19}, {tkSpace, 1}, {tkText, 4}, {tkLink, 12}}},
        TLineCase{"x [[Work\\/Plans]]", {{tkText, 2}, {tkEntryLink, 15}}},
        TLineCase{"[[]] [[a [b]]", {{tkText, 13}}},
        TLineCase{"`a`https://x.org", {{tkCode, 3}, {tkLink, 13}}},
        // What only looks like a link stays text, and emphasis still takes its whole span.
        TLineCase{"[a] (b) [c]d <x y> a < b", {{tkText, 24}}},
        TLineCase{"note: xhttps://a.b http:// <a:b", {{tkText, 31}}},
        TLineCase{"[a](b", {{tkText, 5}}}, TLineCase{"[a]](b)", {{tkText, 7}}},
        TLineCase{"*[a](b)*", {{tkItalic, 8}}}, TLineCase{"<b>bold</b>", {{tkText, 11}}},
        // Reference links, full and collapsed, and the definitions they point to (a whole line,
        // after at most three blanks); a lone "[ref]" or a label with nothing after its colon
        // is text.
        TLineCase{"see [the site][site] now",
                  {{tkText, 4}, {tkLink, 16}, {tkSpace, 1}, {tkText, 3}}},
        TLineCase{"[site][] x", {{tkLink, 8}, {tkSpace, 1}, {tkText, 1}}},
        TLineCase{"[site]: https://x.org/a_b \"Title\"", {{tkLink, 33}}},
        TLineCase{"   [site]:<x>", {{tkLink, 13}}}, TLineCase{"    [site]: x", {{tkCodeBlock, 13}}},
        TLineCase{"[a][b [c]", {{tkText, 9}}}, TLineCase{"[site]:", {{tkText, 7}}},
        TLineCase{"[]: x", {{tkText, 5}}},
        // Tilde fences, info string included, backticks too.
        TLineCase{"~~~", {{tkCodeFence, 3}}}, TLineCase{"~~~ `a` b", {{tkCodeFence, 9}}},
        TLineCase{"~~ a", {{tkText, 4}}},
        // Four columns of indentation make code at the start of a text; a tab counts to four.
        TLineCase{"    int x = *p;", {{tkCodeBlock, 15}}},
        TLineCase{"\tint x;", {{tkCodeBlock, 7}}}, TLineCase{"  \tx", {{tkCodeBlock, 4}}},
        TLineCase{"   three", {{tkSpace, 3}, {tkText, 5}}}, TLineCase{"    ", {{tkSpace, 4}}}));

TEST(MarkdownHighlighter, ReportsTheAttributeOfEachKind) {
  TSynMarkdownSyn syn;
  const struct {
    std::string Line;
    TSynHighlighterAttributes *Attribute;
  } cases[] = {
      {"# h", syn.HeaderAttri()},    {"**b**", syn.BoldAttri()},    {"*i*", syn.ItalicAttri()},
      {"`c`", syn.CodeAttri()},      {"```", syn.CodeFenceAttri()}, {"> q", syn.BlockquoteAttri()},
      {"- ", syn.ListMarkerAttri()}, {"text", syn.TextAttri()},     {" ", syn.SpaceAttri()},
      {"", syn.TextAttri()},         {"<ab:c>", syn.LinkAttri()},   {"[[a]]", syn.EntryLinkAttri()},
  };
  for (const auto &c : cases) {
    syn.ResetRange(); // "```" opens a fence
    syn.SetLine(c.Line, 3);
    EXPECT_EQ(syn.GetTokenAttribute(), c.Attribute) << c.Line;
  }
  syn.SetRange(3);
  syn.SetLine("code", 3);
  EXPECT_EQ(syn.GetTokenAttribute(), syn.CodeBlockAttri());
  EXPECT_EQ(syn.LineNumber(), 3);

  // A link to no entry looks broken, once someone can tell.
  syn.ResetRange();
  syn.SetEntryLinkCheck([](std::string_view link) { return link == "[[yes|shown]]"; });
  for (const auto &[line, attribute] :
       {std::pair{"[[yes|shown]]", syn.EntryLinkAttri()}, {"[[no]]", syn.BrokenLinkAttri()}}) {
    syn.SetLine(line, 0);
    EXPECT_EQ(syn.GetTokenAttribute(), attribute) << line;
  }
}

TEST(MarkdownHighlighter, HasItsAttributesInOrder) {
  TSynMarkdownSyn syn;
  struct TExpected {
    const char *Name;
    std::optional<TSynColor> Fg, Bg;
    TSynFontStyles Style;
  };
  const TSynColor navy{0, 0, 128}, lightGrey{232, 232, 232};
  const TExpected expected[] = {
      {"Header", navy, {}, fsBold},
      {"Bold", {}, {}, fsBold},
      {"Italic", {}, {}, fsItalic},
      {"Code", TSynColor{128, 0, 0}, lightGrey, 0},
      {"CodeFence", TSynColor{128, 128, 128}, lightGrey, 0},
      {"Blockquote", TSynColor{0, 128, 0}, {}, fsItalic},
      {"ListMarker", navy, {}, fsBold},
      {"Text", {}, {}, 0},
      {"Space", {}, {}, 0},
      {"CodeBlock", TSynColor{128, 0, 0}, lightGrey, 0},
      {"Link", TSynColor{0, 0, 255}, {}, fsUnderline},
      {"EntryLink", TSynColor{0, 0, 255}, {}, fsUnderline},
      {"BrokenLink", TSynColor{0xc4, 0x1a, 0x1a}, {}, fsUnderline},
  };
  ASSERT_EQ(syn.AttrCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < syn.AttrCount(); ++i) {
    const TSynHighlighterAttributes *a = syn.Attribute(i);
    EXPECT_EQ(a->Name(), expected[i].Name);
    EXPECT_EQ(a->StoredName(), expected[i].Name);
    EXPECT_EQ(a->Foreground(), expected[i].Fg) << a->Name();
    EXPECT_EQ(a->Background(), expected[i].Bg) << a->Name();
    EXPECT_EQ(a->Style(), expected[i].Style) << a->Name();
  }
  EXPECT_EQ(syn.AttributeByStoredName("CodeFence"), syn.CodeFenceAttri());
  EXPECT_EQ(syn.AttributeByStoredName("CodeBlock"), syn.CodeBlockAttri());
  EXPECT_EQ(syn.AttributeByStoredName("Link"), syn.LinkAttri());
}

// WCAG 2 contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their relative luminances.
double Luminance(const TSynColor &c) {
  auto channel = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B);
}
double Contrast(const TSynColor &a, const TSynColor &b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(MarkdownHighlighter, ContrastRatioIsWcags) {
  EXPECT_NEAR(Contrast({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(Contrast({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
  EXPECT_NEAR(Contrast({118, 118, 118}, {255, 255, 255}), 4.54, 0.01); // the usual 4.5 grey
}

// On a dark ground every kind keeps its meaning (colour where it had one, the same style) in
// colours that read at 4.5:1 or more against the ground they are painted on: their own code
// ground, or any dark editor ground up to the limit. Switching back gives the usual set again.
TEST(MarkdownHighlighter, DarkGroundsGetAMatchingSetOfReadableColours) {
  TSynMarkdownSyn light, dark;
  int told = 0;
  dark.AddChangeListener([&told] { ++told; });
  dark.SetDarkGround(true);
  EXPECT_EQ(told, 1) << "one switch, one repaint";
  dark.SetDarkGround(true);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(dark.DarkGround());
  EXPECT_FALSE(light.DarkGround());
  ASSERT_EQ(dark.AttrCount(), light.AttrCount());
  int coloured = 0;
  for (int i = 0; i < dark.AttrCount(); ++i) {
    const TSynHighlighterAttributes *d = dark.Attribute(i), *l = light.Attribute(i);
    SCOPED_TRACE(d->Name());
    EXPECT_EQ(d->Foreground().has_value(), l->Foreground().has_value());
    EXPECT_EQ(d->Background().has_value(), l->Background().has_value());
    EXPECT_EQ(d->Style(), l->Style());
    if (!d->Foreground())
      continue;
    ++coloured;
    EXPECT_NE(d->Foreground(), l->Foreground());
    if (d->Background()) {
      EXPECT_GE(Contrast(*d->Foreground(), *d->Background()), 4.5);
      EXPECT_LT(Luminance(*d->Background()), 0.18) << "a dark code ground";
      continue;
    }
    for (int grey = 0; grey <= TSynMarkdownSyn::DarkGroundLimit; grey += 6) {
      const auto g = static_cast<std::uint8_t>(grey);
      EXPECT_GE(Contrast(*d->Foreground(), {g, g, g}), 4.5) << "on grey " << grey;
    }
    // Desktop dark grounds are often tinted: Breeze's and Adwaita's.
    for (const TSynColor ground :
         {TSynColor{0x23, 0x26, 0x29}, TSynColor{0x24, 0x24, 0x24}, TSynColor{0x2d, 0x2d, 0x30}})
      EXPECT_GE(Contrast(*d->Foreground(), ground), 4.5);
  }
  EXPECT_EQ(coloured, 9);
  dark.SetDarkGround(false);
  for (int i = 0; i < dark.AttrCount(); ++i) {
    EXPECT_EQ(dark.Attribute(i)->Foreground(), light.Attribute(i)->Foreground());
    EXPECT_EQ(dark.Attribute(i)->Background(), light.Attribute(i)->Background());
  }
  EXPECT_EQ(told, 2);
}

TEST(MarkdownHighlighter, FixedProperties) {
  TSynMarkdownSyn syn;
  EXPECT_EQ(TSynMarkdownSyn::GetLanguageNameStatic(), "Markdown");
  EXPECT_EQ(syn.GetLanguageName(), "Markdown");
  EXPECT_EQ(syn.DefaultFilter(), "Markdown files (*.md,*.markdown)|*.md;*.markdown");

  const TSynIdentChars ident = syn.GetIdentChars();
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(ident.test(c), c >= 33) << c;
}

TEST(MarkdownHighlighter, AttributeChangesReachListeners) {
  TSynMarkdownSyn syn;
  int calls = 0;
  const int id = syn.AddChangeListener([&] { ++calls; });
  syn.CodeAttri()->SetForeground(TSynColor{1, 2, 3});
  syn.CodeAttri()->SetForeground(TSynColor{1, 2, 3}); // no change, no call
  syn.HeaderAttri()->SetStyle(fsItalic);
  EXPECT_EQ(calls, 2);
  syn.RemoveChangeListener(id);
  syn.TextAttri()->SetStyle(fsBold);
  EXPECT_EQ(calls, 2);
}

constexpr int AfterText = TSynMarkdownSyn::RangeAfterText;
constexpr int InList = TSynMarkdownSyn::RangeInList;
constexpr int Tilde = TSynMarkdownSyn::RangeTildeFence;

// Lines in order, as the editor shows them: tokens of each line and the state after it.
struct TDocLine {
  std::string Line;
  std::vector<TTok> Tokens;
  int RangeAfter;
};

TEST(MarkdownHighlighter, FencedCodeBlocksCarryTheirStateFromLineToLine) {
  const std::vector<std::vector<TDocLine>> documents = {
      // Between two fences every line is code, whatever it starts with; empty lines too.
      {{"```", {{tkCodeFence, 3}}, 3},
       {"# not a header", {{tkCodeBlock, 14}}, 3},
       {"- x *y* [a](b)", {{tkCodeBlock, 14}}, 3},
       {"", {}, 3},
       {"  ```", {{tkCodeBlock, 5}}, 3}, // fences count only from the line's first byte
       {"``` x", {{tkCodeBlock, 5}}, 3}, // a closing fence has nothing after it but blanks
       {"```  ", {{tkCodeFence, 5}}, 0},
       {"# header", {{tkHeader, 8}}, 0}},
      // A block opened by four backticks needs four to close; an info string is allowed.
      {{"````md", {{tkCodeFence, 6}}, 4},
       {"```", {{tkCodeBlock, 3}}, 4},
       {"`````", {{tkCodeFence, 5}}, 0},
       {"*a*", {{tkItalic, 3}}, AfterText}},
      // Backticks after the fence make it no opening fence (it still looks like one).
      {{"```a```", {{tkCodeFence, 7}}, 0}, {"*a*", {{tkItalic, 3}}, AfterText}},
      // A block that is never closed runs to the end.
      {{"```", {{tkCodeFence, 3}}, 3}, {"x", {{tkCodeBlock, 1}}, 3}},
      // Tilde fences close only with tildes, backticks inside are code.
      {{"~~~~ `x`", {{tkCodeFence, 8}}, 4 | Tilde},
       {"```", {{tkCodeBlock, 3}}, 4 | Tilde},
       {"~~~", {{tkCodeBlock, 3}}, 4 | Tilde},
       {"~~~~~ ", {{tkCodeFence, 6}}, 0},
       {"    code", {{tkCodeBlock, 8}}, 0}},
  };
  for (const auto &document : documents) {
    // One highlighter going down the lines, and a fresh one per line told the state the line
    // starts in (as the editor does when it rescans a single line) give the same tokens.
    TSynMarkdownSyn running;
    int range = 0;
    for (const TDocLine &line : document) {
      TSynMarkdownSyn fresh;
      fresh.SetRange(range);
      const auto tokens = Scan(running, line.Line);
      EXPECT_EQ(tokens, line.Tokens) << "line \"" << line.Line << "\" gave " << Show(tokens);
      EXPECT_EQ(Show(Scan(fresh, line.Line)), Show(tokens)) << line.Line;
      EXPECT_EQ(running.GetRange(), line.RangeAfter) << line.Line;
      EXPECT_EQ(fresh.GetRange(), line.RangeAfter) << line.Line;
      range = running.GetRange();
    }
  }
}

// An indented line is code only where no paragraph or list item goes on: after a blank line, a
// header, a fence or code; a paragraph line or a list item makes it a continuation instead.
TEST(MarkdownHighlighter, IndentedCodeBlocksFollowWhatCameBefore) {
  const std::vector<std::vector<TDocLine>> documents = {
      {{"    first", {{tkCodeBlock, 9}}, 0},
       {"", {}, 0},
       {"\tsecond *x*", {{tkCodeBlock, 11}}, 0},
       {"text", {{tkText, 4}}, AfterText},
       {"    lazy *x*", {{tkSpace, 4}, {tkText, 5}, {tkItalic, 3}}, AfterText},
       {"", {}, 0},
       {"    code", {{tkCodeBlock, 8}}, 0}},
      {{"# Title", {{tkHeader, 7}}, 0}, {"    code", {{tkCodeBlock, 8}}, 0}},
      {{"- item", {{tkListMarker, 2}, {tkText, 4}}, AfterText | InList},
       {"", {}, InList},
       {"    more", {{tkSpace, 4}, {tkText, 4}}, AfterText | InList},
       {"", {}, InList},
       {"        code", {{tkCodeBlock, 12}}, InList},
       {"end", {{tkText, 3}}, AfterText},
       {"", {}, 0},
       {"    code", {{tkCodeBlock, 8}}, 0}},
      {{"```", {{tkCodeFence, 3}}, 3},
       {"```", {{tkCodeFence, 3}}, 0},
       {"    code", {{tkCodeBlock, 8}}, 0}},
      {{"[a]: x", {{tkLink, 6}}, 0}, {"    code", {{tkCodeBlock, 8}}, 0}},
  };
  for (const auto &document : documents) {
    TSynMarkdownSyn running;
    int range = 0;
    for (const TDocLine &line : document) {
      TSynMarkdownSyn fresh;
      fresh.SetRange(range);
      const auto tokens = Scan(running, line.Line);
      EXPECT_EQ(tokens, line.Tokens) << "line \"" << line.Line << "\" gave " << Show(tokens);
      EXPECT_EQ(Show(Scan(fresh, line.Line)), Show(tokens)) << line.Line;
      EXPECT_EQ(running.GetRange(), line.RangeAfter) << line.Line;
      range = running.GetRange();
    }
  }
}

// Outside a fence only the kind of line passes on (text or not, in a list or not): an unclosed
// span does not; ResetRange leaves a fence.
TEST(MarkdownHighlighter, OutsideFencesLinesAreIndependent) {
  TSynMarkdownSyn fresh, used;
  for (const char *before : {"**open", "`open", "> q", "[a](", "<https://x"}) {
    Scan(used, before);
    EXPECT_EQ(used.GetRange(), TSynMarkdownSyn::RangeAfterText) << before;
    EXPECT_EQ(Show(Scan(used, "a *b* `c`")), Show(Scan(fresh, "a *b* `c`"))) << before;
  }
  Scan(used, "```");
  used.ResetRange();
  EXPECT_EQ(Show(Scan(used, "a *b* `c`")), Show(Scan(fresh, "a *b* `c`")));
  used.SetRange(-1);
  EXPECT_EQ(used.GetRange(), 0);
}

} // namespace
