/*
 * Checks, repairs, builds and trims UTF-8 text. Checking and repairing share one walk over the
 * bytes that reports the ill-formed parts in order, so both agree on where they begin and end; the
 * check stops at the first, the repair goes through to the end. Trimming compares single bytes and
 * decodes nothing.
 */
#include "core/text/uutf8.h"

#include <utf8proc.h>

namespace {

// Bytes of a multi-byte character count as 128 to 255 here, so trimming cannot cut into one.
constexpr bool IsBlankByte(unsigned char c) {
  return c <= 32;
}

// Calls invalid(at, length) for each maximal ill-formed part of text, in order, while it returns
// true.
template <typename TInvalid> void ForEachIllFormed(std::string_view text, TInvalid invalid) {
  const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *p = begin, *end = begin + text.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    // length is set only when valid is 0 and is then at least 1, so the walk moves on each time.
    // The bytes 61 E2 82 7A report offset 1, length 2, and the walk resumes at 7A.
    const std::size_t valid = Utf8SequenceAt(p, end, length);
    if (valid == 0 && !invalid(static_cast<std::size_t>(p - begin), length))
      return;
    p += valid ? valid : length;
  }
}

} // namespace

// i must be below text.size(): the byte there is read without a check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  std::size_t invalid = 0;
  return Utf8SequenceAt(p + i, p + text.size(), invalid);
}

bool IsValidUtf8(std::string_view text) {
  bool valid = true;
  ForEachIllFormed(text, [&](std::size_t, std::size_t) {
    valid = false;
    return false; // one is enough
  });
  return valid;
}

// text must not be a view of out, whose buffer an append may move.
void AppendValidUtf8(std::string &out, std::string_view text) {
  std::size_t from = 0;
  ForEachIllFormed(text, [&](std::size_t at, std::size_t length) {
    out.append(text.substr(from, at - from));
    out += "\xEF\xBF\xBD";
    from = at + length;
    return true;
  });
  out.append(text.substr(from));
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendValidUtf8(out, text);
  return out;
}

void AppendCodePoint(std::string &out, char32_t cp) {
  utf8proc_uint8_t bytes[4];
  // The range is tested before the cast, which could make a huge value negative.
  const utf8proc_ssize_t n =
      cp <= 0x10FFFF ? utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), bytes) : 0;
  if (n <= 0)
    out += "\xEF\xBF\xBD";
  else
    out.append(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(n));
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlankByte(static_cast<unsigned char>(text[b])))
    ++b;
  while (e > b && IsBlankByte(static_cast<unsigned char>(text[e - 1])))
    --e;
  return text.substr(b, e - b);
}

// Empty text counts as blank.
bool IsBlank(std::string_view text) {
  for (const char c : text)
    if (!IsBlankByte(static_cast<unsigned char>(c)))
      return false;
  return true;
}
