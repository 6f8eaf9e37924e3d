// HMAC-SHA-256 (RFC 2104) and PBKDF2 with it (RFC 8018 section 5.2); DeriveKey on top.

#include "core/crypto/sha256_core.h"
#include "core/crypto/ucryptointernal.h"

#include <algorithm>
#include <cstring>

namespace hushleaf::crypto {

namespace {

constexpr std::size_t HmacBlockSize = 64;

// The hash states after the inner and outer padded key blocks; every HMAC under one key starts
// from these two.
struct THmacStates {
  // Keeping both states saves two compressions per HMAC: a 32-byte message then takes two instead
  // of four, which counts in the PBKDF2 loop.
  uint32_t Inner[8];
  uint32_t Outer[8];
};

// Brings the key to exactly 64 bytes: a longer one is replaced by its 32-byte hash, a shorter one
// is filled up with zeros, and one of 64 bytes is used as it is. With keyLength 0 the key pointer
// is not read and k0 stays all zero.
void PrepareHmac(const void *key, std::size_t keyLength, THmacStates &states) {
  uint8_t k0[HmacBlockSize] = {};
  TWipeOnExit wipeK0(k0);
  if (keyLength > HmacBlockSize) {
    TSHA256Digest hashed;
    SHA256_Hash(hashed, key, keyLength);
    std::memcpy(k0, hashed.data(), hashed.size());
    SecureWipeObject(hashed);
  } else if (keyLength > 0) {
    std::memcpy(k0, key, keyLength);
  }
  uint8_t pad[HmacBlockSize];
  TWipeOnExit wipePad(pad);
  for (std::size_t i = 0; i < HmacBlockSize; ++i)
    pad[i] = k0[i] ^ 0x36;
  std::memcpy(states.Inner, SHA256_H0, sizeof states.Inner);
  SHA256_Compress(states.Inner, pad, 1);
  for (std::size_t i = 0; i < HmacBlockSize; ++i)
    pad[i] = k0[i] ^ 0x5c;
  std::memcpy(states.Outer, SHA256_H0, sizeof states.Outer);
  SHA256_Compress(states.Outer, pad, 1);
}

// A context that has absorbed one padded key block.
void ContextFromState(TSHA256Context &context, const uint32_t state[8]) {
  // Init sets up the rest of the context, so it must come before State and BitCount are replaced.
  SHA256_Init(context);
  std::memcpy(context.State, state, sizeof context.State);
  // The key block counts towards the message length in the final padding; without these 512 bits
  // the digest would be wrong.
  context.BitCount = HmacBlockSize * 8;
}

// Computes the hash of the outer key block followed by the inner digest. The states are only read,
// so one PrepareHmac serves many calls.
void HmacFromStates(const THmacStates &states, const void *message, std::size_t messageLength,
                    TSHA256Digest &result) {
  TSHA256Context context;
  TWipeOnExit wipeContext(context);
  TSHA256Digest inner;
  TWipeOnExit wipeInner(inner);
  ContextFromState(context, states.Inner);
  if (messageLength > 0)
    SHA256_Update(context, message, messageLength);
  SHA256_Final(context, inner);
  ContextFromState(context, states.Outer);
  SHA256_Update(context, inner.data(), inner.size());
  SHA256_Final(context, result);
}

// Reads big-endian, so bytes 12 34 56 78 become 0x12345678. PBKDF2_HMAC_SHA256 does the reverse
// when it writes t to the output.
void DigestToWords(const TSHA256Digest &d, uint32_t w[8]) {
  for (int i = 0; i < 8; ++i)
    w[i] = uint32_t(d[4 * i]) << 24 | uint32_t(d[4 * i + 1]) << 16 | uint32_t(d[4 * i + 2]) << 8 |
           uint32_t(d[4 * i + 3]);
}

} // namespace

namespace {

// On entry u holds U1, the first HMAC of the block; on return t is the XOR of U1 up to the last U,
// and u has been overwritten. Inlining is forced so that each wrapper below compiles this body for
// its own target instructions.
__attribute__((always_inline)) inline void Iterate(const uint32_t innerState[8],
                                                   const uint32_t outerState[8], uint32_t u[8],
                                                   uint32_t t[8], int32_t iterations) {
  // Message words of one HMAC step: the 32-byte value, then the fixed padding for a message of
  // 64 + 32 bytes (768 bits). Built afresh each time so that the compiler folds the constant
  // half of the message schedule.
  uint32_t s[8];
  for (int i = 0; i < 8; ++i)
    t[i] = u[i];
  // Starts at 2 because U1 is already in t. A count of 1 therefore returns U1 unchanged.
  for (int32_t j = 2; j <= iterations; ++j) {
    const uint32_t innerMessage[16] = {u[0],        u[1], u[2], u[3], u[4], u[5], u[6], u[7],
                                       0x80000000u, 0,    0,    0,    0,    0,    0,    768};
    // s goes in as the saved key state and comes out as the digest in words, so no conversion to
    // bytes is needed between steps.
    std::memcpy(s, innerState, sizeof s);
    SHA256_CompressWords(s, innerMessage);
    const uint32_t outerMessage[16] = {s[0],        s[1], s[2], s[3], s[4], s[5], s[6], s[7],
                                       0x80000000u, 0,    0,    0,    0,    0,    0,    768};
    // The inner digest has already been copied into outerMessage, so s can be reused for the outer
    // hash.
    std::memcpy(s, outerState, sizeof s);
    SHA256_CompressWords(s, outerMessage);
    for (int i = 0; i < 8; ++i) {
      u[i] = s[i];
      t[i] ^= s[i];
    }
  }
  SecureWipeObject(s);
}

} // namespace

void PBKDF2_IteratePortable(const uint32_t innerState[8], const uint32_t outerState[8],
                            uint32_t u[8], uint32_t t[8], int32_t iterations) {
  Iterate(innerState, outerState, u, t, iterations);
}

// The same calculation as the portable version, with BMI and BMI2 instructions allowed. It may
// only be called on a CPU that has both.
__attribute__((target("bmi,bmi2"))) void PBKDF2_IteratePortableBmi2(const uint32_t innerState[8],
                                                                    const uint32_t outerState[8],
                                                                    uint32_t u[8], uint32_t t[8],
                                                                    int32_t iterations) {
  Iterate(innerState, outerState, u, t, iterations);
}

// The count is part of what determines the key: a payload sealed under one count does not open
// under another, and the payload does not record which was used.
int32_t DeriveKeyIterationCount() {
#ifdef HUSHLEAF_FUZZING_CHEAP_KDF
  return 1;
#else
  return DeriveKeyIterations;
#endif
}

} // namespace hushleaf::crypto

using namespace hushleaf::crypto;

void HMAC_SHA256(const void *key, std::size_t keyLength, const void *message,
                 std::size_t messageLength, TSHA256Digest &result) {
  THmacStates states;
  TWipeOnExit wipeStates(states);
  PrepareHmac(key, keyLength, states);
  HmacFromStates(states, message, messageLength, result);
  BurnStack();
}

std::vector<uint8_t> PBKDF2_HMAC_SHA256(const std::vector<uint8_t> &password,
                                        const std::vector<uint8_t> &salt, int32_t iterationCount,
                                        int32_t outputLength) {
  if (outputLength <= 0)
    return {};
  std::vector<uint8_t> output(std::size_t(outputLength), 0);
  // Rounds up to whole 32-byte blocks: 32 bytes need one, 33 need two.
  const std::size_t blockCount = (std::size_t(outputLength) + 31) / 32;

  THmacStates states;
  TWipeOnExit wipeStates(states);
  PrepareHmac(password.data(), password.size(), states);

  // The salt is followed by a four-byte block index. Only the index is rewritten for each block.
  std::vector<uint8_t> saltIndex(salt.size() + 4);
  if (!salt.empty())
    std::memcpy(saltIndex.data(), salt.data(), salt.size());

  TSHA256Digest u1;
  TWipeOnExit wipeU1(u1);
  uint32_t u[8], t[8];
  TWipeOnExit wipeU(u), wipeT(t);
  const TShaImpl impl = ActiveShaImpl();
  // Block numbers start at 1, as the standard requires, so the first index is 00 00 00 01 and the
  // output offset uses block - 1.
  for (std::size_t block = 1; block <= blockCount; ++block) {
    for (int i = 0; i < 4; ++i)
      saltIndex[salt.size() + i] = uint8_t(block >> (24 - 8 * i));
    // U1 goes through the general HMAC because the salt can have any length. Every later U hashes
    // exactly 32 bytes, which the fixed-layout iterate functions rely on.
    HmacFromStates(states, saltIndex.data(), saltIndex.size(), u1);
    DigestToWords(u1, u);
    if (impl == TShaImpl::ShaNi)
      PBKDF2_IterateShaNi(states.Inner, states.Outer, u, t, iterationCount);
    else if (impl == TShaImpl::Bmi2)
      PBKDF2_IteratePortableBmi2(states.Inner, states.Outer, u, t, iterationCount);
    else
      PBKDF2_IteratePortable(states.Inner, states.Outer, u, t, iterationCount);
    const std::size_t offset = 32 * (block - 1);
    // For 40 output bytes, block 2 has offset 32 and supplies only 8 bytes, from t[0] and t[1].
    const std::size_t take = std::min<std::size_t>(32, output.size() - offset);
    for (std::size_t i = 0; i < take; ++i)
      output[offset + i] = uint8_t(t[i / 4] >> (24 - 8 * (i % 4)));
  }
  BurnStack();
  return output;
}

// Asks for 32 bytes, so a single PBKDF2 block fills the key. The working copies are wiped here;
// the returned key is the caller's to wipe, as SealPayload and OpenPayload do.
TAES256Key DeriveKey(std::string_view password, const std::vector<uint8_t> &salt) {
  std::vector<uint8_t> passwordBytes(password.begin(), password.end());
  std::vector<uint8_t> derived =
      PBKDF2_HMAC_SHA256(passwordBytes, salt, DeriveKeyIterationCount(), 32);
  TAES256Key key;
  std::memcpy(key.data(), derived.data(), key.size());
  SecureWipeVector(passwordBytes);
  SecureWipeVector(derived);
  return key;
}
