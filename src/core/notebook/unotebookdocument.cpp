#include "core/notebook/unotebookdocument.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/uloaderror.h"
#include "core/i18n/umessages.h"
#include "core/io/ufileio.h"
#include "core/io/ufilelock.h"
#include "core/io/ulargeheap.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/uentryhistory.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookmerge.h"
#include "core/notebook/unotebookxml.h"
#include "core/security/uwipe.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace {

// The whole file, and what fstat says of it after the read; anything but a regular file is
// refused. Raises EFileError naming the file.
std::string ReadNotebookBytes(const std::string &fileName, struct stat &info) {
  return ReadWholeFile(fileName, {TFileOperation::Read}, &info);
}

} // namespace

TNotebookDocument::TNotebookDocument() : FModel(std::make_unique<TDataModel>()) {}

TNotebookDocument::~TNotebookDocument() {
  // Encrypted bytes: nothing in them needs wiping, and for a large notebook that pass is most of
  // what closing the program costs.
  FreeWithoutWipe(FBase);
  FreeWithoutWipe(FLockedText);
}

void TNotebookDocument::SetFileName(const std::string &fileName) {
  if (fileName != FFileName) {
    FIdentity.reset();
    FBase.clear();
  }
  FFileName = fileName;
}

void TNotebookDocument::FlushEdits() const {
  // While locked the window holds no text of the notebook, and the model is an empty stand-in.
  if (!FEditFlusher || FFlushing || FLocked)
    return;
  struct TGuard {
    bool &Flag;
    explicit TGuard(bool &flag) : Flag(flag) { Flag = true; }
    ~TGuard() { Flag = false; }
  } guard(FFlushing);
  FEditFlusher();
}

std::unique_ptr<TDataModel> TNotebookDocument::New() {
  FlushEdits();
  auto fresh = std::make_unique<TDataModel>();
  FLocked = false;
  FLockedText.clear();
  FFileName.clear();
  FModified = false;
  FPassword.Clear();
  FIdentity.reset();
  FBase.clear();
  std::swap(FModel, fresh);
  return fresh;
}

std::unique_ptr<TDataModel> TNotebookDocument::Open(const std::string &fileName, TSecret password) {
  return Adopt(Load(fileName, std::move(password)));
}

TLoadedNotebook TNotebookDocument::Load(const std::string &fileName, TSecret password) {
  TLoadedNotebook loaded;
  loaded.FileName = fileName;
  loaded.Model = std::make_unique<TDataModel>();
  TKeptNotebookFile file;
  LoadNotebookFile(*loaded.Model, loaded.FileName, password, file);
  loaded.Identity = file.Identity;
  loaded.Base = std::move(file.Bytes);
  if (SubtreeHeight(*loaded.Model->Root(), KMaxEntryDepth) > KMaxEntryDepth)
    throw ENotebookTooDeep(loaded.FileName, KMaxEntryDepth);
  loaded.Password = std::move(password);
  return loaded;
}

std::unique_ptr<TDataModel> TNotebookDocument::Adopt(TLoadedNotebook loaded) {
  FlushEdits();
  // Nothing below can fail.
  FFileName = std::move(loaded.FileName);
  FModified = false;
  FPassword = std::move(loaded.Password);
  SetIdentity(loaded.Identity, false);
  FBase = std::move(loaded.Base);
  FLocked = false;
  FLockedText.clear();
  std::swap(FModel, loaded.Model);
  return std::move(loaded.Model);
}

void TNotebookDocument::SaveAs(const std::string &fileName) {
  FlushEdits();
  if (!FLocked && FPassword.Empty())
    throw std::logic_error("TNotebookDocument::SaveAs: the notebook has no password");
  std::string name = fileName;
  // One writer at a time, from the look at the file to the new one in its place.
  const TFileLock lock(name, TFileLock::KDefaultWaitMilliseconds);
  if (name == FFileName && FIdentity && lock.Exists() && S_ISREG(lock.Info().st_mode) &&
      !IsKnownFile(lock.Info(), [&] { return lock.Read(); }))
    throw EFileChangedElsewhere(TranslateFmt("file.error.changedelsewhere", {name}));
  std::string linked;
  if (FBackupKeep > 0 && !FBackupFolder.empty())
    linked = KeepBackupOf(name);
  TKeptNotebookFile written;
  bool hashed = false;
  try {
    if (FLocked) {
      SaveArmoredNotebook(name, FLockedText, &written.Identity);
      written.Bytes = FLockedText;
      hashed = true;
    } else {
      RecordReplacedVersions();
      SaveNotebookFile(*FModel, name, FPassword, written);
    }
  } catch (...) {
    // A second name of the file that is still in place is no backup: that file may yet be changed
    // where it is.
    if (!linked.empty())
      DropBackupLink(linked, name);
    throw;
  }
  // Only a save that took place makes room: a failed one must not cost a version.
  if (FBackupKeep > 0 && !FBackupFolder.empty())
    PruneBackups(FBackupFolder, name, FBackupKeep, FBackupBytes);
  FFileName = std::move(name);
  FModified = false;
  SetIdentity(written.Identity, hashed);
  FBase = std::move(written.Bytes);
}

void TNotebookDocument::RecordReplacedVersions() {
  if (FBase.empty() || FPassword.Empty())
    return;
  TDataModel before;
  before.Clear();
  try {
    for (auto &entry : NotebookFromXml(OpenArmored(FBase, FPassword.View())))
      before.Root()->AddChild(std::move(entry));
  } catch (const ELoadError &) {
    return; // the base is under another password: nothing to compare with
  }
  RecordHistory(*before.Root(), *FModel->Root(), UnixSecondsNow(), GetHistoryLimits());
}

void TNotebookDocument::SetIdentity(const TFileIdentity &identity, bool hashed) {
  FIdentity = identity;
  FIdentityHashed = hashed;
}

const std::optional<TFileIdentity> &TNotebookDocument::FileIdentity() const {
  if (FIdentity && !FIdentityHashed) {
    SHA256_Hash(FIdentity->Hash, FBase.data(), FBase.size());
    FIdentityHashed = true;
  }
  return FIdentity;
}

std::string TNotebookDocument::KeepBackupOf(const std::string &fileName) {
  // The file a save replaces: the target of a link, as the save replaces that.
  std::error_code ec;
  std::string target = fileName;
  if (std::filesystem::is_symlink(fileName, ec)) {
    const auto resolved = std::filesystem::canonical(fileName, ec);
    if (!ec)
      target = resolved.string();
  }
  // A save killed after linking its backup left the backup a second name of the file: it gets a
  // file of its own before anything writes the notebook again.
  SeparateBackupsFrom(FBackupFolder, fileName, target);
  if (NewestBackupHolds(FBackupFolder, fileName, target))
    return {}; // kept already (a save that failed after making it)
  // The save renames a new file over the old one, so the old one itself can be the backup.
  if (std::string linked = LinkBackup(FBackupFolder, fileName, target, MicrosecondsNow());
      !linked.empty())
    return linked;
  std::string bytes;
  try {
    struct stat info {};
    bytes = ReadNotebookBytes(target, info);
  } catch (const EFileError &error) {
    if (error.code() == std::errc::no_such_file_or_directory)
      return {}; // a new file: nothing to keep
    throw EBackupError(error);
  }
  WriteBackup(FBackupFolder, fileName, bytes, FBackupKeep, MicrosecondsNow());
  return {};
}

void TNotebookDocument::SetBackups(std::string folder, int keep, std::uint64_t maxBytes) {
  FBackupFolder = std::move(folder);
  FBackupKeep = keep;
  FBackupBytes = maxBytes;
}

TDiskState TNotebookDocument::CheckFile() {
  if (!FIdentity || FFileName.empty())
    return TDiskState::NotKnown;
  struct stat info {};
  if (::stat(FFileName.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TDiskState::Missing : TDiskState::Unreadable;
  try {
    return IsKnownFile(info,
                       [this] {
                         struct stat after {};
                         return ReadNotebookBytes(FFileName, after);
                       })
               ? TDiskState::Unchanged
               : TDiskState::Changed;
  } catch (const std::exception &) {
    return TDiskState::Unreadable;
  }
}

bool TNotebookDocument::IsKnownFile(const struct stat &info,
                                    const std::function<std::string()> &read) {
  const TFileIdentity &known = *FIdentity;
  if (static_cast<uint64_t>(info.st_dev) == known.Device &&
      static_cast<uint64_t>(info.st_ino) == known.Inode &&
      static_cast<uint64_t>(info.st_size) == known.Size &&
      static_cast<int64_t>(info.st_mtim.tv_sec) == known.ModifiedSeconds &&
      static_cast<int64_t>(info.st_mtim.tv_nsec) == known.ModifiedNanoseconds)
    return true;
  if (static_cast<uint64_t>(info.st_size) != known.Size)
    return false;
  // Same size, other metadata: only the bytes can tell; the base holds the file's bytes as known.
  if (read() != FBase)
    return false;
  SetIdentity(FileIdentityOf(info, known.Hash), FIdentityHashed);
  return true;
}

std::unique_ptr<TDataModel> TNotebookDocument::ReplaceModel(std::unique_ptr<TDataModel> model) {
  if (FLocked)
    throw std::logic_error("TNotebookDocument::ReplaceModel: the notebook is locked");
  // Typed text lands in the notebook it was typed into before that one is replaced.
  FlushEdits();
  std::swap(FModel, model);
  FModified = true;
  return model;
}

TNotebookDocument::TFileMerge TNotebookDocument::MergeFileChanges(const std::string &theirsTitle,
                                                                  const TSecret &theirsPassword) {
  if (FLocked)
    throw std::logic_error("TNotebookDocument::MergeFileChanges: the notebook is locked");
  FlushEdits();
  const TSecret &password = theirsPassword.Empty() ? FPassword : theirsPassword;
  TDataModel theirs;
  TKeptNotebookFile file;
  LoadNotebookFile(theirs, FFileName, password, file);
  // The file's password from now on, when it is another than ours.
  TSecret taken;
  if (!theirsPassword.Empty() && theirsPassword.View() != FPassword.View())
    taken.Assign(theirsPassword.View());
  TFileMerge done = MergeIntoModel(*theirs.Root(), theirsTitle);
  // Nothing below can fail.
  if (!taken.Empty()) {
    FPassword = std::move(taken);
    done.PasswordTaken = true;
  }
  SetIdentity(file.Identity, false);
  FBase = std::move(file.Bytes);
  return done;
}

TNotebookDocument::TFileMerge TNotebookDocument::MergeCopy(const TDataModel &copy,
                                                           const std::string &theirsTitle) {
  if (FLocked)
    throw std::logic_error("TNotebookDocument::MergeCopy: the notebook is locked");
  FlushEdits();
  return MergeIntoModel(*copy.Root(), theirsTitle);
}

TNotebookDocument::TFileMerge TNotebookDocument::MergeIntoModel(const TEntryTreeNode &theirs,
                                                                const std::string &theirsTitle) {
  TDataModel base;
  base.Clear();
  if (!FBase.empty() && !FPassword.Empty()) {
    try {
      for (auto &entry : NotebookFromXml(OpenArmored(FBase, FPassword.View())))
        base.Root()->AddChild(std::move(entry));
    } catch (const ELoadError &) {
      base.Clear();
    }
  }
  TMergeResult result = MergeEntryTrees(*base.Root(), *FModel->Root(), theirs, theirsTitle);
  auto merged = std::make_unique<TDataModel>();
  merged->Clear();
  for (auto &entry : result.Entries)
    merged->Root()->AddChild(std::move(entry));
  TFileMerge done;
  done.Conflicts = static_cast<int>(result.Conflicts.size());
  std::swap(FModel, merged);
  done.Replaced = std::move(merged);
  FModified = true;
  return done;
}

void TNotebookDocument::Save() {
  if (FFileName.empty())
    throw std::logic_error("TNotebookDocument::Save: the notebook has no file name");
  SaveAs(FFileName);
}

TCloseDecision TNotebookDocument::CloseDecision() const {
  if (!FModified)
    return TCloseDecision::Close;
  if (!FFileName.empty() && (FLocked || !FPassword.Empty()))
    return TCloseDecision::SaveAutomatically;
  return TCloseDecision::AskToSave;
}

std::unique_ptr<TDataModel> TNotebookDocument::Lock() {
  if (FLocked)
    throw std::logic_error("TNotebookDocument::Lock: the notebook is locked already");
  // What was typed and not yet copied into the model is encrypted with the rest.
  FlushEdits();
  if (FPassword.Empty())
    throw std::logic_error("TNotebookDocument::Lock: the notebook has no password");
  if (FModified)
    RecordReplacedVersions();
  std::string locked;
  {
    std::string xml = NotebookToXml(*FModel->Root());
    TWipeText wipeXml(xml);
    locked = EncryptArmoredFile(xml, FPassword.View());
  }
  // Nothing below can fail.
  auto empty = std::make_unique<TDataModel>();
  empty->Clear();
  FLockedText = std::move(locked);
  FLocked = true;
  FPassword.Clear();
  std::swap(FModel, empty);
  return empty;
}

std::unique_ptr<TDataModel> TNotebookDocument::Unlock(TSecret password) {
  if (!FLocked)
    throw std::logic_error("TNotebookDocument::Unlock: the notebook is not locked");
  // A copy: a failed attempt leaves the text it decrypts in damaged.
  auto entries = NotebookFromXml(OpenArmored(std::string(FLockedText), password.View()));
  auto restored = std::make_unique<TDataModel>();
  restored->Clear();
  for (auto &entry : entries)
    restored->Root()->AddChild(std::move(entry));
  FLockedText.clear();
  FLocked = false;
  FPassword = std::move(password);
  std::swap(FModel, restored);
  return restored;
}
