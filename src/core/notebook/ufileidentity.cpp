/*
 * Builds a TFileIdentity from a file's status and content: the overload taking bytes hashes them
 * with SHA-256 and hands the digest to the other, which copies the status fields into fixed-width
 * integers.
 */
#include "core/notebook/ufileidentity.h"

#include <sys/stat.h>

TFileIdentity FileIdentityOf(const struct stat &info, std::string_view bytes) {
  TSHA256Digest hash;
  SHA256_Hash(hash, bytes.data(), bytes.size());
  return FileIdentityOf(info, hash);
}

TFileIdentity FileIdentityOf(const struct stat &info, const TSHA256Digest &hash) {
  TFileIdentity identity;
  identity.Device = static_cast<uint64_t>(info.st_dev);
  identity.Inode = static_cast<uint64_t>(info.st_ino);
  identity.Size = static_cast<uint64_t>(info.st_size);
  identity.ModifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  identity.ModifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  identity.Hash = hash;
  return identity;
}
