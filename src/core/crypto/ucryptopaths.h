#pragma once
// The crypto unit's implementation paths, for the tests and benchmarks that hold every path
// against the others: which paths this CPU runs, forcing one, and the pieces they compare below
// the layers (ucryptolayers.h): Base64 lines on a caller's buffer, the SHA-256 rounds, and
// the random device. The program itself never forces a path.

#include "core/crypto/ucryptolayers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hushleaf::crypto {

// ---- Implementation choice ----------------------------------------------------------------------

// Baseline: plain C++ built for the x86-64 baseline instruction set.
// Portable: the same C++; the SHA-256 rounds come from a build of that source that may use the
// BMI1/BMI2 scalar instructions (rorx, andn) when the CPU has them.
// Hardware: SHA-NI, AES-NI and PCLMULQDQ on 128-bit registers.
// Wide: as Hardware, but GCM runs on 512-bit VAES/VPCLMULQDQ and Base64 lines on AVX-512 VBMI
// (each where the CPU has it).
enum class TCryptoPath { Baseline = 0, Portable = 1, Hardware = 2, Wide = 3 };

// Every path this CPU can run, Baseline first.
std::vector<TCryptoPath> SupportedCryptoPaths();
// The best supported path; used unless a test or benchmark forces another.
TCryptoPath BestCryptoPath();
TCryptoPath ActiveCryptoPath();
// Makes every later operation use the given path (or a lesser one where a layer has no such
// path). Raises std::invalid_argument when the CPU cannot run it.
void ForceCryptoPath(TCryptoPath path);
const char *CryptoPathName(TCryptoPath path);

// Forces a path for one scope and restores the previous one.
class TCryptoPathScope {
public:
  explicit TCryptoPathScope(TCryptoPath path) : FPrevious(ActiveCryptoPath()) {
    ForceCryptoPath(path);
  }
  ~TCryptoPathScope() { ForceCryptoPath(FPrevious); }
  TCryptoPathScope(const TCryptoPathScope &) = delete;
  TCryptoPathScope &operator=(const TCryptoPathScope &) = delete;

private:
  TCryptoPath FPrevious;
};

struct TCpuFeatures {
  bool Bmi2 = false;       // BMI1 and BMI2
  bool Sha = false;        // SHA-NI with SSSE3 and SSE4.1
  bool AesClmul = false;   // AES-NI, PCLMULQDQ, SSSE3, SSE4.1
  bool VaesAvx512 = false; // VAES, VPCLMULQDQ, AVX-512 F/BW/VL with OS support for the state
  bool Vbmi = false;       // AVX-512 F/BW/VBMI with OS support for the state
};
const TCpuFeatures &CpuFeatures();

// ---- Pieces the paths share --------------------------------------------------------------------

inline std::size_t Base64EncodedLength(std::size_t length) {
  return (length + 2) / 3 * 4;
}
// The Base64 text of length bytes cut into lines of width characters joined by "\n" (no trailing
// line feed); returns the end of what was written. The data may lie in the same buffer behind
// out, as long as no group's characters reach bytes of the data not yet read.
char *Base64EncodeLines(const uint8_t *data, std::size_t length, char *out, std::size_t width);

// Compresses count 64-byte blocks into state with the SHA-256 rounds of the active path.
void SHA256_Compress(uint32_t state[8], const uint8_t *blocks, std::size_t count);

// The device RandomBytes reads; tests point it at other files to provoke failures.
std::string RandomDevicePath();
void SetRandomDevicePath(const std::string &path);

} // namespace hushleaf::crypto
