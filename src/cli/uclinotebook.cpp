#include "cli/uclinotebook.h"

#include "cli/ucli.h"
#include "core/crypto/uhushleafcrypto.h"
#include "core/io/ufileio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

void CheckReadableFile(const std::string &fileName) {
  try {
    OpenRegularFile(fileName, {"cannot read " + fileName});
  } catch (const EFileError &error) {
    throw ECliError(CliExitFile, error.what());
  }
}

std::unique_ptr<TDataModel> LoadNotebook(const std::string &fileName, const std::string &password) {
  auto model = std::make_unique<TDataModel>();
  model->Password = password;
  try {
    model->LoadFromFile(fileName);
  } catch (const EHushleafCrypto &error) {
    throw ECliError(CliExitData, fileName + ": " + error.what());
  } catch (const std::system_error &error) {
    throw ECliError(CliExitFile, error.what()); // names the file and the reason
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const std::exception &error) {
    // What is left is the decrypted text failing to parse: damaged data.
    throw ECliError(CliExitData, fileName + ": damaged notebook: " + error.what());
  }
  return model;
}

void SaveNotebook(TDataModel &model, const std::string &fileName) {
  try {
    model.SaveToFile(fileName);
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const std::system_error &error) {
    throw ECliError(CliExitFile, error.what()); // names the file and the reason
  } catch (const std::exception &error) {
    throw ECliError(CliExitFile, "cannot save " + fileName + ": " + error.what());
  }
}

void CheckEntryDepth(const TEntryTreeNode &root) {
  // Iterative, since the tree may be exactly what a recursive walk cannot take.
  std::vector<std::pair<const TEntryTreeNode *, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > KMaxEntryDepth)
      throw ECliError(CliExitData, "entries are nested more than " +
                                       std::to_string(KMaxEntryDepth) +
                                       " levels deep; hushleaf-cli does not go that deep");
    for (int i = 0; i < node->ChildCount(); ++i)
      pending.emplace_back(node->GetChild(i), depth + 1);
  }
}

bool PathTaken(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool IsPlainFile(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
