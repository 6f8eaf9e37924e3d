#pragma once
// TFileIdentity: which file, with which bytes, a notebook was loaded from or last saved to. Two
// identities that differ say that the file was replaced or changed since; the hash tells a file
// whose bytes are the same (only touched, or copied back) from one whose content changed.

#include "core/crypto/uhushleafcrypto.h"

#include <cstdint>
#include <string_view>

struct stat;

struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint64_t Size = 0;
  int64_t ModifiedSeconds = 0;
  int64_t ModifiedNanoseconds = 0;
  TSHA256Digest Hash{}; // SHA-256 of the file's bytes

  bool operator==(const TFileIdentity &) const = default;
};

// The identity of the file described by info (from stat or fstat) whose whole content is bytes,
// or whose bytes have the given hash.
TFileIdentity FileIdentityOf(const struct stat &info, std::string_view bytes);
TFileIdentity FileIdentityOf(const struct stat &info, const TSHA256Digest &hash);
