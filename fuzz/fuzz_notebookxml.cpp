// Fuzzes the notebook reader on decrypted XML: any bytes give a tree of entries or a load error
// of a damaged structure, and whatever tree comes out saves to a text that opens again and saves
// to the same bytes (so a notebook read from any file survives being saved).

#include "core/crypto/uloaderror.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookxml.h"

#include <cstdlib>
#include <string>

namespace {

std::string SaveAll(std::vector<std::unique_ptr<TEntryTreeNode>> entries) {
  TEntryTreeNode root("root");
  for (auto &entry : entries)
    root.AddChild(std::move(entry));
  return NotebookToXml(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The reader has no depth limit and takes linear time; the writer indents every level by two
  // more blanks, so its text grows with the square of the depth. Larger inputs add time, not cases.
  if (size > 8192)
    return 0;
  std::vector<std::unique_ptr<TEntryTreeNode>> entries;
  try {
    entries = NotebookFromXml(std::string(reinterpret_cast<const char *>(data), size));
  } catch (const ELoadError &error) {
    if (error.Kind() != TLoadErrorKind::DamagedStructure)
      std::abort();
    return 0;
  }
  const std::string saved = SaveAll(std::move(entries));
  // The saved text must open (an exception here ends the run as a finding) and save unchanged.
  if (SaveAll(NotebookFromXml(saved)) != saved)
    std::abort();
  return 0;
}
