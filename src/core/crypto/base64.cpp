// Base64 (RFC 4648 section 4): the encoder, and the lenient decoder that skips characters outside
// the alphabet and stops at the first group of four holding a "=".

#include "core/crypto/ucryptointernal.h"

#include <array>
#include <cstring>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t Skip = 0x80, Pad = 0x40;

// Sextet value for alphabet characters, Pad for "=", Skip for everything else.
constexpr std::array<uint8_t, 256> MakeValues() {
  std::array<uint8_t, 256> t{};
  for (auto &v : t)
    v = Skip;
  for (int i = 0; i < 64; ++i)
    t[uint8_t(Alphabet[i])] = uint8_t(i);
  t['='] = Pad;
  return t;
}
constexpr std::array<uint8_t, 256> Values = MakeValues();

// The sextet of a character already moved to its place in a 24-bit group; anything outside the
// alphabet sets bit 24 so that one comparison rejects the whole group.
constexpr std::array<uint32_t, 256> MakeShifted(int shift) {
  std::array<uint32_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = Values[c] < 64 ? uint32_t(Values[c]) << shift : 1u << 24;
  return t;
}
constexpr std::array<uint32_t, 256> S0 = MakeShifted(18), S1 = MakeShifted(12), S2 = MakeShifted(6),
                                    S3 = MakeShifted(0);

inline uint32_t Group(const uint8_t *p) {
  return S0[p[0]] | S1[p[1]] | S2[p[2]] | S3[p[3]];
}

// Writes the three bytes of a group as one four-byte store (the fourth is overwritten next).
inline void Put4(uint8_t *o, uint32_t g) {
  const uint32_t be = __builtin_bswap32(g << 8);
  std::memcpy(o, &be, 4);
}

// The two characters of every 12-bit value, first character in the low byte.
struct TPairs {
  uint16_t V[4096];
};
constexpr TPairs MakePairs() {
  TPairs t{};
  for (int i = 0; i < 4096; ++i)
    t.V[i] = uint16_t(uint8_t(Alphabet[i >> 6]) | uint8_t(Alphabet[i & 63]) << 8);
  return t;
}
constexpr TPairs Pairs = MakePairs();

// The four characters of the three bytes at data. The bytes are read before anything is stored.
inline void EncodeGroup(const uint8_t *data, char *o) {
  const uint32_t g = uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
  const uint32_t four = uint32_t(Pairs.V[g >> 12]) | uint32_t(Pairs.V[g & 4095]) << 16;
  std::memcpy(o, &four, 4);
}

// The last one or two bytes with their "=" padding.
char *EncodeTail(const uint8_t *data, std::size_t rest, char *o) {
  const uint32_t g = uint32_t(data[0]) << 16 | (rest == 2 ? uint32_t(data[1]) << 8 : 0u);
  o[0] = Alphabet[g >> 18];
  o[1] = Alphabet[(g >> 12) & 63];
  o[2] = rest == 2 ? Alphabet[(g >> 6) & 63] : '=';
  o[3] = '=';
  return o + 4;
}

bool UseVbmi() {
  using namespace hushleaf::crypto;
  return ActiveCryptoPath() == TCryptoPath::Wide && CpuFeatures().Vbmi;
}

} // namespace

char *hushleaf::crypto::Base64EncodeLines(const uint8_t *data, std::size_t length, char *out,
                                          std::size_t width) {
  const std::size_t groupsPerLine = width / 4;
  std::size_t i = 0, column = 0;
  if (width % 4 == 0 && groupsPerLine > 0) {
    // Whole lines while their bytes last; a line break follows only where more text comes.
    const std::size_t lineBytes = 3 * groupsPerLine;
    if (width == 64 && UseVbmi())
      i = Base64EncodeLines64Vbmi(data, length, out);
    while (length - i >= lineBytes) {
      for (std::size_t k = 0; k < groupsPerLine; ++k, i += 3, out += 4)
        EncodeGroup(data + i, out);
      if (i < length)
        *out++ = '\n';
    }
    for (; length - i >= 3; i += 3, out += 4)
      EncodeGroup(data + i, out);
    if (length > i)
      out = EncodeTail(data + i, length - i, out);
    return out;
  }
  // Any other width: character by character through the plain encoder's text.
  const std::string text = Base64Encode(data, length);
  for (const char c : text) {
    if (width && column == width) {
      *out++ = '\n';
      column = 0;
    }
    *out++ = c;
    ++column;
  }
  return out;
}

std::string Base64Encode(const uint8_t *data, std::size_t length) {
  std::string out(hushleaf::crypto::Base64EncodedLength(length), '=');
  char *o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3, o += 4)
    EncodeGroup(data + i, o);
  if (length > i)
    EncodeTail(data + i, length - i, o);
  return out;
}

std::string Base64Encode(const std::vector<uint8_t> &data) {
  return Base64Encode(data.data(), data.size());
}

std::size_t Base64DecodeTo(const char *text, std::size_t length, uint8_t *output) {
  const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
  const uint8_t *const end = p + length;
  uint8_t *o = output;
  const bool vbmi = UseVbmi();
  for (;;) {
    if (vbmi) {
      const char *q = reinterpret_cast<const char *>(p);
      o += hushleaf::crypto::Base64DecodeBlocksVbmi(q, text + length, o);
      p = reinterpret_cast<const uint8_t *>(q);
    }
    // Fast path: four alphabet characters in a row form a group. The output has room for 3/4 of
    // the remaining input, so the store's extra byte fits while 20 (8) characters remain.
    while (end - p >= 20) {
      const uint32_t g0 = Group(p), g1 = Group(p + 4), g2 = Group(p + 8), g3 = Group(p + 12);
      if ((g0 | g1 | g2 | g3) >> 24)
        break;
      Put4(o, g0);
      Put4(o + 3, g1);
      Put4(o + 6, g2);
      Put4(o + 9, g3);
      p += 16;
      o += 12;
    }
    while (end - p >= 8) {
      const uint32_t g = Group(p);
      if (g >> 24)
        break;
      Put4(o, g);
      p += 4;
      o += 3;
    }
    // Slow path: one group, character by character, skipping what is not in the alphabet.
    uint32_t group = 0;
    int have = 0;
    while (p < end && have < 4) {
      const uint8_t v = Values[*p++];
      if (v == Skip)
        continue;
      if (v == Pad)
        break;
      group = group << 6 | v;
      ++have;
    }
    if (have == 4) {
      o[0] = uint8_t(group >> 16);
      o[1] = uint8_t(group >> 8);
      o[2] = uint8_t(group);
      o += 3;
      continue;
    }
    // A "=" or the end of the text inside a group: its characters decode as if padded.
    group <<= 6 * (4 - have);
    if (have >= 2)
      *o++ = uint8_t(group >> 16);
    if (have >= 3)
      *o++ = uint8_t(group >> 8);
    return std::size_t(o - output);
  }
}

std::vector<uint8_t> Base64Decode(const std::string &text) {
  std::vector<uint8_t> out(Base64DecodedMaxLength(text.size()));
  out.resize(Base64DecodeTo(text.data(), text.size(), out.data()));
  return out;
}
