#pragma once
// UTF-8 helpers for every unit that checks, repairs, builds or trims text: one rule for what is
// well-formed and how an ill-formed part is replaced, wherever text is read or written. Code points
// are encoded by utf8proc, which the search uses for case too.

#include <cstddef>
#include <string>
#include <string_view>

// The well-formed sequence at p (p < end): its length, 1 to 4. 0 when the bytes there are
// ill-formed; then invalidLength is the length of the maximal ill-formed part (at least 1), which
// stands for one U+FFFD, as the Unicode standard recommends for replacement. Inline, since the
// notebook writer asks for every non-ASCII character; the tests hold it to utf8proc's decoder.
inline std::size_t Utf8SequenceAt(const unsigned char *p, const unsigned char *end,
                                  std::size_t &invalidLength) {
  const unsigned c = p[0];
  if (c < 0x80)
    return 1;
  std::size_t need;
  unsigned lo = 0x80, hi = 0xBF; // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0)
      lo = 0xA0; // no overlong forms
    else if (c == 0xED)
      hi = 0x9F; // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0)
      lo = 0x90;
    else if (c == 0xF4)
      hi = 0x8F; // nothing above U+10FFFF
  } else {
    invalidLength = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i <= need && p + i < end && p[i] >= lo && p[i] <= hi; ++i) {
    lo = 0x80;
    hi = 0xBF;
  }
  if (i == need + 1)
    return i;
  invalidLength = i;
  return 0;
}

// Length of the well-formed sequence at text[i], or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

bool IsValidUtf8(std::string_view text);
// text with every maximal ill-formed part replaced by U+FFFD.
void AppendValidUtf8(std::string &out, std::string_view text);
std::string ValidUtf8(std::string_view text);

// The UTF-8 form of code point cp; U+FFFD above U+10FFFF. Surrogate values are encoded like any
// other (three bytes), as the catalogue's "\u" escapes have always given them.
void AppendCodePoint(std::string &out, char32_t cp);

// Blanks are the bytes of code 0 to 32 (controls and the space), the rule of the catalogue, the
// settings file and the search field alike.
std::string_view TrimBlanks(std::string_view text);
bool IsBlank(std::string_view text);
