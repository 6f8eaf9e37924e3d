// Fuzzes the CLI's JSON import: any bytes give a tree or an ECliError with the status of damaged
// data, and a tree that was read exports to JSON that imports again and exports to the same bytes.

#include "cli/ucli.h"
#include "cli/uclijson.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TEntryTreeNode root("");
  try {
    JsonToTree(std::string(reinterpret_cast<const char *>(data), size), root);
  } catch (const ECliError &error) {
    if (error.Code() != CliExitData)
      std::abort();
    return 0;
  }
  const std::string json = TreeToJson(root);
  TEntryTreeNode again("");
  JsonToTree(json, again); // an exception here ends the run as a finding
  if (TreeToJson(again) != json)
    std::abort();
  return 0;
}
