// The search over all entries. It runs on every keystroke, so it never builds the lower-case copy
// of a text: it scans the text itself for the bytes a match can begin with and compares character
// by character from there, lower-casing as it goes. The results are exactly those of lower-casing
// every text and searching the copy.
#include "core/notebook/usearch.h"
#include "core/notebook/usearchtext.h"
#include "core/text/uutf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A byte that is not part of a well-formed UTF-8 sequence is a character of its own that
// lower-cases to itself; it gets a number outside the code point range so it equals no character.
constexpr int32_t kRawByte = 0x200000;

struct TChar {
  int32_t Code;
  int Length;
};

inline TChar DecodeAt(const unsigned char *p, const unsigned char *end) {
  if (*p < 0x80)
    return {*p, 1};
  utf8proc_int32_t code = 0;
  const utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &code);
  if (n <= 0)
    return {kRawByte + *p, 1};
  return {code, static_cast<int>(n)};
}

inline int32_t LowerChar(int32_t code) {
  if (code < 0x80)
    return code >= 'A' && code <= 'Z' ? code + 32 : code;
  if (code >= kRawByte)
    return code;
  return utf8proc_tolower(code);
}

void AppendChar(std::string &out, int32_t code) {
  if (code >= kRawByte) {
    out += static_cast<char>(code - kRawByte);
    return;
  }
  utf8proc_uint8_t buf[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(code, buf);
  out.append(reinterpret_cast<const char *>(buf), static_cast<std::size_t>(n));
}

// Every character whose lower-case form differs from itself, as (lower-case form, character),
// sorted. Built once, on the first search.
const std::vector<std::pair<int32_t, int32_t>> &LowerCasePreimages() {
  static const std::vector<std::pair<int32_t, int32_t>> table = [] {
    std::vector<std::pair<int32_t, int32_t>> t;
    for (int32_t code = 0; code <= 0x10FFFF; ++code) {
      if (code >= 0xD800 && code <= 0xDFFF)
        continue;
      const int32_t lower = utf8proc_tolower(code);
      if (lower != code)
        t.emplace_back(lower, code);
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// The first bytes of the UTF-8 form of every character whose lower-case form is code.
std::vector<unsigned char> LeadBytesLoweringTo(int32_t code, bool &allAscii) {
  std::vector<int32_t> sources;
  if (LowerChar(code) == code)
    sources.push_back(code);
  const auto &table = LowerCasePreimages();
  for (auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(code, int32_t{-1}));
       it != table.end() && it->first == code; ++it)
    sources.push_back(it->second);
  std::vector<unsigned char> leads;
  allAscii = true;
  for (const int32_t source : sources) {
    std::string encoded;
    AppendChar(encoded, source);
    const auto lead = static_cast<unsigned char>(encoded[0]);
    allAscii = allAscii && encoded.size() == 1;
    if (std::find(leads.begin(), leads.end(), lead) == leads.end())
      leads.push_back(lead);
  }
  return leads;
}

// One lower-cased query, prepared once per search.
class TQueryMatcher {
public:
  explicit TQueryMatcher(const std::string &loweredQuery) : FQuery(loweredQuery) {
    const auto *p = reinterpret_cast<const unsigned char *>(loweredQuery.data());
    const unsigned char *end = p + loweredQuery.size();
    while (p < end) {
      const TChar c = DecodeAt(p, end);
      if (c.Code >= kRawByte)
        FFast = false;
      FChars.push_back(c.Code);
      p += c.Length;
    }
    if (FChars.empty() || !FFast)
      return;
    bool firstAscii = false, secondAscii = false;
    FLeads = LeadBytesLoweringTo(FChars[0], firstAscii);
    // The scan tests up to three lead bytes; today's tables never need more.
    if (FLeads.size() > 3)
      FFast = false;
    // With a first character that is always one byte long, the second character's lead byte
    // follows directly: two bytes to test before comparing.
    if (firstAscii && FChars.size() > 1)
      FSecondLeads = LeadBytesLoweringTo(FChars[1], secondAscii);
    if (FSecondLeads.size() > 3)
      FSecondLeads.clear();
  }

  // The byte range of the first match of the query in the lower-case form of text.
  bool Find(const std::string &text, std::size_t &begin, std::size_t &end) const {
    if (FChars.empty())
      return false;
    if (!FFast)
      return FindBytewise(text, begin, end);
    if (FLeads.empty())
      return false; // nothing lower-cases to the first character
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t len = text.size();
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = NextCandidate(s, len, from);
      if (at >= len)
        return false;
      if (MatchesAt(s, len, at, end)) {
        begin = at;
        return true;
      }
      from = at + 1;
    }
  }

private:
  // Candidates are positions of a byte that can begin a character lowering to the query's first
  // one. Such a byte is never a continuation byte, so it always starts a character of the text.
  std::size_t NextCandidate(const unsigned char *s, std::size_t len, std::size_t i) const {
    const bool pair = !FSecondLeads.empty();
    const unsigned char a0 = FLeads[0], a1 = FLeads[FLeads.size() > 1 ? 1 : 0],
                        a2 = FLeads[FLeads.size() > 2 ? 2 : 0];
    unsigned char b0 = 0, b1 = 0, b2 = 0;
    if (pair) {
      b0 = FSecondLeads[0];
      b1 = FSecondLeads[FSecondLeads.size() > 1 ? 1 : 0];
      b2 = FSecondLeads[FSecondLeads.size() > 2 ? 2 : 0];
    }
#if defined(__SSE2__)
    const __m128i va0 = _mm_set1_epi8(static_cast<char>(a0)),
                  va1 = _mm_set1_epi8(static_cast<char>(a1)),
                  va2 = _mm_set1_epi8(static_cast<char>(a2));
    if (pair) {
      const __m128i vb0 = _mm_set1_epi8(static_cast<char>(b0)),
                    vb1 = _mm_set1_epi8(static_cast<char>(b1)),
                    vb2 = _mm_set1_epi8(static_cast<char>(b2));
      for (; i + 17 <= len; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 1));
        const __m128i m1 = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, va0), _mm_cmpeq_epi8(v, va1)), _mm_cmpeq_epi8(v, va2));
        const __m128i m2 = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(w, vb0), _mm_cmpeq_epi8(w, vb1)), _mm_cmpeq_epi8(w, vb2));
        const int mask = _mm_movemask_epi8(_mm_and_si128(m1, m2));
        if (mask)
          return i + static_cast<std::size_t>(__builtin_ctz(mask));
      }
    } else {
      for (; i + 16 <= len; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va0), _mm_cmpeq_epi8(v, va1)),
                                       _mm_cmpeq_epi8(v, va2));
        const int mask = _mm_movemask_epi8(m);
        if (mask)
          return i + static_cast<std::size_t>(__builtin_ctz(mask));
      }
    }
#endif
    for (; i < len; ++i) {
      const unsigned char c = s[i];
      if (c != a0 && c != a1 && c != a2)
        continue;
      if (!pair)
        return i;
      if (i + 1 < len) {
        const unsigned char d = s[i + 1];
        if (d == b0 || d == b1 || d == b2)
          return i;
      }
    }
    return len;
  }

  bool MatchesAt(const unsigned char *s, std::size_t len, std::size_t at, std::size_t &end) const {
    const unsigned char *p = s + at;
    const unsigned char *stop = s + len;
    for (const int32_t want : FChars) {
      if (p >= stop)
        return false;
      if (*p < 0x80) {
        const int32_t c = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
        if (c != want)
          return false;
        ++p;
        continue;
      }
      const TChar c = DecodeAt(p, stop);
      if (LowerChar(c.Code) != want)
        return false;
      p += c.Length;
    }
    end = static_cast<std::size_t>(p - s);
    return true;
  }

  // A query holding ill-formed UTF-8 matches byte for byte in the lower-case copy; such a query
  // does not come from the search field, so simplicity wins here.
  bool FindBytewise(const std::string &text, std::size_t &begin, std::size_t &end) const {
    const std::string lowered = LowerCaseUtf8(text);
    const std::size_t at = lowered.find(FQuery);
    if (at == std::string::npos)
      return false;
    // Map the byte range in the copy back to whole characters of the text.
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *stop = s + text.size();
    std::size_t inText = 0, inCopy = 0, lastStart = 0;
    std::string one;
    auto advance = [&](std::size_t target) {
      while (inCopy < target && inText < text.size()) {
        const TChar c = DecodeAt(s + inText, stop);
        one.clear();
        AppendChar(one, LowerChar(c.Code));
        lastStart = inText;
        inCopy += one.size();
        inText += static_cast<std::size_t>(c.Length);
      }
    };
    advance(at);
    begin = inCopy == at ? inText : lastStart; // a match may begin inside a character
    advance(at + FQuery.size());
    end = inText;
    return true;
  }

  std::string FQuery;
  std::vector<int32_t> FChars;
  bool FFast = true; // false: the plain method (FindBytewise) runs

  std::vector<unsigned char> FLeads;
  std::vector<unsigned char> FSecondLeads;
};

// The start of the character that ends at the character boundary at (at > 0).
std::size_t PreviousBoundary(const unsigned char *s, std::size_t len, std::size_t at) {
  for (std::size_t back = 1; back <= 4 && back <= at; ++back) {
    const unsigned char c = s[at - back];
    if (c < 0x80)
      break;
    if (c >= 0xC0) {
      // A lead byte: the character is the sequence from here if that is well-formed and ends at
      // at; otherwise the byte before at stands alone.
      const TChar ch = DecodeAt(s + at - back, s + len);
      if (ch.Code < kRawByte && ch.Length == static_cast<int>(back))
        return at - back;
      break;
    }
  }
  return at - 1;
}

std::string SnippetAround(const std::string &content, std::size_t begin, std::size_t end) {
  const auto *s = reinterpret_cast<const unsigned char *>(content.data());
  const std::size_t len = content.size();
  std::size_t first = begin;
  for (int i = 0; i < 25 && first > 0; ++i)
    first = PreviousBoundary(s, len, first);
  std::size_t stop = end;
  for (int i = 0; i < 25 && stop < len; ++i)
    stop += static_cast<std::size_t>(DecodeAt(s + stop, s + len).Length);

  std::string result;
  result.reserve(stop - first + 6);
  if (first > 0)
    result += "...";
  for (std::size_t i = first; i < stop; ++i) {
    const char c = content[i];
    if (c == '\n')
      result += ' ';
    else if (c != '\r')
      result += c;
  }
  if (stop < len)
    result += "...";
  return result;
}

// Pre-order over the subtree of node without recursion; the path text is built only for hits.
void SearchTree(TEntryTreeNode *node, const TQueryMatcher &matcher, const std::string &parentPath,
                std::vector<TSearchResult> &results, const std::atomic<bool> *cancel) {
  struct TFrame {
    TEntryTreeNode *Node;
    int NextChild;
  };
  std::vector<TFrame> stack;
  auto visit = [&](TEntryTreeNode *entry) {
    std::size_t begin = 0, end = 0;
    const bool inTitle = matcher.Find(entry->Title, begin, end);
    const bool inContent = matcher.Find(entry->Content, begin, end);
    if (inTitle || inContent) {
      std::string path = parentPath;
      for (const TFrame &frame : stack) {
        if (!path.empty())
          path += " > ";
        path += frame.Node->Title;
      }
      if (!path.empty())
        path += " > ";
      path += entry->Title;
      const int32_t kind = inTitle && inContent ? TSearchResult::MatchBoth
                           : inTitle            ? TSearchResult::MatchTitle
                                                : TSearchResult::MatchContent;
      results.emplace_back(entry, kind,
                           inContent ? SnippetAround(entry->Content, begin, end) : std::string(),
                           std::move(path));
    }
    stack.push_back({entry, 0});
  };
  visit(node);
  while (!stack.empty()) {
    if (cancel && cancel->load(std::memory_order_relaxed))
      return;
    TFrame &top = stack.back();
    if (top.NextChild < top.Node->ChildCount())
      visit(top.Node->GetChild(top.NextChild++));
    else
      stack.pop_back();
  }
}

} // namespace

std::string LowerCaseUtf8(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *end = p + text.size();
  while (p < end) {
    const TChar c = DecodeAt(p, end);
    AppendChar(out, LowerChar(c.Code));
    p += c.Length;
  }
  return out;
}

bool TextMatches(const std::string &text, const std::string &loweredQuery) {
  std::size_t begin = 0, end = 0;
  return TQueryMatcher(loweredQuery).Find(text, begin, end);
}

std::string MakeSnippet(const std::string &content, const std::string &loweredQuery) {
  std::size_t begin = 0, end = 0;
  if (!TQueryMatcher(loweredQuery).Find(content, begin, end))
    return {};
  return SnippetAround(content, begin, end);
}

std::vector<TSearchResult> SearchEntries(TEntryTreeNode *root, const std::string &query,
                                         const std::atomic<bool> *cancel) {
  std::vector<TSearchResult> results;
  if (!root || IsBlank(query))
    return results;
  SearchTree(root, TQueryMatcher(LowerCaseUtf8(query)), std::string(), results, cancel);
  return results;
}
