// Base64 on 512-bit registers with AVX-512 VBMI: one register holds a whole armor line, 48 bytes
// or 64 characters, and byte permutes do the table lookups. Only called when CPUID reports
// AVX-512 F/BW/VBMI with OS support; whatever these loops leave goes through the portable code.

// GCC 12's AVX-512 headers start some intrinsics from an undefined register and then warn about it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/crypto/ucryptointernal.h"

#include <cstdint>
#include <immintrin.h>

#define HL_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace hushleaf::crypto {

namespace {

constexpr __mmask64 Low48 = 0x0000FFFFFFFFFFFFull;

alignas(64) constexpr char Alphabet[64] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f',
    'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v',
    'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/'};

// Sextet of every 7-bit character; 0x80 for the ones outside the alphabet ("=" among them).
struct TSextets {
  alignas(64) uint8_t V[128];
};
constexpr TSextets MakeSextets() {
  TSextets t{};
  for (auto &v : t.V)
    v = 0x80;
  for (int i = 0; i < 64; ++i)
    t.V[int(Alphabet[i])] = uint8_t(i);
  return t;
}
constexpr TSextets Sextets = MakeSextets();

// Byte i of the result takes byte Index[i] of the source.
struct TPermute {
  alignas(64) uint8_t Index[64];
};

// Each group of three bytes b0 b1 b2 spread to the dword b1 b0 b2 b1 (lowest byte first), where
// its four sextets start at bits 10, 4, 22 and 16.
constexpr TPermute MakeSpread() {
  TPermute t{};
  for (int g = 0; g < 16; ++g) {
    t.Index[4 * g] = uint8_t(3 * g + 1);
    t.Index[4 * g + 1] = uint8_t(3 * g);
    t.Index[4 * g + 2] = uint8_t(3 * g + 2);
    t.Index[4 * g + 3] = uint8_t(3 * g + 1);
  }
  return t;
}
constexpr TPermute Spread = MakeSpread();

// The three bytes of each decoded 24-bit group, from its dword (lowest byte first) in output order.
constexpr TPermute MakeGather() {
  TPermute t{};
  for (int g = 0; g < 16; ++g) {
    t.Index[3 * g] = uint8_t(4 * g + 2);
    t.Index[3 * g + 1] = uint8_t(4 * g + 1);
    t.Index[3 * g + 2] = uint8_t(4 * g);
  }
  return t;
}
constexpr TPermute Gather = MakeGather();

HL_VBMI inline __m512i Load64(const void *p) {
  return _mm512_load_si512(p);
}

} // namespace

HL_VBMI std::size_t Base64EncodeLines64Vbmi(const uint8_t *data, std::size_t length, char *&out) {
  const __m512i spread = Load64(Spread.Index);
  const __m512i shifts = _mm512_set1_epi64(0x3036242A1016040A); // 10, 4, 22, 16 and each + 32
  const __m512i alphabet = Load64(Alphabet);
  const auto end = reinterpret_cast<std::uintptr_t>(data + length);
  std::size_t i = 0;
  char *o = out;
  while (length - i >= 48) {
    // Where the data lies behind the output in one buffer, a line must not reach unread bytes.
    const auto written = reinterpret_cast<std::uintptr_t>(o + 65);
    if (reinterpret_cast<std::uintptr_t>(o) < end &&
        written > reinterpret_cast<std::uintptr_t>(data + i + 48))
      break;
    const __m512i bytes = _mm512_maskz_loadu_epi8(Low48, data + i);
    const __m512i fields =
        _mm512_multishift_epi64_epi8(shifts, _mm512_permutexvar_epi8(spread, bytes));
    _mm512_storeu_si512(o, _mm512_permutexvar_epi8(fields, alphabet));
    o += 64;
    i += 48;
    if (i < length)
      *o++ = '\n';
  }
  out = o;
  return i;
}

HL_VBMI std::size_t Base64DecodeBlocksVbmi(const char *&text, const char *end, uint8_t *output) {
  const __m512i low = Load64(Sextets.V), high = Load64(Sextets.V + 64);
  const __m512i gather = Load64(Gather.Index);
  const __m512i pairWeights = _mm512_set1_epi32(0x01400140);
  const __m512i groupWeights = _mm512_set1_epi32(0x00011000);
  const char *p = text;
  uint8_t *o = output;
  for (;;) {
    // Called between groups: line breaks here are skipped as the portable decoder would skip them.
    while (p < end && (*p == '\n' || *p == '\r'))
      ++p;
    if (end - p < 64)
      break;
    const __m512i chars = _mm512_loadu_si512(p);
    const __m512i sextets = _mm512_permutex2var_epi8(low, chars, high);
    // Bit 7 set in either: a character outside the alphabet (or above ASCII) is in the block.
    if (_mm512_movepi8_mask(_mm512_or_si512(chars, sextets)) != 0)
      break;
    const __m512i pairs = _mm512_maddubs_epi16(sextets, pairWeights); // s0 << 6 | s1
    const __m512i groups = _mm512_madd_epi16(pairs, groupWeights);    // 24-bit groups
    _mm512_mask_storeu_epi8(o, Low48, _mm512_permutexvar_epi8(gather, groups));
    p += 64; // sixteen whole groups
    o += 48;
  }
  text = p;
  return std::size_t(o - output);
}

} // namespace hushleaf::crypto
