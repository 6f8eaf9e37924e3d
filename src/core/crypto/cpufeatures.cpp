// CPU feature detection, the choice of implementation path, and the small helpers for key
// material that every layer uses.

#include "core/crypto/ucryptointernal.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace hushleaf::crypto {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Probes the processor once and turns the result into a process-wide choice of implementation.
// CPUID bits become feature flags, the flags decide which paths may be listed, and the last listed
// path becomes the active one on first use unless ForceCryptoPath has stored another. Code such as
// ActiveShaImpl then combines the active path with the individual flags. The wiping and comparing
// helpers at the end stand apart from this state.
uint64_t ReadXcr0() {
  uint32_t eax = 0, edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (uint64_t(edx) << 32) | eax;
}

TCpuFeatures DetectFeatures() {
  TCpuFeatures f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d))
    return f;
  const bool pclmul = c & (1u << 1), ssse3 = c & (1u << 9), sse41 = c & (1u << 19),
             aes = c & (1u << 25), osxsave = c & (1u << 27), avx = c & (1u << 28);
  unsigned b7 = 0, c7 = 0, d7 = 0, a7 = 0;
  if (!__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7))
    b7 = c7 = 0;
  // Needs both BMI1 (bit 3) and BMI2 (bit 8), despite the single name.
  f.Bmi2 = (b7 & (1u << 3)) && (b7 & (1u << 8));
  const bool sha = b7 & (1u << 29), avx2 = b7 & (1u << 5), avx512f = b7 & (1u << 16),
             avx512bw = b7 & (1u << 30), avx512vl = b7 & (1u << 31), vaes = c7 & (1u << 9),
             vpclmul = c7 & (1u << 10), vbmi = c7 & (1u << 1);
  f.Sha = sha && ssse3 && sse41;
  // The same four extensions that HL_AESNI enables for its functions.
  f.AesClmul = aes && pclmul && ssse3 && sse41;
  // xgetbv faults unless OSXSAVE is set, so this test must precede ReadXcr0.
  if (osxsave && avx) {
    // The OS must save the AVX and AVX-512 register state (XCR0 bits 1, 2, 5, 6, 7).
    const uint64_t xcr0 = ReadXcr0();
    // An OS saving only x87, SSE and AVX state gives 0x07; masked, that is 0x06, so the 512-bit
    // features stay off.
    const bool zmmState = (xcr0 & 0xE6) == 0xE6;
    f.VaesAvx512 =
        f.AesClmul && zmmState && avx2 && avx512f && avx512bw && avx512vl && vaes && vpclmul;
    f.Vbmi = zmmState && avx512f && avx512bw && vbmi;
  }
  return f;
}
#else
TCpuFeatures DetectFeatures() {
  return {};
}
#endif

// -1 means no path chosen yet; otherwise a TCryptoPath value.
std::atomic<int> GActivePath{-1};

} // namespace

const TCpuFeatures &CpuFeatures() {
  static const TCpuFeatures features = DetectFeatures();
  return features;
}

// Ordered from plainest to widest, because BestCryptoPath takes the last entry; Baseline keeps the
// list from being empty.
std::vector<TCryptoPath> SupportedCryptoPaths() {
  std::vector<TCryptoPath> paths{TCryptoPath::Baseline};
  const TCpuFeatures &f = CpuFeatures();
  if (f.Bmi2)
    paths.push_back(TCryptoPath::Portable);
  if (f.Sha || f.AesClmul)
    paths.push_back(TCryptoPath::Hardware);
  // Either feature is enough, so users of Wide must still check the flag they need.
  if (f.VaesAvx512 || f.Vbmi)
    paths.push_back(TCryptoPath::Wide);
  return paths;
}

TCryptoPath BestCryptoPath() {
  return SupportedCryptoPaths().back();
}

TCryptoPath ActiveCryptoPath() {
  int p = GActivePath.load(std::memory_order_relaxed);
  if (p < 0) {
    p = int(BestCryptoPath());
    GActivePath.store(p, std::memory_order_relaxed);
  }
  return TCryptoPath(p);
}

void ForceCryptoPath(TCryptoPath path) {
  bool supported = false;
  for (TCryptoPath p : SupportedCryptoPaths())
    supported = supported || p == path;
  if (!supported)
    throw std::invalid_argument(std::string("ForceCryptoPath: this CPU cannot run the ") +
                                CryptoPathName(path) + " path");
  GActivePath.store(int(path), std::memory_order_relaxed);
}

const char *CryptoPathName(TCryptoPath path) {
  switch (path) {
  case TCryptoPath::Baseline:
    return "baseline";
  case TCryptoPath::Portable:
    return "portable";
  case TCryptoPath::Hardware:
    return "hardware";
  case TCryptoPath::Wide:
    return "wide";
  }
  return "unknown";
}

TShaImpl ActiveShaImpl() {
  const TCryptoPath path = ActiveCryptoPath();
  const TCpuFeatures &f = CpuFeatures();
  // With Wide active but no SHA extensions, this falls through to Bmi2 if present.
  if (path >= TCryptoPath::Hardware && f.Sha)
    return TShaImpl::ShaNi;
  if (path >= TCryptoPath::Portable && f.Bmi2)
    return TShaImpl::Bmi2;
  return TShaImpl::Baseline;
}

// Must stay out of line: its own frame then overlays stack left by calls that have already
// returned.
__attribute__((noinline)) void BurnStack() {
  unsigned char area[8192];
  SecureWipe(area, sizeof area);
  // Keeps the area and the call from being optimised away.
  __asm__ volatile("" : : "r"(area) : "memory");
}

bool ConstantTimeEqual16(const uint8_t *a, const uint8_t *b) {
  // volatile keeps the compiler from turning the loop into an early-exit comparison.
  volatile uint8_t diff = 0;
  // Differences accumulate over all 16 bytes, so the position of a mismatch does not shorten the
  // loop.
  for (int i = 0; i < 16; ++i)
    diff = diff | uint8_t(a[i] ^ b[i]);
  return diff == 0;
}

} // namespace hushleaf::crypto
