// SHA-256 compression with the x86 SHA extensions, and PBKDF2's iteration loop kept entirely in
// registers. Only called when CPUID reports SHA-NI.

#include "core/crypto/sha256_core.h"
#include "core/crypto/ucryptointernal.h"

#include <immintrin.h>

#define HL_SHANI __attribute__((target("sha,ssse3,sse4.1")))

namespace hushleaf::crypto {

namespace {

// The hash state lives as ABEF / CDGH, the order sha256rnds2 works in.
struct TShaState {
  __m128i Abef, Cdgh;
};

HL_SHANI inline TShaState LoadState(const uint32_t s[8]) {
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));     // A B C D
  __m128i st1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4)); // E F G H
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                                      // C D A B
  st1 = _mm_shuffle_epi32(st1, 0x1B);                                      // H G F E
  return {_mm_alignr_epi8(tmp, st1, 8), _mm_blend_epi16(st1, tmp, 0xF0)};
}

// Back to words in order: first = A B C D, second = E F G H (lane 0 first).
HL_SHANI inline void StateToWords(const TShaState &s, __m128i &abcd, __m128i &efgh) {
  const __m128i tmp = _mm_shuffle_epi32(s.Abef, 0x1B); // F E B A
  const __m128i st1 = _mm_shuffle_epi32(s.Cdgh, 0xB1); // D C H G
  abcd = _mm_blend_epi16(tmp, st1, 0xF0);
  efgh = _mm_alignr_epi8(st1, tmp, 8);
}

// 64 rounds over message words m0..m3 (lane 0 = first word), added into s.
HL_SHANI inline void Compress(TShaState &s, __m128i m0, __m128i m1, __m128i m2, __m128i m3) {
  const TShaState saved = s;
  __m128i m[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
  for (int g = 0; g < 16; ++g) {
    if (g >= 4) {
      __m128i x = _mm_sha256msg1_epu32(m[g % 4], m[(g + 1) % 4]);
      x = _mm_add_epi32(x, _mm_alignr_epi8(m[(g + 3) % 4], m[(g + 2) % 4], 4));
      m[g % 4] = _mm_sha256msg2_epu32(x, m[(g + 3) % 4]);
    }
    __m128i msg = _mm_add_epi32(
        m[g % 4], _mm_load_si128(reinterpret_cast<const __m128i *>(SHA256_K + 4 * g)));
    s.Cdgh = _mm_sha256rnds2_epu32(s.Cdgh, s.Abef, msg);
    msg = _mm_shuffle_epi32(msg, 0x0E);
    s.Abef = _mm_sha256rnds2_epu32(s.Abef, s.Cdgh, msg);
  }
  s.Abef = _mm_add_epi32(s.Abef, saved.Abef);
  s.Cdgh = _mm_add_epi32(s.Cdgh, saved.Cdgh);
}

HL_SHANI inline void StoreState(const TShaState &s, uint32_t out[8]) {
  __m128i abcd, efgh;
  StateToWords(s, abcd, efgh);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), abcd);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), efgh);
}

} // namespace

HL_SHANI void SHA256_CompressShaNi(uint32_t state[8], const uint8_t *blocks, std::size_t count) {
  const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  TShaState s = LoadState(state);
  for (; count > 0; --count, blocks += 64) {
    const __m128i *p = reinterpret_cast<const __m128i *>(blocks);
    Compress(s, _mm_shuffle_epi8(_mm_loadu_si128(p), bswap),
             _mm_shuffle_epi8(_mm_loadu_si128(p + 1), bswap),
             _mm_shuffle_epi8(_mm_loadu_si128(p + 2), bswap),
             _mm_shuffle_epi8(_mm_loadu_si128(p + 3), bswap));
  }
  StoreState(s, state);
}

HL_SHANI void PBKDF2_IterateShaNi(const uint32_t innerState[8], const uint32_t outerState[8],
                                  uint32_t u[8], uint32_t t[8], int32_t iterations) {
  const TShaState inner = LoadState(innerState), outer = LoadState(outerState);
  // Every HMAC message here is one 32-byte value after a 64-byte key block: the padding words
  // (0x80000000, zeros, bit length 768) are the same each time.
  const __m128i pad0 = _mm_set_epi32(0, 0, 0, int(0x80000000u));
  const __m128i pad1 = _mm_set_epi32(768, 0, 0, 0);
  __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
  __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + 4));
  __m128i t0 = u0, t1 = u1;
  for (int32_t j = 2; j <= iterations; ++j) {
    TShaState s = inner;
    Compress(s, u0, u1, pad0, pad1);
    __m128i d0, d1;
    StateToWords(s, d0, d1);
    s = outer;
    Compress(s, d0, d1, pad0, pad1);
    StateToWords(s, u0, u1);
    t0 = _mm_xor_si128(t0, u0);
    t1 = _mm_xor_si128(t1, u1);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(u), u0);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(u + 4), u1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(t), t0);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(t + 4), t1);
}

} // namespace hushleaf::crypto
