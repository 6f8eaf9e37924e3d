#pragma once
// The layers under the armored text, bottom up: HMAC-SHA-256 and PBKDF2 (DeriveKey) on the SHA-256
// of uhushleafcrypto.h; AES-256 (forward cipher only); AES-256-GCM with a 96-bit IV and no
// additional data; the binary payload (version, salt, IV, ciphertext, tag) carried as Base64; the
// armor's pieces. Fast paths for SHA-NI, AES-NI/PCLMULQDQ and VAES/VPCLMULQDQ are chosen at run
// time and give the same bytes. The program reaches them only through uhushleafcrypto.h; the crypto
// sources, their tests, benchmarks and fuzz targets use them directly.

#include "core/crypto/uhushleafcrypto.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Armored text -------------------------------------------------------------------------------

// Begin line, version header, "-----BEGIN-----", the payload's Base64 in lines of 64, end line.
std::string BuildArmor(const std::string &beginLine, const std::string &plaintext,
                       std::string_view password);
// Cuts text into lines of width characters joined by "\n"; no trailing line feed.
std::string WrapLines(const std::string &text, int width);

// ---- Encrypted payload --------------------------------------------------------------------------

// Version byte 0x01, 16-byte salt, 12-byte IV, ciphertext, 16-byte tag; returned as Base64.
std::string EncryptPayload(std::string_view password, const std::string &plaintext);
// Opens a payload's Base64 text (leniently decoded); raises EHushleafCrypto on every failure.
std::string DecryptPayload(std::string_view password, const std::string &payloadText);

// ---- Base64 (standard alphabet, "=" padding) ----------------------------------------------------

std::string Base64Encode(const uint8_t *data, std::size_t length);
std::string Base64Encode(const std::vector<uint8_t> &data);
// Lenient: characters outside the alphabet are skipped, the data ends at the first group of four
// that holds a "=", a trailing incomplete group decodes as if padded. Never raises.
std::vector<uint8_t> Base64Decode(const std::string &text);
// The same into a caller's buffer of at least Base64DecodedMaxLength(length) bytes; returns the
// number of bytes written. The output may be the text's own buffer (in place), or start anywhere
// before the text in it: it never overtakes the characters still to be read.
std::size_t Base64DecodeTo(const char *text, std::size_t length, uint8_t *output);
inline std::size_t Base64DecodedMaxLength(std::size_t textLength) {
  return (textLength + 3) / 4 * 3;
}

// ---- HMAC-SHA-256, PBKDF2 -----------------------------------------------------------------------

void HMAC_SHA256(const void *key, std::size_t keyLength, const void *message,
                 std::size_t messageLength, TSHA256Digest &result);
// A request of zero or fewer bytes gives an empty array; an iteration count below 1 counts as 1.
std::vector<uint8_t> PBKDF2_HMAC_SHA256(const std::vector<uint8_t> &password,
                                        const std::vector<uint8_t> &salt, int32_t iterationCount,
                                        int32_t outputLength);

using TAES256Key = std::array<uint8_t, 32>;
constexpr int32_t DeriveKeyIterations = 100000;
// PBKDF2-HMAC-SHA-256 over the password's UTF-8 bytes as held, 100000 iterations, 32 bytes.
TAES256Key DeriveKey(std::string_view password, const std::vector<uint8_t> &salt);

// ---- AES-256 (forward direction only) -----------------------------------------------------------

using TAESBlock = std::array<uint8_t, 16>;

// The expanded key w[0..59], each word formed big-endian from the key bytes.
struct TAES256RoundKeys {
  uint32_t W[60];
};

void AES256_ExpandKey(const TAES256Key &key, TAES256RoundKeys &roundKeys);
// Input and output may be the same block.
void AES256_EncryptBlock(const TAES256RoundKeys &roundKeys, const TAESBlock &input,
                         TAESBlock &output);

// ---- AES-256-GCM (96-bit IV, no additional data, 128-bit tag) -----------------------------------

// Raises std::invalid_argument unless the IV has 12 bytes.
std::vector<uint8_t> AES256GCM_Encrypt(const TAES256Key &key, const std::vector<uint8_t> &iv,
                                       const std::vector<uint8_t> &plaintext, TAESBlock &tag);
// Verifies the tag (in constant time) before any plaintext is produced; on a mismatch returns
// false with an empty plaintext. Raises std::invalid_argument unless the IV has 12 bytes.
bool AES256GCM_Decrypt(const TAES256Key &key, const std::vector<uint8_t> &iv,
                       const std::vector<uint8_t> &ciphertext, const TAESBlock &tag,
                       std::vector<uint8_t> &plaintext);
