#pragma once
// An entry's identity: 128 random bits that stay with the entry through renames, moves, saves,
// exports and merges, so two versions of a notebook can tell which entries are the same. All zero
// means "none yet": entries read from a file written without identities, until they are given one.
// Stored in the file as the "id" attribute of the entry's element, 32 lower-case hex digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TEntryTreeNode;

using TEntryId = std::array<std::uint8_t, 16>;

inline bool HasEntryId(const TEntryId &id) {
  for (const std::uint8_t byte : id)
    if (byte)
      return true;
  return false;
}

struct TEntryIdHash {
  std::size_t operator()(const TEntryId &id) const noexcept {
    // The bits are random: any eight of them make a good hash.
    std::size_t hash = 0;
    for (std::size_t i = 0; i < sizeof hash; ++i)
      hash = (hash << 8) | id[i];
    return hash;
  }
};

// A fresh identifier from the system's random device.
TEntryId NewEntryId();
std::string EntryIdToHex(const TEntryId &id);
// The identifier written as 32 hex digits (either case); none (all zero) for anything else.
TEntryId EntryIdFromHex(std::string_view text);

// Gives every entry below root (root itself excluded) that has no identifier, or the identifier of
// an entry met before it in tree order, a fresh one; one read of the random device for all of them.
void GiveMissingEntryIds(TEntryTreeNode &root);
// The same for top-level entries not (yet) below a root, with their subtrees.
void GiveMissingEntryIds(const std::vector<std::unique_ptr<TEntryTreeNode>> &entries);
