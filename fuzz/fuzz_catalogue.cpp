// Fuzzes the catalogue parser: every entry it makes has a trimmed key without "=" that finds its
// value, no key is there twice, UnescapeValue undoes an escaping of any text, and well-formed UTF-8
// in gives well-formed UTF-8 out, but for the surrogates that \uD800 to \uDFFF stand for: each
// escape is encoded by itself, so a pair of them gives two three-byte sequences by design.

#include "core/i18n/umessages.h"

#include <cstdlib>
#include <string>

namespace {

bool IsWellFormedUtf8(const std::string &text, bool allowSurrogates) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *end = p + text.size();
  while (p < end) {
    const unsigned c = *p;
    std::size_t need = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0x80)
      need = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      need = 1;
    else if (c == 0xE0)
      need = 2, lo = 0xA0;
    else if (c == 0xED)
      need = 2, hi = allowSurrogates ? 0xBF : 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
      need = 2;
    else if (c == 0xF0)
      need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
      need = 3;
    else if (c == 0xF4)
      need = 3, hi = 0x8F;
    else
      return false;
    ++p;
    for (std::size_t i = 0; i < need; ++i, ++p) {
      if (p >= end || *p < lo || *p > hi)
        return false;
      lo = 0x80;
      hi = 0xBF;
    }
  }
  return true;
}

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);

  TMessageList list;
  ParsePropertiesText(text, list);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const auto &[key, value] = list.Entry(i);
    if (key.find('=') != std::string::npos || key.find('\n') != std::string::npos)
      std::abort();
    if (!key.empty() && (IsBlank(key.front()) || IsBlank(key.back())))
      std::abort();
    const std::string *found = list.Find(key);
    if (!found || found != &value)
      std::abort(); // a second entry under the same key would be found first
  }

  std::string escaped;
  for (const char c : text) {
    switch (c) {
    case '\\':
      escaped += "\\\\";
      break;
    case '\n':
      escaped += "\\n";
      break;
    case '\r':
      escaped += "\\r";
      break;
    case '\t':
      escaped += "\\t";
      break;
    default:
      escaped += c;
    }
  }
  if (UnescapeValue(escaped) != text)
    std::abort();
  if (IsWellFormedUtf8(text, false) && !IsWellFormedUtf8(UnescapeValue(text), true))
    std::abort();
  return 0;
}
