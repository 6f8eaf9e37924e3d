#pragma once
// Hushleaf's cryptography: the armored, password-encrypted text that notebooks and messages are
// stored in, and the random source. Everything here is our own code; no crypto library is linked.
//
// Layers, bottom up: SHA-256, HMAC-SHA-256 and PBKDF2 (DeriveKey); AES-256 (forward cipher only);
// AES-256-GCM with a 96-bit IV and no additional data; the random source; the binary payload
// (version, salt, IV, ciphertext, tag) carried as Base64; the armored text around it. Fast paths
// for SHA-NI, AES-NI/PCLMULQDQ and VAES/VPCLMULQDQ are chosen at run time and give the same bytes.
// Passwords come in as views of the caller's bytes (a TSecret's, usually): no copy of them is left
// behind here.

#include "core/crypto/uloaderror.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What went wrong in an EHushleafCrypto; each kind has its fixed English message.
enum class TCryptoFailure {
  // The authentication tag did not match: the password is wrong, or the data was altered after it
  // was sealed. Every other failure of opening armored text is one of structure, found before any
  // key is derived.
  TagMismatch,
  MissingHeaders,     // no begin or end marker
  NoContent,          // nothing but white space between the markers
  PayloadTooShort,    // fewer bytes than version, salt, IV and tag
  UnsupportedVersion, // a version byte other than ours (Version())
  RandomDeviceShort,  // the random device gave fewer bytes than asked for
};

// Raised for every failure that a password or stored data can cause (wrong password, damaged or
// foreign data, a failing random device). Callers go by Kind(); what() is the English message.
class EHushleafCrypto : public std::runtime_error {
public:
  explicit EHushleafCrypto(TCryptoFailure kind, int version = 0);
  TCryptoFailure Kind() const noexcept { return FKind; }
  // The version byte found, for UnsupportedVersion.
  int Version() const noexcept { return FVersion; }

private:
  TCryptoFailure FKind;
  int FVersion;
};

// The file variant ("-----BEGIN ENCRYPTED FILE-----"), used for notebook files.
std::string EncryptArmoredFile(const std::string &plaintext, std::string_view password);
// The message variant ("-----BEGIN ENCRYPTED MESSAGE-----"), used by the text encryption window.
std::string EncryptArmoredMessage(const std::string &plaintext, std::string_view password);
// Opens either variant; raises EHushleafCrypto on a wrong password or damaged data.
std::string DecryptArmored(const std::string &armored, std::string_view password);
// The same, decoding and decrypting inside the given text's own buffer, which becomes the result:
// no second copy of a large text is made. On failure the text is left damaged.
std::string DecryptArmored(std::string &&armored, std::string_view password);
// DecryptArmored (either variant) with its failures raised as ELoadError: a failed tag check as
// WrongPassword, every other crypto failure as DamagedStructure, the EHushleafCrypto as the cause.
std::string OpenArmored(const std::string &armored, std::string_view password);
std::string OpenArmored(std::string &&armored, std::string_view password);
// True when the armored text opens with password to exactly plaintext; raises as DecryptArmored.
// Proves a freshly written file without keeping a second plaintext: the decrypted bytes are
// compared where they are decrypted and wiped at once. The rvalue form works inside the given
// text's buffer (no fresh memory) and wipes the decrypted bytes there.
bool ArmoredOpensTo(const std::string &armored, std::string_view password,
                    const std::string &plaintext);
bool ArmoredOpensTo(std::string &&armored, std::string_view password, const std::string &plaintext);

// Count bytes from the system's random device, read anew on each call. A short read raises
// EHushleafCrypto; a device that cannot be opened or read raises the file layer's
// std::system_error. A count of 0 does not touch the device.
std::vector<uint8_t> RandomBytes(std::size_t count);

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

// ---- SHA-256, HMAC-SHA-256, PBKDF2
// ----------------------------------------------------------------

using TSHA256Digest = std::array<uint8_t, 32>;

// The running state of one hash computation; a plain value that lives on the caller's stack.
struct TSHA256Context {
  uint32_t State[8];
  uint64_t BitCount;
  uint8_t Buffer[64];
  int32_t BufferLen;
};

void SHA256_Init(TSHA256Context &context);
void SHA256_Update(TSHA256Context &context, const void *data, uint64_t length);
// Writes the digest; the context is not reset and must not be used again.
void SHA256_Final(TSHA256Context &context, TSHA256Digest &digest);
void SHA256_Hash(TSHA256Digest &digest, const void *data, uint64_t length);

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
