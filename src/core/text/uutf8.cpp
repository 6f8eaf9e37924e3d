#include "core/text/uutf8.h"

#include <utf8proc.h>

namespace {

constexpr bool IsBlankByte(unsigned char c) {
  return c <= 32;
}

} // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  std::size_t invalid = 0;
  return Utf8SequenceAt(p + i, p + text.size(), invalid);
}

bool IsValidUtf8(std::string_view text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t invalid = 0;
    const std::size_t length = Utf8SequenceAt(p, end, invalid);
    if (length == 0)
      return false;
    p += length;
  }
  return true;
}

void AppendValidUtf8(std::string &out, std::string_view text) {
  const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *p = begin, *end = begin + text.size(), *run = begin;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t invalid = 0;
    const std::size_t length = Utf8SequenceAt(p, end, invalid);
    if (length != 0) {
      p += length;
      continue;
    }
    out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
    out += "\xEF\xBF\xBD";
    p += invalid;
    run = p;
  }
  out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(end - run));
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendValidUtf8(out, text);
  return out;
}

void AppendCodePoint(std::string &out, char32_t cp) {
  utf8proc_uint8_t bytes[4];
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

bool IsBlank(std::string_view text) {
  for (const char c : text)
    if (!IsBlankByte(static_cast<unsigned char>(c)))
      return false;
  return true;
}
