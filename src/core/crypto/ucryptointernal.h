#pragma once
// Internals of the crypto unit shared between its layers and its CPU-specific files; included only
// inside core/crypto. Tests and benchmarks reach the unit through uhushleafcrypto.h and
// ucryptopaths.h.

#include "core/crypto/ucryptopaths.h"
#include "core/io/ufileio.h"
#include "core/security/uwipe.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hushleaf::crypto {

// ---- Key material -------------------------------------------------------------------------------

// Overwrites the stack below the caller's frame, where the frames of the functions it called
// lived: the compiler's temporaries there (message schedules, spilled round keys) are not
// reachable for an explicit wipe. Called once at the end of each key-handling operation.
void BurnStack();

// OR of the XOR of every byte pair, without an early exit: true when the 16 bytes are equal.
bool ConstantTimeEqual16(const uint8_t *a, const uint8_t *b);

// ---- Base64 and payload on caller buffers -------------------------------------------------------

// The AVX-512 VBMI loops behind the two above, for the Wide path: whole lines of 64 characters
// while they last (returns the bytes encoded and moves out on), and blocks of 64 alphabet
// characters each with the line break after it (moves text on, returns the bytes written).
std::size_t Base64EncodeLines64Vbmi(const uint8_t *data, std::size_t length, char *&out);
std::size_t Base64DecodeBlocksVbmi(const char *&text, const char *end, uint8_t *output);

// The payload size for a plaintext of length bytes.
std::size_t PayloadSize(std::size_t plainLength);
// Writes a new payload (version, fresh salt and IV, ciphertext, tag) of PayloadSize(length) bytes.
void SealPayload(std::string_view password, const uint8_t *plain, std::size_t length,
                 uint8_t *payload);
// Runs DecryptPayload's checks in its order on size decoded bytes and writes the plaintext to out,
// which may be the payload itself (decryption runs forward, behind the ciphertext it reads).
// Returns the plaintext's length; nothing is written unless the tag verified.
std::size_t OpenPayload(std::string_view password, const uint8_t *payload, std::size_t size,
                        uint8_t *out);

// ---- SHA-256 compression ------------------------------------------------------------------------

// Compresses count 64-byte blocks into state.
void SHA256_CompressPortable(uint32_t state[8], const uint8_t *blocks, std::size_t count);
void SHA256_CompressPortableBmi2(uint32_t state[8], const uint8_t *blocks, std::size_t count);
void SHA256_CompressShaNi(uint32_t state[8], const uint8_t *blocks, std::size_t count);

// PBKDF2's iteration loop for one output block. innerState/outerState are the hash states after
// the padded key blocks; u holds U1 on entry; t receives U1 xor ... xor Uc. All as big-endian
// digest words.
void PBKDF2_IteratePortable(const uint32_t innerState[8], const uint32_t outerState[8],
                            uint32_t u[8], uint32_t t[8], int32_t iterations);
void PBKDF2_IteratePortableBmi2(const uint32_t innerState[8], const uint32_t outerState[8],
                                uint32_t u[8], uint32_t t[8], int32_t iterations);

enum class TShaImpl { Baseline, Bmi2, ShaNi };
// The SHA-256 implementation for the active path on this CPU.
TShaImpl ActiveShaImpl();
void PBKDF2_IterateShaNi(const uint32_t innerState[8], const uint32_t outerState[8], uint32_t u[8],
                         uint32_t t[8], int32_t iterations);

// The iteration count DeriveKey uses: DeriveKeyIterations, except in fuzzing builds that compile
// the unit with HUSHLEAF_FUZZING_CHEAP_KDF, where it is 1.
int32_t DeriveKeyIterationCount();

// ---- AES-256 ------------------------------------------------------------------------------------

void AES256_ExpandKeyPortable(const TAES256Key &key, TAES256RoundKeys &roundKeys);
void AES256_EncryptBlockPortable(const TAES256RoundKeys &roundKeys, const uint8_t *input,
                                 uint8_t *output);
void AES256_ExpandKeyAesNi(const TAES256Key &key, TAES256RoundKeys &roundKeys);
void AES256_EncryptBlockAesNi(const TAES256RoundKeys &roundKeys, const uint8_t *input,
                              uint8_t *output);

// ---- GCM ----------------------------------------------------------------------------------------

// Whole-message GCM cores on caller buffers (the IV is 12 bytes, checked by the caller).
// Encrypt: out receives length bytes, tag the 16-byte tag.
// Decrypt: verifies the tag first; only on success writes length bytes to out and returns true.
void GCM_EncryptPortable(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                         std::size_t length, uint8_t *out, uint8_t *tag);
bool GCM_DecryptPortable(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                         std::size_t length, const uint8_t *tag, uint8_t *out);
void GCM_EncryptClmul(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                      std::size_t length, uint8_t *out, uint8_t *tag);
bool GCM_DecryptClmul(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                      std::size_t length, const uint8_t *tag, uint8_t *out);
void GCM_EncryptVaes(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                     std::size_t length, uint8_t *out, uint8_t *tag);
bool GCM_DecryptVaes(const TAES256Key &key, const uint8_t *iv, const uint8_t *in,
                     std::size_t length, const uint8_t *tag, uint8_t *out);

// The cores of the active path on caller buffers; the stack they used is burnt afterwards. For
// decryption out may equal in or lie before it in the same buffer.
void GCM_Encrypt(const TAES256Key &key, const uint8_t *iv, const uint8_t *in, std::size_t length,
                 uint8_t *out, uint8_t *tag);
bool GCM_Decrypt(const TAES256Key &key, const uint8_t *iv, const uint8_t *in, std::size_t length,
                 const uint8_t *tag, uint8_t *out);

// The plain bit-serial product in GF(2^128) with GCM's bit order.
void GF128_Multiply(const uint8_t *x, const uint8_t *y, uint8_t *product);

} // namespace hushleaf::crypto
