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

// The padding words of a 32-byte message after a 64-byte key block (768 bits in all).
HL_SHANI inline __m128i HmacPad0() {
  return _mm_set_epi32(0, 0, 0, int(0x80000000u));
}
HL_SHANI inline __m128i HmacPad1() {
  return _mm_set_epi32(768, 0, 0, 0);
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

namespace {

// PBKDF2's compressions each take as message the 32-byte digest of the one before (then the fixed
// padding of a 96-byte HMAC message), so the message schedule lies on the chain from one
// compression to the next. Two things keep that chain as short as the rounds allow:
// - the first eight message words go to sha256rnds2 straight from the previous compression's
//   state before its feed-forward ("raw"), one shuffle each, with the feed-forward and K added as
//   one constant;
// - sha256msg2's last lane is the only one that needs the word produced just before (W[t-7] for
//   t = 4g+3 is lane 0 of group g-1); that word is added after msg2 instead of before it, which
//   gives the same sum and takes an addition and a shift off the chain.
struct THmacStep {
  TShaState Start; // the padded key block's state this compression starts from
  TShaState Feed;  // the start state of the compression whose digest is the message
  // Feed and K for message words 0-1, 2-3, 4-5, 6-7, in lanes 0-1, matching the shuffles of raw.
  __m128i Lead[4];
  __m128i PadK[2], PadKHigh[2]; // padding words 8-15 plus K, and their upper halves moved down
};

HL_SHANI THmacStep MakeStep(const TShaState &start, const TShaState &feed) {
  THmacStep step;
  step.Start = start;
  step.Feed = feed;
  const __m128i k0 = _mm_load_si128(reinterpret_cast<const __m128i *>(SHA256_K));
  const __m128i k1 = _mm_load_si128(reinterpret_cast<const __m128i *>(SHA256_K + 4));
  // Abef holds F E B A and Cdgh H G D C (lane 0 first): 0x1B brings A B, or C D, to lanes 0-1;
  // 0x01 brings E F, or G H.
  step.Lead[0] = _mm_add_epi32(_mm_shuffle_epi32(feed.Abef, 0x1B), k0);
  step.Lead[1] = _mm_add_epi32(_mm_shuffle_epi32(feed.Cdgh, 0x1B), _mm_unpackhi_epi64(k0, k0));
  step.Lead[2] = _mm_add_epi32(_mm_shuffle_epi32(feed.Abef, 0x01), k1);
  step.Lead[3] = _mm_add_epi32(_mm_shuffle_epi32(feed.Cdgh, 0x01), _mm_unpackhi_epi64(k1, k1));
  step.PadK[0] =
      _mm_add_epi32(HmacPad0(), _mm_load_si128(reinterpret_cast<const __m128i *>(SHA256_K + 8)));
  step.PadK[1] =
      _mm_add_epi32(HmacPad1(), _mm_load_si128(reinterpret_cast<const __m128i *>(SHA256_K + 12)));
  step.PadKHigh[0] = _mm_shuffle_epi32(step.PadK[0], 0x0E);
  step.PadKHigh[1] = _mm_shuffle_epi32(step.PadK[1], 0x0E);
  return step;
}

// One compression of the step; returns its state before the feed-forward (Start is added later).
HL_SHANI inline TShaState HmacCompress(const THmacStep &step, const TShaState &raw) {
  TShaState s = step.Start;
  __m128i msg = _mm_add_epi32(_mm_shuffle_epi32(raw.Abef, 0x1B), step.Lead[0]);
  s.Cdgh = _mm_sha256rnds2_epu32(s.Cdgh, s.Abef, msg);
  msg = _mm_add_epi32(_mm_shuffle_epi32(raw.Cdgh, 0x1B), step.Lead[1]);
  s.Abef = _mm_sha256rnds2_epu32(s.Abef, s.Cdgh, msg);
  msg = _mm_add_epi32(_mm_shuffle_epi32(raw.Abef, 0x01), step.Lead[2]);
  s.Cdgh = _mm_sha256rnds2_epu32(s.Cdgh, s.Abef, msg);
  msg = _mm_add_epi32(_mm_shuffle_epi32(raw.Cdgh, 0x01), step.Lead[3]);
  s.Abef = _mm_sha256rnds2_epu32(s.Abef, s.Cdgh, msg);
  for (int g = 0; g < 2; ++g) {
    s.Cdgh = _mm_sha256rnds2_epu32(s.Cdgh, s.Abef, step.PadK[g]);
    s.Abef = _mm_sha256rnds2_epu32(s.Abef, s.Cdgh, step.PadKHigh[g]);
  }
  // The schedule needs the message words in order.
  __m128i m[4];
  StateToWords(
      TShaState{_mm_add_epi32(raw.Abef, step.Feed.Abef), _mm_add_epi32(raw.Cdgh, step.Feed.Cdgh)},
      m[0], m[1]);
  m[2] = HmacPad0();
  m[3] = HmacPad1();
#pragma GCC unroll 12
  for (int g = 4; g < 16; ++g) {
    // W[t-16] + s0(W[t-15]) + W[t-7] for all four lanes but the last one's W[t-7] ...
    __m128i x = _mm_sha256msg1_epu32(m[g % 4], m[(g + 1) % 4]);
    x = _mm_add_epi32(x, _mm_srli_si128(m[(g + 2) % 4], 4));
    // ... which is added after msg2.
    const __m128i late = _mm_slli_si128(m[(g + 3) % 4], 12);
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(SHA256_K + 4 * g));
    const __m128i w = _mm_sha256msg2_epu32(x, m[(g + 3) % 4]);
    m[g % 4] = _mm_add_epi32(w, late);
    msg = _mm_add_epi32(w, _mm_add_epi32(late, k));
    s.Cdgh = _mm_sha256rnds2_epu32(s.Cdgh, s.Abef, msg);
    msg = _mm_shuffle_epi32(msg, 0x0E);
    s.Abef = _mm_sha256rnds2_epu32(s.Abef, s.Cdgh, msg);
  }
  return s;
}

HL_SHANI inline TShaState Add(const TShaState &a, const TShaState &b) {
  return {_mm_add_epi32(a.Abef, b.Abef), _mm_add_epi32(a.Cdgh, b.Cdgh)};
}

} // namespace

HL_SHANI void PBKDF2_IterateShaNi(const uint32_t innerState[8], const uint32_t outerState[8],
                                  uint32_t u[8], uint32_t t[8], int32_t iterations) {
  const TShaState inner = LoadState(innerState), outer = LoadState(outerState);
  const THmacStep innerStep = MakeStep(inner, outer), outerStep = MakeStep(outer, inner);
  const TShaState first = LoadState(u);
  TShaState sum = first;
  // U1 less the outer start state, so that every inner compression's message is raw + outer.
  TShaState raw{_mm_sub_epi32(first.Abef, outer.Abef), _mm_sub_epi32(first.Cdgh, outer.Cdgh)};
  for (int32_t j = 2; j <= iterations; ++j) {
    raw = HmacCompress(outerStep, HmacCompress(innerStep, raw));
    const TShaState digest = Add(raw, outer);
    sum.Abef = _mm_xor_si128(sum.Abef, digest.Abef);
    sum.Cdgh = _mm_xor_si128(sum.Cdgh, digest.Cdgh);
  }
  StoreState(Add(raw, outer), u);
  StoreState(sum, t);
}

} // namespace hushleaf::crypto
