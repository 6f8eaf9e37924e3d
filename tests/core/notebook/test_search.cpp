// The search: hits, paths and excerpts, and the fast matcher against the plain method of
// lower-casing every text and searching the copy.
#include "core/notebook/udatamodel.h"
#include "core/notebook/usearch.h"
#include "core/notebook/usearchtext.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <random>
#include <string>
#include <vector>

namespace {

// ---- The plain method, written as simply as possible ----

struct TRefChar {
  // Raw holds the character's bytes as they stand in the text, Lower the bytes of its lower case.
  // The two can differ in length: "Ⱥ" takes two bytes, "ⱥ" three, so an offset into the lower-case
  // copy is no offset into the text.
  std::string Raw, Lower;
};

// Splits text into characters without losing a byte: the Raw parts joined give the text again,
// even where it is not UTF-8. The other reference functions are all built on this split, so they
// agree on what one character is.
std::vector<TRefChar> RefChars(const std::string &text) {
  std::vector<TRefChar> chars;
  const auto *p = reinterpret_cast<const utf8proc_uint8_t *>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t code = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(text.size() - i), &code);
    if (n <= 0) { // a byte outside well-formed UTF-8 is a character of its own
      // The byte is its own lower case, so it can match nothing but the same byte.
      chars.push_back({text.substr(i, 1), text.substr(i, 1)});
      // Goes on by a single byte, so that whatever follows is decoded afresh: the cut-off
      // "\xE2\x82" becomes two characters, and a letter after it is still recognised.
      ++i;
      continue;
    }
    // Four bytes are the longest UTF-8 form of a code point. No terminator is written, so the
    // string below is built with the length m.
    utf8proc_uint8_t buf[4];
    // Maps one code point to one code point, so the lower-case copy has as many characters as the
    // text, whatever happens to its bytes.
    const utf8proc_ssize_t m = utf8proc_encode_char(utf8proc_tolower(code), buf);
    chars.push_back({text.substr(i, static_cast<std::size_t>(n)),
                     std::string(reinterpret_cast<char *>(buf), static_cast<std::size_t>(m))});
    i += static_cast<std::size_t>(n);
  }
  return chars;
}

// A well-formed character beyond ASCII takes at least two bytes, so a one-byte Raw from 0x80 up
// can only come from the branch for undecodable bytes. Empty text counts as well-formed.
bool WellFormed(const std::string &text) {
  for (const TRefChar &c : RefChars(text))
    if (c.Raw.size() == 1 && static_cast<unsigned char>(c.Raw[0]) >= 0x80)
      return false;
  return true;
}

std::string RefLower(const std::string &text) {
  std::string out;
  for (const TRefChar &c : RefChars(text))
    out += c.Lower;
  return out;
}

// q must be lower-cased already. The test for an empty q is needed because find would report an
// empty string at position 0 of any text.
bool RefMatches(const std::string &text, const std::string &q) {
  return !q.empty() && RefLower(text).find(q) != std::string::npos;
}

// Builds the excerpt: the match with up to 25 characters on either side, dots where text was cut
// off, line breaks removed. Without a match the result is empty.
std::string RefSnippet(const std::string &content, const std::string &q) {
  const std::vector<TRefChar> chars = RefChars(content);
  std::string lowered;
  std::vector<std::size_t> charAt; // byte of the lower-case copy -> 1-based character position
  for (std::size_t i = 0; i < chars.size(); ++i) {
    lowered += chars[i].Lower;
    // Gives each byte just added the position of its character. For "äb" the copy has three bytes
    // and charAt becomes 1, 1, 2, so a match found at byte 2 is character 2.
    charAt.resize(lowered.size(), i + 1);
  }
  const std::size_t at = q.empty() ? std::string::npos : lowered.find(q);
  if (at == std::string::npos)
    return "";
  const long p = static_cast<long>(charAt[at]);
  const long n = static_cast<long>(chars.size());
  const long m = static_cast<long>(RefChars(q).size());
  // The window runs from first up to, but not including, stop, in 1-based positions. With one
  // character, 25 more, "KEY" and another 25, n is 54 and p is 27: first is 2, so dots go in
  // front, and stop is 55, one past the end, so none follow.
  const long first = std::max(p - 25, 1L), stop = std::min(p + m + 25, n + 1);
  std::string result = first > 1 ? "..." : "";
  for (long i = first; i < stop; ++i)
    result += chars[static_cast<std::size_t>(i - 1)].Raw;
  if (stop <= n)
    result += "...";
  // Cleans after cutting, so a carriage return still counts as one of the 25 characters although
  // it is not shown.
  std::string cleaned;
  for (const char c : result)
    if (c == '\n')
      cleaned += ' ';
    else if (c != '\r')
      cleaned += c;
  return cleaned;
}

// ---- Fixtures ----

struct THit {
  // The parts of a search result that can be written down in a table; the node pointer is left out
  // and checked separately. In the cases below Kind is 0 for a match in the title, 1 in the
  // content and 2 in both, and a match in the title alone has no excerpt.
  std::string Path;
  int32_t Kind;
  std::string Snippet;
  bool operator==(const THit &) const = default;
};

// Lets GoogleTest print hits readably when two lists differ.
std::ostream &operator<<(std::ostream &out, const THit &h) {
  return out << "{" << h.Path << ", " << h.Kind << ", \"" << h.Snippet << "\"}";
}

std::vector<THit> Hits(TEntryTreeNode *root, const std::string &query) {
  std::vector<THit> hits;
  for (const TSearchResult &r : SearchEntries(root, query))
    hits.push_back({r.Path, r.MatchKind, r.Snippet});
  return hits;
}

// The parent owns the new entry; the pointer returned is borrowed and good for as long as the tree
// keeps the entry.
TEntryTreeNode *Add(TEntryTreeNode *parent, const std::string &title,
                    const std::string &content = "") {
  TEntryTreeNode *e = parent->AddChild(std::make_unique<TEntryTreeNode>(title));
  e->Content = content;
  return e;
}

// ---- Cases ----

TEST(Search, FindsEntriesAsTheUserExpects) {
  // Some cases rest on details of this tree. "work" finds one entry although the paths of two more
  // contain it, since paths are not searched. " milk" skips the entry titled "milk", so blanks in
  // a query count. "d\nb" finds nothing because the content has "\r\n" there: the text is searched
  // as stored, not as the excerpt shows it.
  TEntryTreeNode root("Notes");
  TEntryTreeNode *work = Add(&root, "Work", "buy Milk today");
  Add(work, "milk", "");
  Add(work, "Shopping", "MILK\nand\r\nbread");
  Add(&root, "Äpfel", "grüne ÄPFEL");
  Add(&root, "Straße", "GROẞE Σοφία");
  Add(&root, "dull", "nothing here");

  const struct {
    std::string Query;
    std::vector<THit> Expected;
  } cases[] = {
      {"MILK",
       {{"Notes > Work", 1, "buy Milk today"},
        {"Notes > Work > milk", 0, ""},
        {"Notes > Work > Shopping", 1, "MILK and bread"}}},
      {"äpfel", {{"Notes > Äpfel", 2, "grüne ÄPFEL"}}},
      {"ÄPFEL", {{"Notes > Äpfel", 2, "grüne ÄPFEL"}}},
      {"große", {{"Notes > Straße", 1, "GROẞE Σοφία"}}}, // capital sharp s lowers to ß
      {"ΣΟΦΊΑ", {{"Notes > Straße", 1, "GROẞE Σοφία"}}},
      {"work", {{"Notes > Work", 0, ""}}},
      {"notes", {{"Notes", 0, ""}}}, // the root takes part
      {" milk", {{"Notes > Work", 1, "buy Milk today"}}},
      {"milk ", {{"Notes > Work", 1, "buy Milk today"}}},
      {"d\nb", {}},
      {"", {}},
      {"   ", {}},
      {" \t\n\r", {}},
      {"nope", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Hits(&root, c.Query), c.Expected) << "query \"" << c.Query << "\"";
  EXPECT_TRUE(SearchEntries(nullptr, "x").empty());
  const std::vector<TSearchResult> results = SearchEntries(&root, "notes");
  ASSERT_EQ(results.size(), 1u);
  // The result points at the entry in the tree itself, not at a copy.
  EXPECT_EQ(results[0].Node, &root);
}

// An entry comes before its children, and its whole subtree before its next sibling.
TEST(Search, HitsComeInTreeOrder) {
  TEntryTreeNode root("r");
  TEntryTreeNode *a = Add(&root, "a x");
  TEntryTreeNode *a1 = Add(a, "a1 x");
  Add(a1, "a11 x");
  Add(a, "a2 x");
  Add(&root, "b x");
  std::vector<std::string> paths;
  for (const TSearchResult &r : SearchEntries(&root, "X"))
    paths.push_back(r.Path);
  EXPECT_EQ(paths, (std::vector<std::string>{"r > a x", "r > a x > a1 x", "r > a x > a1 x > a11 x",
                                             "r > a x > a2 x", "r > b x"}));
}

// A search the window no longer wants stops at the next entry; an uncancelled flag changes nothing.
TEST(Search, StopsWhenCancelled) {
  TEntryTreeNode root("r x");
  TEntryTreeNode *a = Add(&root, "a x");
  Add(a, "a1 x");
  Add(&root, "b x");
  const std::atomic<bool> going{false}, cancelled{true};
  // All four entries contain the letter, so the full search gives four hits to compare the stopped
  // one with.
  EXPECT_EQ(SearchEntries(&root, "x", &going).size(), 4u);
  const std::vector<TSearchResult> stopped = SearchEntries(&root, "x", &cancelled);
  ASSERT_EQ(stopped.size(), 1u); // the entry it was in when it looked
  EXPECT_EQ(stopped[0].Node, &root);
}

// Each side has exactly 25 characters, so a single character more must bring the dots. The text
// before the key takes 29 bytes, so counting bytes would cut it too early.
TEST(Search, ExcerptsCountCharactersNotBytes) {
  const std::string before25 = "äöüßabcdefghijklmnopqrstu"; // 25 characters, more bytes
  const std::string after25 = "ÄÖÜẞ😀bcdefghijklmnopqrstu";
  const struct {
    std::string Content, Expected;
  } cases[] = {
      {before25 + "KEY" + after25, before25 + "KEY" + after25},
      {"x" + before25 + "KEY" + after25, "..." + before25 + "KEY" + after25},
      {before25 + "KEY" + after25 + "x", before25 + "KEY" + after25 + "..."},
      {"xy" + before25 + "KEY" + after25 + "yx", "..." + before25 + "KEY" + after25 + "..."},
      {"KEY", "KEY"},
      {"a\nb\r\nKEY\rc", "a b KEYc"},
      {"key key", "key key"}, // the first match counts
      {"nothing", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(MakeSnippet(c.Content, "key"), c.Expected) << c.Content;
    // Checks the plain method against the same written results, since the random comparison below
    // relies on it.
    EXPECT_EQ(MakeSnippet(c.Content, "key"), RefSnippet(c.Content, "key")) << c.Content;
  }
}

TEST(Search, LowerCasesWithoutLanguageRules) {
  // Every capital sigma becomes "σ", even at the end of a word, and "İ" becomes a plain "i"
  // without a combining dot. A byte outside UTF-8 passes through unchanged.
  EXPECT_EQ(LowerCaseUtf8("ÄÖÜ ẞ İ K Ⱥ ΣΑΣ ABC \xFF"), "äöü ß i k ⱥ σασ abc \xFF");
  EXPECT_TRUE(TextMatches("KELVIN", "k"));
  EXPECT_FALSE(TextMatches("anything", ""));
  EXPECT_FALSE(TextMatches("MILK", "MILK")); // the query is taken as already lower-cased
}

// The fast matcher gives exactly what the plain method gives, on texts built from the awkward
// pieces: letters whose lower case has another UTF-8 length, final sigma, bytes outside UTF-8.
TEST(Search, FastMatcherAgreesWithThePlainMethod) {
  // Pieces can also combine: "\xC3" followed by "\xA4" makes a valid "ä". "\xE2\x82" is a
  // three-byte character cut short, and "\xED\xA0\x80" a surrogate, which UTF-8 forbids.
  const std::vector<std::string> pieces = {"a",        "A",
                                           "b",        "i",
                                           "I",        "İ",
                                           "k",        "K",
                                           "K",        "s",
                                           "S",        "ß",
                                           "ẞ",        "σ",
                                           "Σ",        "ς",
                                           "ä",        "Ä",
                                           "Ⱥ",        "ⱥ",
                                           "Ω",        "ω",
                                           "Å",        "å",
                                           "😀",        " ",
                                           "\n",       "\r",
                                           "\t",       "\xFF",
                                           "\xC3",     "\xA4",
                                           "\xE2\x82", "\xED\xA0\x80",
                                           "ab",       "AB"};
  // The fixed seed gives the same texts in every run, so a failing round can be repeated.
  std::mt19937 random(20261215);
  auto pick = [&](std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i)
      s += pieces[random() % pieces.size()];
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = pick(random() % 90);
    std::string query;
    // The cut goes by bytes and may split a character. The second half of "Ä" stays as it is when
    // lower-cased alone, while in the lowered text that byte has changed, so even a piece of the
    // text may not be found; both methods must agree on that too.
    if (round % 3 == 0 && !text.empty()) { // a piece of the text itself, in any case
      const std::size_t from = random() % text.size();
      query = RefLower(text.substr(from, 1 + random() % 6));
    } else {
      query = RefLower(pick(1 + random() % 3));
    }
    ASSERT_EQ(TextMatches(text, query), RefMatches(text, query))
        << testing::PrintToString(text) << " / " << testing::PrintToString(query);
    if (WellFormed(query)) { // an excerpt needs the match to start on a character
      ASSERT_EQ(MakeSnippet(text, query), RefSnippet(text, query))
          << testing::PrintToString(text) << " / " << testing::PrintToString(query);
    }
  }
}

} // namespace
