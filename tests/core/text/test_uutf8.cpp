// The UTF-8 helpers: well-formedness held to utf8proc's decoder, replacement by maximal ill-formed
// parts (the Unicode standard's recommendation), code points, blanks.
#include "core/text/uutf8.h"

#include <gtest/gtest.h>

#include <utf8proc.h>

namespace {

const std::string KFffd = "\xEF\xBF\xBD";

TEST(Utf8, ValidationAndReplacementTable) {
  const struct {
    std::string Text;
    std::string Repaired; // what ValidUtf8 gives; equal to Text when it is valid
  } cases[] = {
      {"", ""},
      {"plain ASCII \t\n", "plain ASCII \t\n"},
      {"Grüße 日本 😀", "Grüße 日本 😀"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}, // U+10FFFF, the last code point
      {"\xEF\xBF\xBE", "\xEF\xBF\xBE"},         // U+FFFE is well-formed UTF-8
      {"a\xC3", "a" + KFffd},                   // cut after the lead byte
      {"\xC3(", KFffd + "("},
      {"\xE2\x82x", KFffd + "x"}, // a cut sequence is one replacement
      {"\xF0\x9F\x98", KFffd},    // a cut emoji
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", KFffd + "😀"},
      {"\xC0\xAF", KFffd + KFffd}, // overlong forms are never a prefix
      {"\xE0\x80\x80", KFffd + KFffd + KFffd},
      {"\xED\xA0\x80", KFffd + KFffd + KFffd},             // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", KFffd + KFffd + KFffd + KFffd}, // above U+10FFFF
      {"\xFF\xFE", KFffd + KFffd},
      {"\x80 lone continuation", KFffd + " lone continuation"},
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsValidUtf8(c.Text), c.Text == c.Repaired);
    EXPECT_EQ(ValidUtf8(c.Text), c.Repaired);
    EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.Text)));
    std::string appended = "x";
    AppendValidUtf8(appended, c.Text);
    EXPECT_EQ(appended, "x" + c.Repaired);
  }
}

// Every sequence of up to three bytes, and four-byte ones over the boundary values of each byte:
// our length is utf8proc's, and what we call ill-formed utf8proc refuses.
TEST(Utf8, SequenceLengthAgreesWithUtf8proc) {
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF4, 0xFF};
  int mismatches = 0;
  const auto check = [&](const unsigned char *p, std::size_t n) {
    std::size_t invalid = 0;
    const std::size_t ours = Utf8SequenceAt(p, p + n, invalid);
    utf8proc_int32_t code = 0;
    const utf8proc_ssize_t theirs = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(n), &code);
    const bool agree = ours == 0 ? theirs < 0 && invalid >= 1 && invalid <= n
                                 : theirs == static_cast<utf8proc_ssize_t>(ours);
    if (!agree && ++mismatches < 10)
      ADD_FAILURE() << std::hex << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " "
                    << int(p[3]) << " (" << n << " bytes): ours " << ours << ", utf8proc "
                    << theirs;
  };
  unsigned char bytes[4];
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned c = 0; c < 256; ++c) {
        bytes[0] = static_cast<unsigned char>(a);
        bytes[1] = static_cast<unsigned char>(b);
        bytes[2] = static_cast<unsigned char>(c);
        bytes[3] = 0;
        check(bytes, 3);
        if (c == 0)
          check(bytes, 2);
        if (b == 0 && c == 0)
          check(bytes, 1);
      }
  for (unsigned a = 0xF0; a <= 0xF4; ++a)
    for (unsigned b = 0; b < 256; ++b)
      for (const unsigned char c : edges)
        for (const unsigned char d : edges) {
          const unsigned char four[4] = {static_cast<unsigned char>(a),
                                         static_cast<unsigned char>(b), c, d};
          check(four, 4);
        }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(Utf8SequenceLength("aé", 1), 2u);
  EXPECT_EQ(Utf8SequenceLength("a\xC3", 1), 0u);
}

TEST(Utf8, AppendCodePointTable) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, KFffd},
      {0xD83D, "\xED\xA0\xBD"}, // a surrogate half, as the catalogue escapes give it
  };
  for (const auto &[cp, bytes] : cases) {
    std::string out = ">";
    AppendCodePoint(out, cp);
    EXPECT_EQ(out, ">" + bytes) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Utf8, TrimAndBlankTreatCodesUpTo32AsBlank) {
  const struct {
    std::string Text;
    std::string Trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {std::string("\0\x1f x \x01", 6), "x"},
      {"  inner  space ", "inner  space"},
      {"\xC2\xA0nbsp\xC2\xA0", "\xC2\xA0nbsp\xC2\xA0"}, // not blank: only codes 0 to 32 are
      {"x", "x"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TrimBlanks(c.Text), c.Trimmed) << c.Text;
    EXPECT_EQ(IsBlank(c.Text), c.Trimmed.empty()) << c.Text;
  }
}

} // namespace
