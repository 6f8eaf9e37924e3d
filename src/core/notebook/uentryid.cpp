/*
 * Makes entry identifiers, converts them to and from hex and gives them to entries that lack one
 * or repeat another's. Both forms of GiveMissingEntryIds only line up the top entries; GiveMissing
 * then walks the subtrees and fills in the identifiers.
 */
#include "core/notebook/uentryid.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/notebook/uentrytreenode.h"
#include "core/text/uhexdigit.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

TEntryId NewEntryId() {
  const std::vector<std::uint8_t> bytes = RandomBytes(16);
  TEntryId id{};
  std::copy(bytes.begin(), bytes.end(), id.begin());
  return id;
}

std::string EntryIdToHex(const TEntryId &id) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (const std::uint8_t byte : id) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

TEntryId EntryIdFromHex(std::string_view text) {
  TEntryId id{};
  if (text.size() != 32)
    return id;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    // One bad digit discards the bytes already read, so no partly filled identifier gets out.
    if (high < 0 || low < 0)
      return TEntryId{};
    // "a7" gives 10 * 16 + 7 = 167.
    id[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return id;
}

namespace {

// pending: the top entries, last one first.
void GiveMissing(std::vector<TEntryTreeNode *> pending) {
  std::vector<TEntryTreeNode *> missing;
  std::unordered_set<TEntryId, TEntryIdHash> seen;
  while (!pending.empty()) {
    TEntryTreeNode *entry = pending.back();
    pending.pop_back();
    // A copied element keeps its copy's identifier: the later one becomes another entry.
    if (!HasEntryId(entry->Id) || !seen.insert(entry->Id).second)
      missing.push_back(entry);
    // Last to first, so entries are popped in tree order; that order decides which of two equal
    // identifiers stays.
    for (int i = entry->ChildCount() - 1; i >= 0; --i)
      pending.push_back(entry->GetChild(i));
  }
  if (missing.empty())
    return;
  // The third entry in missing, for example, takes bytes 32 to 47.
  const std::vector<std::uint8_t> bytes = RandomBytes(16 * missing.size());
  for (std::size_t i = 0; i < missing.size(); ++i)
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(16 * i), 16, missing[i]->Id.begin());
}

} // namespace

void GiveMissingEntryIds(TEntryTreeNode &root) {
  std::vector<TEntryTreeNode *> tops;
  // Reversed because GiveMissing takes from the back: the first child has to be popped first.
  for (int i = root.ChildCount() - 1; i >= 0; --i)
    tops.push_back(root.GetChild(i));
  GiveMissing(std::move(tops));
}

void GiveMissingEntryIds(const std::vector<std::unique_ptr<TEntryTreeNode>> &entries) {
  std::vector<TEntryTreeNode *> tops;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    tops.push_back(it->get());
  GiveMissing(std::move(tops));
}
