/*
 * Puts the notebook library's loading and saving behind functions that fail the way commands
 * expect. Load errors go through RaiseLoadError, which picks the exit status by kind, and both
 * ways of saving go through Saving, so equal failures read alike. The rest are checks on paths and
 * tree depth that change nothing.
 */
#include "cli/uclinotebook.h"
#include "core/notebook/unotebookfile.h"

#include "cli/ucli.h"
#include "core/crypto/usecret.h"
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
    // Only a failure to open matters here; the result is dropped. A later load opens the file anew
    // and can still fail.
    OpenRegularFile(fileName);
  } catch (const EFileError &error) {
    throw ECliError(CliExitFile, CliFileMessage("cannot read", error));
  }
}

TCliExit ExitStatusFor(TLoadErrorKind kind) {
  switch (kind) {
  case TLoadErrorKind::WrongPassword:
  case TLoadErrorKind::DamagedStructure:
    return CliExitData;
  case TLoadErrorKind::FileError:
    return CliExitFile;
  }
  // Without a default case, compilers that check enum switches can point out a kind not handled
  // above. Such a value ends as a data error.
  return CliExitData;
}

namespace {

// Being noreturn lets DecryptNotebookFile end in this call without a return after it.
[[noreturn]] void RaiseLoadError(const std::string &fileName, const ELoadError &error) {
  // A file error's message names the file and the reason already.
  const TCliExit status = ExitStatusFor(error.Kind());
  throw ECliError(status, status == CliExitFile ? std::string(error.what())
                                                : fileName + ": " + error.what());
}

// Runs save, turning its failures into file errors (status 3) that name the file.
template <typename TSave> void Saving(const std::string &fileName, TSave save) {
  // The order of the handlers matters: bad_alloc and system_error both derive from std::exception
  // and would be caught by the last one. Running out of memory is passed on, as it says nothing
  // about the file.
  try {
    save();
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const std::system_error &error) {
    throw ECliError(CliExitFile, error.what()); // names the file and the reason
  } catch (const std::exception &error) {
    throw ECliError(CliExitFile, "cannot save " + fileName + ": " + error.what());
  }
}

} // namespace

std::unique_ptr<TDataModel> LoadNotebook(const std::string &fileName, const TSecret &password) {
  auto model = std::make_unique<TDataModel>();
  try {
    // Only ELoadError is translated; other exceptions pass through, and the unique_ptr frees the
    // model.
    LoadNotebookFile(*model, fileName, password);
  } catch (const ELoadError &error) {
    RaiseLoadError(fileName, error);
  }
  return model;
}

std::string ReadNotebookBytes(const std::string &fileName) {
  try {
    return ReadWholeFile(fileName, {TFileOperation::Read});
  } catch (const EFileError &error) {
    throw ECliError(CliExitFile, CliFileMessage("cannot read", error));
  }
}

// Takes text by value so that a caller can move the bytes in without a copy. The file is not read
// again; fileName only serves the message.
std::string DecryptNotebookFile(const std::string &fileName, const TSecret &password,
                                std::string text) {
  try {
    return OpenArmored(std::move(text), password.View());
  } catch (const ELoadError &error) {
    RaiseLoadError(fileName, error);
  }
}

void SaveArmoredFile(const std::string &fileName, const std::string &armored) {
  Saving(fileName, [&] { SaveArmoredNotebook(fileName, armored); });
}

void SaveNotebook(TDataModel &model, const std::string &fileName, const TSecret &password) {
  Saving(fileName, [&] { SaveNotebookFile(model, fileName, password); });
}

void CheckEntryDepth(const TEntryTreeNode &root) {
  // A tree of exactly KMaxEntryDepth levels passes; one level more is refused.
  if (SubtreeHeight(root, KMaxEntryDepth) > KMaxEntryDepth)
    throw ECliError(CliExitData, "entries are nested more than " + std::to_string(KMaxEntryDepth) +
                                     " levels deep; hushleaf-cli does not go that deep");
}

bool PathTaken(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// False does not tell a missing name from a folder or a link; PathTaken does.
bool IsPlainFile(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
