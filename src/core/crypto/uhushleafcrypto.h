#pragma once
// Hushleaf's cryptography: the armored, password-encrypted text that notebooks and messages are
// stored in, and the random source. Everything here is our own code; no crypto library is linked.
//
// This header is what the program uses: the armored text, the random source and SHA-256 (which
// names a file's version). The layers below the armor are in ucryptolayers.h.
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
  CutShort,           // a text of ours that stops before its end marker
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

// ---- SHA-256 ------------------------------------------------------------------------------------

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
