#include "core/notebook/unotebookxml.h"

#include "core/crypto/ucryptolayers.h"
#include "core/crypto/ucryptopaths.h"
#include "core/crypto/uloaderror.h"
#include "core/io/ufileio.h"
#include "core/io/ulargeheap.h"
#include "core/notebook/uentryid.h"
#include "core/notebook/utrash.h"
#include "core/security/uwipe.h"
#include "core/text/uutf8.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Bytes that the escaping loop must look at: controls, & < > and everything above ASCII.
constexpr bool NeedsCare(unsigned char c) {
  return c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>';
}

#if defined(__x86_64__)
// The longest prefix of whole 32-byte blocks (the last one maybe a few bytes short) that holds
// nothing but characters that stand for themselves: printable ASCII other than & < >, line
// feeds, and well-formed UTF-8 other than U+FFFE and U+FFFF. Text with a letter from another
// script every few words is mostly such blocks, and the scalar loop below would stop at every
// one of those letters. The UTF-8 check classifies each byte pair by three table lookups on
// nibbles (after Keiser and Lemire, "Validating UTF-8 in less than one instruction per byte"),
// the pairs across a block's edge included, so the blocks follow each other without a branch
// on their contents. p is at a character boundary: the bytes before it count as ASCII.
__attribute__((target("avx2"))) std::size_t PlainBlocksAvx2(const unsigned char *p,
                                                            const unsigned char *end) {
  constexpr char TooShort = 1 << 0, TooLong = 1 << 1, Overlong3 = 1 << 2, TooLarge = 1 << 3,
                 Surrogate = 1 << 4, Overlong2 = 1 << 5, TooLarge1000 = 1 << 6, Overlong4 = 1 << 6,
                 TwoConts = char(1 << 7);
  constexpr char Carry = TooShort | TooLong | TwoConts;
  // Indexed by the high nibble of the first byte of a pair, its low nibble, and the high nibble
  // of the second byte; a pair is bad where all three have a bit in common.
  const __m256i firstHigh = _mm256_setr_epi8(
      TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TooLong, TwoConts, TwoConts,
      TwoConts, TwoConts, TooShort | Overlong2, TooShort, TooShort | Overlong3 | Surrogate,
      TooShort | TooLarge | TooLarge1000 | Overlong4, TooLong, TooLong, TooLong, TooLong, TooLong,
      TooLong, TooLong, TooLong, TwoConts, TwoConts, TwoConts, TwoConts, TooShort | Overlong2,
      TooShort, TooShort | Overlong3 | Surrogate, TooShort | TooLarge | TooLarge1000 | Overlong4);
  constexpr char Big = Carry | TooLarge | TooLarge1000;
  const __m256i firstLow = _mm256_setr_epi8(
      Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry, Carry | TooLarge,
      Big, Big, Big, Big, Big, Big, Big, Big, Big | Surrogate, Big, Big,
      Carry | Overlong3 | Overlong2 | Overlong4, Carry | Overlong2, Carry, Carry, Carry | TooLarge,
      Big, Big, Big, Big, Big, Big, Big, Big, Big | Surrogate, Big, Big);
  constexpr char Cont8 = TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge1000 | Overlong4;
  constexpr char Cont9 = TooLong | Overlong2 | TwoConts | Overlong3 | TooLarge;
  constexpr char ContAB = TooLong | Overlong2 | TwoConts | Surrogate | TooLarge;
  const __m256i secondHigh = _mm256_setr_epi8(
      TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, Cont8, Cont9,
      ContAB, ContAB, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort, TooShort,
      TooShort, TooShort, TooShort, TooShort, TooShort, Cont8, Cont9, ContAB, ContAB, TooShort,
      TooShort, TooShort, TooShort);
  const __m256i nibble = _mm256_set1_epi8(0x0F), lastControl = _mm256_set1_epi8(0x1F);
  const __m256i lf = _mm256_set1_epi8('\n'), amp = _mm256_set1_epi8('&'),
                lt = _mm256_set1_epi8('<'), gt = _mm256_set1_epi8('>');
  const __m256i ef = _mm256_set1_epi8(char(0xEF)), bf = _mm256_set1_epi8(char(0xBF)),
                notLowBit = _mm256_set1_epi8(char(0xFE)), be = _mm256_set1_epi8(char(0xBE));
  const unsigned char *const start = p;
  __m256i last = _mm256_setzero_si256(); // the block before, all ASCII before the first
  for (; end - p >= 32; p += 32) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    // Controls other than LF, and & < >.
    const __m256i control = _mm256_andnot_si256(
        _mm256_cmpeq_epi8(in, lf), _mm256_cmpeq_epi8(_mm256_min_epu8(in, lastControl), in));
    const __m256i markup =
        _mm256_or_si256(_mm256_cmpeq_epi8(in, amp),
                        _mm256_or_si256(_mm256_cmpeq_epi8(in, lt), _mm256_cmpeq_epi8(in, gt)));
    // The byte 1, 2 and 3 places before each, across the edge to the block before.
    const __m256i before = _mm256_permute2x128_si256(last, in, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(in, before, 15);
    const __m256i prev2 = _mm256_alignr_epi8(in, before, 14);
    const __m256i prev3 = _mm256_alignr_epi8(in, before, 13);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
            _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
        _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble)));
    // Third and fourth bytes of a sequence must be continuations, and only those may follow one.
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i must =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    const __m256i error = _mm256_xor_si256(must, special);
    // EF BF BE and EF BF BF: U+FFFE and U+FFFF, which XML does not allow.
    const __m256i nonCharacter = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(prev2, ef), _mm256_cmpeq_epi8(prev1, bf)),
        _mm256_cmpeq_epi8(_mm256_and_si256(in, notLowBit), be));
    const __m256i bad =
        _mm256_or_si256(_mm256_or_si256(control, markup), _mm256_or_si256(error, nonCharacter));
    if (!_mm256_testz_si256(bad, bad))
      break;
    last = in;
  }
  // The blocks taken may end inside a sequence that the next bytes were to complete; it is left
  // to the caller, which continues at its lead byte.
  if (p > start) {
    if (p[-1] >= 0xC0)
      p -= 1;
    else if (p[-2] >= 0xE0)
      p -= 2;
    else if (p[-3] >= 0xF0)
      p -= 3;
  }
  return static_cast<std::size_t>(p - start);
}
#endif

std::size_t PlainRun(const unsigned char *p, const unsigned char *end) {
  const unsigned char *start = p;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    p += PlainBlocksAvx2(p, end);
#endif
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                gt = _mm_set1_epi8('>');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Signed compare: bytes of 0x80 and above are negative, so one test catches them and controls.
    __m128i m = _mm_cmplt_epi8(v, space);
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, amp));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, lt));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, gt));
    const int mask = _mm_movemask_epi8(m);
    if (mask)
      return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(__builtin_ctz(mask));
    p += 16;
  }
#endif
  while (p < end && !NeedsCare(*p))
    ++p;
  return static_cast<std::size_t>(p - start);
}

void AppendEscaped(std::string &out, const std::string &text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *end = p + text.size();
  // Bytes that stand for themselves (line feeds and well-formed UTF-8 included) are copied in runs;
  // a run ends only where something has to be replaced or left out.
  const unsigned char *run = p;
  while (p < end) {
    p += PlainRun(p, end);
    if (p >= end)
      break;
    const unsigned char c = *p;
    if (c == '\n') {
      ++p;
      continue;
    }
    std::size_t invalid = 0, length = 0;
    if (c >= 0x80) {
      length = Utf8SequenceAt(p, end, invalid);
      const bool nonCharacter =
          length == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
      if (length != 0 && !nonCharacter) {
        p += length;
        continue;
      }
    }
    out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
    switch (c) {
    case '&':
      out += "&amp;";
      ++p;
      break;
    case '<':
      out += "&lt;";
      ++p;
      break;
    case '>':
      out += "&gt;";
      ++p;
      break;
    case '\t':
      out += "&#x9;";
      ++p;
      break;
    case '\r': // CR LF and a lone CR both become one LF
      out += '\n';
      ++p;
      if (p < end && *p == '\n')
        ++p;
      break;
    default:
      if (c < 0x20) {
        ++p; // XML cannot hold other controls, not even as references
      } else if (length == 0) {
        out += "\xEF\xBF\xBD";
        p += invalid;
      } else {
        p += length; // U+FFFE and U+FFFF are not XML characters either
      }
    }
    run = p;
  }
  out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
}

void AppendIndent(std::string &out, std::size_t spaces) {
  out.append(spaces, ' ');
}

// An attribute value: as element text, with the quote that delimits it escaped too.
void AppendAttribute(std::string &out, const char *name, const std::string &value) {
  out += ' ';
  out += name;
  out += "=\"";
  std::string escaped;
  AppendEscaped(escaped, value);
  for (const char c : escaped)
    if (c == '"')
      out += "&quot;";
    else
      out += c;
  out += '"';
}

// An entry's attachments follow its own title and content, under names the reading rules skip:
//   <attachments><file name="NAME" type="MEDIA TYPE">BASE64 in lines of 64</file>...</attachments>
void AppendAttachments(std::string &out, const TEntryTreeNode &entry, std::size_t indent) {
  if (entry.Attachments.empty())
    return;
  AppendIndent(out, indent);
  out += "<attachments>\n";
  for (const TAttachment &attachment : entry.Attachments) {
    AppendIndent(out, indent + 2);
    out += "<file";
    AppendAttribute(out, "name", attachment.Name);
    AppendAttribute(out, "type", attachment.MediaType);
    out += '>';
    const std::size_t length = attachment.Data.size();
    const std::size_t at = out.size();
    // Room for the text and a line feed after every line of 64.
    out.resize(at + hushleaf::crypto::Base64EncodedLength(length) + length / 48 + 1);
    const char *end =
        hushleaf::crypto::Base64EncodeLines(attachment.Data.data(), length, out.data() + at, 64);
    out.resize(static_cast<std::size_t>(end - out.data()));
    out += "</file>\n";
  }
  AppendIndent(out, indent);
  out += "</attachments>\n";
}

// An entry's earlier versions follow its attachments, under names the reading rules skip as well:
//   <history><version saved="SECONDS"><t>TITLE</t><b>BODY</b></version>...</history>
void AppendHistory(std::string &out, const TEntryTreeNode &entry, std::size_t indent) {
  if (entry.History.empty())
    return;
  AppendIndent(out, indent);
  out += "<history>\n";
  for (const TEntryVersion &version : entry.History) {
    AppendIndent(out, indent + 2);
    out += "<version saved=\"";
    out += std::to_string(version.SavedAt);
    out += "\"><t>";
    AppendEscaped(out, version.Title);
    out += "</t><b>";
    AppendEscaped(out, version.Content);
    out += "</b></version>\n";
  }
  AppendIndent(out, indent);
  out += "</history>\n";
}

std::size_t HistoryEstimate(const TEntryTreeNode &entry) {
  std::size_t estimate = entry.History.empty() ? 0 : 40;
  for (const TEntryVersion &version : entry.History)
    estimate += version.Title.size() + version.Content.size() + 60;
  return estimate;
}

std::size_t AttachmentsEstimate(const TEntryTreeNode &entry) {
  std::size_t estimate = 0;
  for (const TAttachment &attachment : entry.Attachments)
    estimate += attachment.Data.size() / 3 * 4 + attachment.Data.size() / 48 +
                2 * attachment.Name.size() + attachment.MediaType.size() + 60;
  return estimate + (entry.Attachments.empty() ? 0 : 40);
}

void AppendEntryHead(std::string &out, const TEntryTreeNode &entry, std::size_t depth) {
  const std::size_t indent = 4 + 2 * depth;
  AppendIndent(out, indent);
  // Attributes: the format's reading rules look only at elements, so any reader skips them.
  out += "<entry";
  if (HasEntryId(entry.Id)) {
    out += " id=\"";
    out += EntryIdToHex(entry.Id);
    out += '"';
  }
  if (entry.SavedAt != 0) {
    out += " saved=\"";
    out += std::to_string(entry.SavedAt);
    out += '"';
  }
  out += ">\n";
  AppendIndent(out, indent + 2);
  out += "<title>";
  AppendEscaped(out, entry.Title);
  out += "</title>\n";
  AppendIndent(out, indent + 2);
  out += "<content type=\"text\">";
  AppendEscaped(out, entry.Content);
  out += "</content>\n";
  AppendAttachments(out, entry, indent + 2);
  AppendHistory(out, entry, indent + 2);
}

struct TWriteFrame {
  const TEntryTreeNode *Node;
  int NextChild;
};

// The first element named name among the descendants of top, in document order.
pugi::xml_node FirstDescendant(pugi::xml_node top, const char *name) {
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

// The characters XML 1.0 allows.
constexpr bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (hex && c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Decodes the reference at text[at] (an '&') onto out and returns the length it took, or 0 when
// the text there is no reference and stands for itself. A character reference to something XML
// does not allow (NUL, other controls, surrogates, U+FFFE, beyond U+10FFFF) takes its length but
// adds nothing: the character is dropped and the text around it kept, as the writer would have.
std::size_t DecodeReference(std::string_view text, std::size_t at, std::string &out) {
  const std::string_view rest = text.substr(at);
  static constexpr struct {
    std::string_view Name;
    char Character;
  } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto &n : named)
    if (rest.starts_with(n.Name)) {
      out += n.Character;
      return n.Name.size();
    }
  if (!rest.starts_with("&#"))
    return 0;
  const bool hex = rest.size() > 2 && rest[2] == 'x';
  std::size_t i = hex ? 3 : 2;
  const std::size_t digits = i;
  uint32_t value = 0;
  for (int d; i < rest.size() && (d = DigitValue(rest[i], hex)) >= 0; ++i)
    value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
  if (i == digits || i >= rest.size() || rest[i] != ';')
    return 0;
  if (IsXmlChar(value))
    AppendCodePoint(out, static_cast<char32_t>(value));
  return i + 1;
}

// Text with its references decoded, as the reader takes it.
std::string DecodedText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::size_t from = 0;
  while (from < value.size()) {
    std::size_t amp = value.find('&', from);
    if (amp == std::string_view::npos)
      amp = value.size();
    out.append(value, from, amp - from);
    if (amp == value.size())
      break;
    const std::size_t taken = DecodeReference(value, amp, out);
    if (taken == 0)
      out += '&';
    from = amp + (taken ? taken : 1);
  }
  return out;
}

// The text of an element as the reader takes it: the value of its first child node with references
// decoded (CDATA as it stands); empty when there is no child or the first child is an element.
std::string ElementText(pugi::xml_node element) {
  const pugi::xml_node first = element.first_child();
  if (first.type() != pugi::node_pcdata)
    return first.value();
  return DecodedText(first.value());
}

// The attachments an "attachments" element lists (see AppendAttachments). Reading them does not
// change how titles and contents are found: the walk still passes through the element.
void ReadAttachments(pugi::xml_node list, TEntryTreeNode &entry) {
  for (pugi::xml_node file = list.child("file"); file; file = file.next_sibling("file")) {
    TAttachment attachment;
    attachment.Name = CleanAttachmentName(DecodedText(file.attribute("name").value()));
    attachment.MediaType = DecodedText(file.attribute("type").value());
    if (attachment.MediaType.empty())
      attachment.MediaType = MediaTypeForName(attachment.Name);
    const pugi::xml_node text = file.first_child();
    if (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata) {
      const std::string_view base64 = text.value();
      attachment.Data.resize(Base64DecodedMaxLength(base64.size()));
      attachment.Data.resize(Base64DecodeTo(base64.data(), base64.size(), attachment.Data.data()));
    }
    // Names stay unique within an entry, as the program keeps them.
    attachment.Name = UniqueAttachmentName(entry, attachment.Name);
    entry.Attachments.push_back(std::move(attachment));
  }
}

// Seconds since the epoch as a "saved" attribute holds them; 0 when absent or not a number.
std::int64_t SavedAttribute(pugi::xml_node element) {
  const std::string_view value = element.attribute("saved").value();
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  return error == std::errc() && end == value.data() + value.size() ? seconds : 0;
}

// The versions a "history" element lists (see AppendHistory), oldest first as written. Each
// version's hash is taken from its texts as read, never from the file.
void ReadHistory(pugi::xml_node list, TEntryTreeNode &entry) {
  for (pugi::xml_node version = list.child("version"); version;
       version = version.next_sibling("version")) {
    TEntryVersion read(SavedAttribute(version), ElementText(version.child("t")),
                       ElementText(version.child("b")));
    entry.History.push_back(std::move(read));
  }
  // Oldest first, whatever wrote the file: pruning takes the front as the oldest.
  const auto earlier = [](const TEntryVersion &a, const TEntryVersion &b) {
    return a.SavedAt < b.SavedAt;
  };
  if (!std::is_sorted(entry.History.begin(), entry.History.end(), earlier))
    std::stable_sort(entry.History.begin(), entry.History.end(), earlier);
}

// An entry element being read, with the model entry made for it.
struct TOpenEntry {
  pugi::xml_node Element;
  TEntryTreeNode *Entry; // nullptr for the root entry, whose text is not read
};

} // namespace

namespace {

// The size NotebookToXml reserves for the entry elements of top and its subtree.
std::size_t SubtreeEstimate(const TEntryTreeNode &top) {
  std::size_t estimate =
      top.Title.size() + top.Content.size() + AttachmentsEstimate(top) + HistoryEstimate(top) + 100;
  std::vector<TWriteFrame> stack{{&top, 0}};
  while (!stack.empty()) {
    TWriteFrame &frame = stack.back();
    if (frame.NextChild < frame.Node->ChildCount()) {
      const TEntryTreeNode *child = frame.Node->GetChild(frame.NextChild++);
      estimate += child->Title.size() + child->Content.size() + AttachmentsEstimate(*child) +
                  HistoryEstimate(*child) + 110 + 8 * stack.size();
      stack.push_back({child, 0});
    } else {
      stack.pop_back();
    }
  }
  return estimate;
}

// The "entry" element of top with its subtree, top at depth levels below the root's indentation.
// Without recursion, so any depth of nesting is written.
void AppendSubtree(std::string &out, const TEntryTreeNode &top, std::size_t depth) {
  AppendEntryHead(out, top, depth);
  std::vector<TWriteFrame> stack{{&top, 0}};
  while (!stack.empty()) {
    TWriteFrame &frame = stack.back();
    if (frame.NextChild < frame.Node->ChildCount()) {
      const TEntryTreeNode *child = frame.Node->GetChild(frame.NextChild++);
      AppendEntryHead(out, *child, depth + stack.size());
      stack.push_back({child, 0});
    } else {
      AppendIndent(out, 4 + 2 * (depth + stack.size() - 1));
      out += "</entry>\n";
      stack.pop_back();
    }
  }
}

// The trash follows the root entry, inside the document element (see the header):
//   <trash>
//     <trashed parent="ID" index="N" deleted="SECONDS">the entry's XML as escaped text</trashed>
//   </trash>
void AppendTrash(std::string &out, const TTrash &trash) {
  if (trash.Empty())
    return;
  out += "  <trash>\n";
  std::string inner;
  TWipeText wipeInner(inner);
  for (int i = 0; i < trash.Count(); ++i) {
    const TTrashedEntry &item = trash.Item(i);
    WipeStringBuffer(inner);
    inner.clear();
    AppendSubtree(inner, *item.Entry, 0);
    out += "    <trashed";
    if (HasEntryId(item.Parent)) {
      out += " parent=\"";
      out += EntryIdToHex(item.Parent);
      out += '"';
    }
    out += " index=\"" + std::to_string(item.Index) + "\" deleted=\"" +
           std::to_string(item.Deleted) + "\">";
    AppendEscaped(out, inner);
    out += "</trashed>\n";
  }
  out += "  </trash>\n";
}

std::string WriteNotebook(const TEntryTreeNode &root, const TTrash *trash) {
  // One pass to size the text, so the writer appends without moving it around.
  std::size_t estimate = 256 + SubtreeEstimate(root);
  std::string out;
  ReserveLargeBuffer(out, estimate + estimate / 64);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xml>\n"
         "  <fileinfo>\n"
         "    <appname version=\"1\">Hushleaf</appname>\n"
         "  </fileinfo>\n"
         "  <entries>\n";
  AppendSubtree(out, root, 0);
  out += "  </entries>\n";
  if (trash)
    AppendTrash(out, *trash);
  out += "</xml>\n";
  return out;
}

} // namespace

std::string NotebookToXml(const TEntryTreeNode &root) {
  return WriteNotebook(root, nullptr);
}

std::string NotebookToXml(const TEntryTreeNode &root, const TTrash &trash) {
  return WriteNotebook(root, &trash);
}

namespace {

// The failures are pugixml's results, one for one.
static_assert(static_cast<int>(TXmlFailure::None) == pugi::status_ok);
static_assert(static_cast<int>(TXmlFailure::BadPcdata) == pugi::status_bad_pcdata);
static_assert(static_cast<int>(TXmlFailure::NoDocumentElement) == pugi::status_no_document_element);

std::string XmlMessage(TXmlFailure kind, std::ptrdiff_t offset) {
  pugi::xml_parse_result result;
  result.status = static_cast<pugi::xml_parse_status>(kind);
  return std::string("Invalid XML: ") + result.description() + " (at byte " +
         std::to_string(offset) + ")";
}

} // namespace

EXmlError::EXmlError(TXmlFailure kind, std::ptrdiff_t offset)
    : std::runtime_error(XmlMessage(kind, offset)), FKind(kind), FOffset(offset) {}

namespace {

// Whitespace-only text is kept where it is an element's only child, so a title or content made
// of blanks and line breaks reads back as it was; the indentation between elements is dropped.
// References are decoded by ElementText, not by pugixml, which would write a referenced NUL
// into the text and so cut it there.
constexpr unsigned KReadOptions =
    pugi::parse_cdata | pugi::parse_eol | pugi::parse_ws_pcdata_single;

// The entries below rootEntry (whose own title and content are not read), as detached top-level
// entries that carry their subtrees.
std::vector<std::unique_ptr<TEntryTreeNode>> ReadEntriesBelow(pugi::xml_node rootEntry) {
  std::vector<std::unique_ptr<TEntryTreeNode>> result;
  // An entry's title is its first descendant named "title" in document order, which may lie in a
  // child entry; the same for "content". Searching each entry's subtree would take quadratic time
  // in a deep notebook whose entries lack their own, so one walk in document order, without
  // recursion, hands each "title" to every entry still open without one. Those are always the
  // innermost open entries, so they wait on a stack and each is served once.
  std::vector<TOpenEntry> open{{rootEntry, nullptr}};
  std::vector<TEntryTreeNode *> wantTitle, wantContent;
  const auto leave = [&](pugi::xml_node node) {
    if (node != open.back().Element)
      return;
    TEntryTreeNode *entry = open.back().Entry;
    if (!wantTitle.empty() && wantTitle.back() == entry)
      wantTitle.pop_back();
    if (!wantContent.empty() && wantContent.back() == entry)
      wantContent.pop_back();
    open.pop_back();
  };
  const auto serve = [](std::vector<TEntryTreeNode *> &waiting, pugi::xml_node element,
                        std::string TEntryTreeNode::*field) {
    if (waiting.empty())
      return;
    // The last entry takes the text itself: a body is copied out of the document once.
    std::string text = ElementText(element);
    for (std::size_t i = 0; i + 1 < waiting.size(); ++i)
      waiting[i]->*field = text;
    waiting.back()->*field = std::move(text);
    waiting.clear();
  };

  pugi::xml_node node = rootEntry.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      const char *name = node.name();
      if (std::strcmp(name, "entry") == 0 && node.parent() == open.back().Element) {
        // A child entry of an entry being read (entries elsewhere are only searched for text).
        auto entry = std::make_unique<TEntryTreeNode>(std::string());
        entry->Id = EntryIdFromHex(node.attribute("id").value());
        if (node.attribute("saved"))
          entry->SavedAt = SavedAttribute(node);
        TEntryTreeNode *added = entry.get();
        if (TEntryTreeNode *parent = open.back().Entry)
          parent->AddChild(std::move(entry));
        else
          result.push_back(std::move(entry));
        open.push_back({node, added});
        wantTitle.push_back(added);
        wantContent.push_back(added);
      } else if (std::strcmp(name, "attachments") == 0 && open.back().Entry &&
                 node.parent() == open.back().Element) {
        ReadAttachments(node, *open.back().Entry);
      } else if (std::strcmp(name, "title") == 0) {
        serve(wantTitle, node, &TEntryTreeNode::Title);
      } else if (std::strcmp(name, "content") == 0) {
        serve(wantContent, node, &TEntryTreeNode::Content);
      } else if (std::strcmp(name, "history") == 0 && open.back().Entry &&
                 node.parent() == open.back().Element) {
        ReadHistory(node, *open.back().Entry);
      }
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    // Leave every element whose last descendant this was.
    while (node != rootEntry && !node.next_sibling()) {
      leave(node);
      node = node.parent();
    }
    if (node == rootEntry)
      break;
    leave(node);
    node = node.next_sibling();
  }
  return result;
}

// The trashed entry a "trashed" element holds as text: read with the same walk as the notebook,
// below the document node, so the text's own element is the one entry. The walk reads entries
// only (never a trash), so a trash inside the text is not followed. nullptr when the text is not
// well-formed or holds other than one entry.
std::unique_ptr<TEntryTreeNode> ReadTrashedEntry(pugi::xml_node trashed) {
  const pugi::xml_node text = trashed.first_child();
  if (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata)
    return nullptr;
  std::string inner = text.type() == pugi::node_pcdata ? DecodedText(text.value()) : text.value();
  TWipeText wipeInner(inner);
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(inner.data(), inner.size(), KReadOptions, pugi::encoding_utf8))
    return nullptr;
  std::vector<std::unique_ptr<TEntryTreeNode>> entries = ReadEntriesBelow(doc);
  if (entries.size() != 1)
    return nullptr;
  return std::move(entries.front());
}

void ReadTrash(pugi::xml_node list, TTrash &trash) {
  for (pugi::xml_node node = list.child("trashed"); node; node = node.next_sibling("trashed")) {
    TTrashedEntry item;
    item.Entry = ReadTrashedEntry(node);
    if (!item.Entry)
      continue; // a damaged item is left out; the notebook itself opens
    item.Parent = EntryIdFromHex(node.attribute("parent").value());
    item.Index = std::max(0, node.attribute("index").as_int());
    item.Deleted = node.attribute("deleted").as_llong();
    trash.Insert(trash.Count(), std::move(item));
  }
}

// The caller wipes xml once the entries have their own copies; the document here goes first.
std::vector<std::unique_ptr<TEntryTreeNode>> ReadNotebook(std::string &xml, TTrash *trash) {
  // The document's nodes and the entries' texts take about as much memory as the text.
  PrepareLargeHeap(xml.size() + xml.size() / 8);
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(xml.data(), xml.size(), KReadOptions, pugi::encoding_auto);
  if (!parsed)
    throw ELoadError(TLoadErrorKind::DamagedStructure,
                     EXmlError(static_cast<TXmlFailure>(parsed.status), parsed.offset));

  const pugi::xml_node rootEntry = FirstDescendant(doc.document_element(), "entry");
  std::vector<std::unique_ptr<TEntryTreeNode>> result;
  if (rootEntry)
    result = ReadEntriesBelow(rootEntry);
  if (trash) {
    trash->Clear();
    if (const pugi::xml_node list = doc.document_element().child("trash"); list && rootEntry)
      ReadTrash(list, *trash);
  }
  if (!trash || trash->Empty()) {
    // Entries of files written without identifiers get theirs now.
    GiveMissingEntryIds(result);
    return result;
  }
  // Trashed entries get theirs in the same pass, after the tree's: one that repeats an identifier
  // of the tree becomes another entry, so a restore never makes two entries of one.
  const std::size_t alive = result.size();
  std::vector<TTrashedEntry> items;
  while (!trash->Empty())
    items.push_back(trash->Take(trash->Count() - 1));
  std::reverse(items.begin(), items.end());
  for (TTrashedEntry &item : items)
    result.push_back(std::move(item.Entry));
  GiveMissingEntryIds(result);
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].Entry = std::move(result[alive + i]);
    trash->Insert(trash->Count(), std::move(items[i]));
  }
  result.resize(alive);
  return result;
}

} // namespace

std::vector<std::unique_ptr<TEntryTreeNode>> NotebookFromXml(std::string xml) {
  // The text is the decrypted notebook; it is wiped once the entries have their own copies.
  TWipeText wipeXml(xml);
  return ReadNotebook(xml, nullptr);
}

std::vector<std::unique_ptr<TEntryTreeNode>> NotebookFromXml(std::string xml, TTrash &trash) {
  TWipeText wipeXml(xml);
  return ReadNotebook(xml, &trash);
}

std::vector<std::unique_ptr<TEntryTreeNode>> NotebookFromXmlKeepingBuffer(std::string &xml,
                                                                          TTrash &trash) {
  // Wiped here whatever happens, since no free comes to wipe it.
  struct TWipeKept {
    std::string &Text;
    explicit TWipeKept(std::string &text) : Text(text) { LockMemory(text.data(), text.capacity()); }
    ~TWipeKept() {
      SecureWipe(Text.data(), Text.size());
      UnlockMemory(Text.data(), Text.capacity());
      Text.clear();
    }
  } wipeXml(xml);
  return ReadNotebook(xml, &trash);
}
