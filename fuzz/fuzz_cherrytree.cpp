// Fuzzes the CherryTree reader: XML, and SQLite when the input begins like a database file. Any
// bytes give entries or an ECherryTreeError; the counts it reports match the tree, every entry has
// an identity and every attachment a name of its own in its entry.

#include "core/import/ucherrytreeimport.h"

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

void Check(const TCherryTreeImport &result) {
  int entries = 0, attachments = 0;
  std::vector<const TEntryTreeNode *> stack;
  for (const auto &entry : result.Entries)
    stack.push_back(entry.get());
  while (!stack.empty()) {
    const TEntryTreeNode *entry = stack.back();
    stack.pop_back();
    ++entries;
    if (!HasEntryId(entry->Id))
      std::abort();
    std::set<std::string> names;
    for (const TAttachment &attachment : entry->Attachments) {
      ++attachments;
      if (attachment.Name.empty() || !names.insert(attachment.Name).second)
        std::abort();
    }
    for (int i = 0; i < entry->ChildCount(); ++i)
      stack.push_back(entry->GetChild(i));
  }
  if (entries != result.EntryCount || attachments != result.AttachmentCount ||
      result.SkippedCount < 0)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  try {
    if (bytes.starts_with(std::string_view("SQLite format 3\0", 16)))
      Check(CherryTreeFromSqliteBytes(bytes));
    else
      Check(CherryTreeFromXml(std::string(bytes)));
  } catch (const ECherryTreeError &) {
  }
  return 0;
}
