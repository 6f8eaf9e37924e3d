/*
 * Keeps a notebook's backups and recovery copies as files whose names carry the bookkeeping: the
 * notebook's key, then a time stamp for a backup or a window's instance for a recovery copy.
 * Listing, pruning and searching scan the folder and parse those names, so there is no index to
 * fall out of step. A save that replaces the file by renaming tries LinkBackup, falls back on
 * WriteBackup when the result is empty, then calls PruneBackups on success or DropBackupLink on
 * failure. Recovery copies pass as snapshots through mutex-guarded state to TRecoveryWriter's
 * worker thread, while a locked lease file shows the searches which windows still run.
 */
#include "core/notebook/unotebookcopies.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/io/ufileio.h"
#include "core/io/uioseam.h"
#include "core/security/uwipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

const std::string Extension = ".hushleaf";
// "YYYYMMDD-HHMMSS-uuuuuu"
constexpr std::size_t StampLength = 22;
// Room left for the notebook's own name in a copy's name (255 bytes at most on Linux file
// systems): key dot, hash, dot, stamp, extension.
constexpr std::size_t MaxStemBytes = 180;

// A value that does not start with a slash is treated as if the variable were unset, so a relative
// path never makes the folder depend on the working directory.
std::string XdgFolder(const char *variable, const char *fallbackBelowHome) {
  const char *value = std::getenv(variable);
  if (value && value[0] == '/')
    return value;
  const char *home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + fallbackBelowHome;
}

// Creates folder and its missing parents, each for its owner only; an existing folder of ours
// that others may enter is narrowed to 0700 as well.
void MakePrivateFolder(const std::string &folder) {
  std::string path;
  std::size_t from = 0;
  // Walks the path one slash at a time. For "/a/b" the first piece is empty and skipped, then "/a"
  // and "/a/b" are created, and from becomes 5, past the size of 4, which ends the loop.
  while (from <= folder.size()) {
    std::size_t slash = folder.find('/', from);
    if (slash == std::string::npos)
      slash = folder.size();
    path = folder.substr(0, slash);
    from = slash + 1;
    if (path.empty())
      continue;
    // EEXIST is accepted for whatever bears the name, even a file. A file in the middle makes the
    // next mkdir fail, and one at the end is caught by the S_ISDIR test below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      throw EFileError(errno, TFileOperation::CreateFolder, path);
  }
  struct stat info {};
  // stat follows links, so a link that leads to a folder is accepted as the folder.
  if (::stat(folder.c_str(), &info) != 0)
    throw EFileError(errno, TFileOperation::CreateFolder, folder);
  if (!S_ISDIR(info.st_mode))
    throw EFileError(ENOTDIR, TFileOperation::CreateFolder, folder);
  // Just the last folder is narrowed. Parents that existed before, such as ~/.local/share, keep
  // the mode they have.
  if ((info.st_mode & 077) != 0 && info.st_uid == ::getuid())
    ::chmod(folder.c_str(), 0700);
}

// Replaces path with bytes through the one atomic routine, for its owner only: a copy is never a
// link, and never keeps looser permissions that a file there had.
void WritePrivateFile(const std::string &path, std::string_view bytes) {
  TReplaceOptions options;
  options.NewFileMode = 0600;
  options.KeepExistingMode = false;
  options.FollowLinks = false;
  options.Operation = TFileOperation::Write;
  ReplaceFileAtomically(path, bytes, options);
}

// Formats a time in UTC at fixed width, so that names sort by time as text too and do not shift
// with the time zone. 1500000 becomes "19700101-000001-500000": one whole second and 500000
// microseconds.
std::string Stamp(int64_t micros) {
  const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06d", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(micros % 1000000));
  return text;
}

// The time in a stamp, or -1 when text is not one.
int64_t ParseStamp(std::string_view text) {
  // The size is tested first, so reading positions 8 and 15, where the dashes stand, stays in
  // bounds.
  if (text.size() != StampLength || text[8] != '-' || text[15] != '-')
    return -1;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 8 && i != 15 && (text[i] < '0' || text[i] > '9'))
      return -1;
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i)
      value = value * 10 + (text[i] - '0');
    return value;
  };
  // The inverse of Stamp: tm counts years from 1900 and months from 0, and timegm reads the fields
  // as UTC where mktime would apply the local zone. "19700101-000001-500000" gives 1 * 1000000 +
  // 500000 = 1500000.
  std::tm utc{};
  utc.tm_year = number(0, 4) - 1900;
  utc.tm_mon = number(4, 2) - 1;
  utc.tm_mday = number(6, 2);
  utc.tm_hour = number(9, 2);
  utc.tm_min = number(11, 2);
  utc.tm_sec = number(13, 2);
  return static_cast<int64_t>(::timegm(&utc)) * 1000000 + number(16, 6);
}

// The size test must come first: with a text shorter than end the subtraction would wrap around.
bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string DefaultBackupFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share") + "/Hushleaf/backups";
}

std::string DefaultRecoveryFolder() {
  return XdgFolder("XDG_STATE_HOME", ".local/state") + "/Hushleaf/recovery";
}

// Uses the system clock because the value becomes a calendar date in a file name and is compared
// between runs, which a steady clock's arbitrary start would not allow.
int64_t MicrosecondsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Derives the key from the resolved path, so a notebook reached through a link or a relative path
// finds the same copies. weakly_canonical also accepts a path whose last parts do not exist yet.
// When a step fails, the form reached before it is used, so a key comes out in either case.
std::string NotebookCopyKey(const std::string &notebookPath) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(notebookPath, ec);
  if (ec)
    full = notebookPath;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(full, ec);
  if (!ec)
    full = resolved;
  const std::string text = full.string();
  TSHA256Digest digest;
  SHA256_Hash(digest, text.data(), text.size());
  static const char hex[] = "0123456789abcdef";
  std::string hash;
  // Six digest bytes give twelve digits, high half first: a byte of 0xa7 adds "a" and then "7".
  for (int i = 0; i < 6; ++i) {
    hash += hex[digest[i] >> 4];
    hash += hex[digest[i] & 15];
  }
  std::string stem = full.filename().string();
  if (EndsWith(stem, Extension))
    stem.resize(stem.size() - Extension.size());
  // A backup's name is then at most 180 + 1 + 12 + 1 + 22 + 9 = 225 bytes, and a conflict copy's 9
  // more. The hash was taken from the full path, so long names that become equal by the cut still
  // get different keys. stem[cut] is the first byte dropped: if a three-byte character starts at
  // 179, byte 180 is a continuation byte, cut moves back to 179 and the whole character goes.
  if (stem.size() > MaxStemBytes) {
    std::size_t cut = MaxStemBytes;
    // Never in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
      --cut;
    stem.resize(cut);
  }
  return stem + "." + hash;
}

namespace {

// A free name for a backup of the notebook whose copy key is key, taken now.
std::string NewBackupPath(const std::string &folder, const std::string &key, int64_t now) {
  // Two saves within one microsecond still get two names, in order.
  for (;; ++now) {
    // lstat makes a dangling link count as a taken name. A name ending in 000123 that is taken
    // leads to 000124. An lstat failure of another kind also ends the search, and the caller's own
    // write or link then meets the problem.
    std::string path = folder + "/" + key + "." + Stamp(now) + Extension;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
      return path;
  }
}

// An inode number is unique only within its file system, so the device must match too. Two hard
// links to one file compare as the same.
bool SameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file at path holds exactly bytes; an unreadable one does not.
bool HoldsBytes(const std::string &path, std::string_view bytes) {
  try {
    const TFileDescriptor fd = OpenRegularFile(path);
    struct stat info {};
    // The size is compared before the contents, so files of different length are told apart
    // without reading them.
    return ::fstat(fd.Get(), &info) == 0 &&
           static_cast<std::size_t>(info.st_size) == bytes.size() &&
           CompareFileWith(fd.Get(), bytes) == 0;
  } catch (const std::system_error &) {
    return false;
  }
}

// A file that may become a backup under a second name: regular, ours, for us alone, and known by
// no other name that someone could change it through.
bool MayLink(const struct stat &info) {
  // A second name shares the file's owner, mode and contents, so whatever is wrong with the file
  // would be wrong with the backup. The mask 07777 also covers the set-id and sticky bits, which
  // must be clear.
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0600 &&
         info.st_nlink == 1;
}

} // namespace

void WriteBackup(const std::string &folder, const std::string &notebookPath, std::string_view bytes,
                 int keep, int64_t now) {
  if (keep <= 0)
    return;
  // Only the newest backup is compared. After versions A and B, saving A again makes a third
  // backup, which keeps the list a true history.
  const std::vector<TBackupInfo> existing = ListBackups(folder, notebookPath);
  if (!existing.empty() && HoldsBytes(existing[0].Path, bytes))
    return;
  try {
    MakePrivateFolder(folder);
    WritePrivateFile(NewBackupPath(folder, NotebookCopyKey(notebookPath), now), bytes);
  } catch (const EFileError &error) {
    // The change of type lets a caller tell a failed backup from a failure to write the notebook
    // itself.
    throw EBackupError(error);
  }
}

bool NewestBackupHolds(const std::string &folder, const std::string &notebookPath,
                       const std::string &path) {
  // The tests run from cheap to costly: same file, then size, then contents. Whatever cannot be
  // read counts as not held, so a caller never relies on a backup that was not confirmed.
  const std::vector<TBackupInfo> existing = ListBackups(folder, notebookPath);
  struct stat newest {
  }, file{};
  if (existing.empty() || ::stat(existing[0].Path.c_str(), &newest) != 0 ||
      ::stat(path.c_str(), &file) != 0)
    return false;
  if (SameFile(newest, file))
    return true;
  if (newest.st_size != file.st_size)
    return false;
  try {
    return HoldsBytes(existing[0].Path, ReadWholeFile(path));
  } catch (const std::system_error &) {
    return false;
  }
}

void SeparateBackupsFrom(const std::string &folder, const std::string &notebookPath,
                         const std::string &path) {
  struct stat file {};
  // A link count of one means that no backup can share this file, which spares the scan of the
  // folder.
  if (::stat(path.c_str(), &file) != 0 || file.st_nlink < 2)
    return;
  for (const TBackupInfo &backup : ListBackups(folder, notebookPath)) {
    struct stat info {};
    // The identity is taken from the backup's own name with lstat. Once replaced, that name leads
    // to a new file, while the notebook keeps the old one.
    if (::lstat(backup.Path.c_str(), &info) != 0 || !SameFile(info, file))
      continue;
    try {
      // A copy takes the name's place in one step: the backup is never missing.
      WritePrivateFile(backup.Path, ReadWholeFile(backup.Path));
    } catch (const EFileError &error) {
      throw EBackupError(error);
    }
  }
}

std::string LinkBackup(const std::string &folder, const std::string &notebookPath,
                       const std::string &path, int64_t now) {
  struct stat file {};
  // lstat does not follow a link, so a notebook path that is itself a link fails the regular-file
  // test and is left to the copying route.
  if (::lstat(path.c_str(), &file) != 0 || !MayLink(file))
    return {};
  std::string backup;
  try {
    MakePrivateFolder(folder);
    struct stat place {};
    // Hard links cannot cross file systems, so a folder on another device is ruled out before a
    // name is chosen.
    if (::stat(folder.c_str(), &place) != 0 || place.st_dev != file.st_dev)
      return {};
    // backup stays empty until here, and the handler below relies on that to know whether there
    // may be a name to remove.
    backup = NewBackupPath(folder, NotebookCopyKey(notebookPath), now);
    // A nonzero result from IoSeam counts as a failed link, and link itself is then not called.
    // link does not replace an existing name: if another process took this one in the meantime, it
    // fails and the caller copies.
    if (IoSeam(TIoStep::Link, path) != 0 || ::link(path.c_str(), backup.c_str()) != 0)
      return {}; // copied instead
    // The file may have been swapped or opened up meanwhile: the backup must be the file checked,
    // still private.
    struct stat linked {};
    if (::lstat(backup.c_str(), &linked) != 0 || !SameFile(linked, file) ||
        (linked.st_mode & 07777) != 0600 || linked.st_uid != ::geteuid()) {
      ::unlink(backup.c_str());
      return {};
    }
    // The bytes may not have reached the disk yet (another program wrote them); the new name must.
    TFileDescriptor fd(::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // The contents are synced before the folder, so the name is not made durable ahead of the
    // bytes it stands for.
    if (!fd || ::fsync(fd.Get()) != 0)
      throw EFileError(errno, TFileOperation::Write, backup);
    // SyncFolder hands back its error number, zero for success, so errno is not consulted here.
    if (const int error = SyncFolder(folder))
      throw EFileError(error, TFileOperation::Write, backup);
  } catch (const EFileError &error) {
    // Removing the name undoes the link alone: the notebook's file lives on under its own path.
    if (!backup.empty())
      ::unlink(backup.c_str());
    throw EBackupError(error);
  }
  return backup;
}

void DropBackupLink(const std::string &backup, const std::string &path) {
  struct stat a {
  }, b{};
  // Once a save has renamed its new file into place the two differ, and the backup may be the last
  // name of the old contents, so it must stay.
  if (::lstat(backup.c_str(), &a) == 0 && ::stat(path.c_str(), &b) == 0 && SameFile(a, b))
    ::unlink(backup.c_str());
}

void PruneBackups(const std::string &folder, const std::string &notebookPath, int keep,
                  std::uint64_t maxBytes) {
  const std::vector<TBackupInfo> all = ListBackups(folder, notebookPath);
  std::uint64_t total = 0;
  // Goes from newest to oldest with a running total that includes removed files, so once the limit
  // is passed all older backups go too. With keep 3, a limit of 1000 and sizes 400, 500 and 300,
  // the totals are 400, 900 and 1200, and the third is removed although keep would allow it. A
  // negative keep is raised to 0 because the cast would turn it into a huge number.
  for (std::size_t i = 0; i < all.size(); ++i) {
    struct stat info {};
    if (::lstat(all[i].Path.c_str(), &info) == 0)
      total += static_cast<std::uint64_t>(info.st_size);
    if (i > 0 && (i >= static_cast<std::size_t>(std::max(keep, 0)) || total > maxBytes))
      ::unlink(all[i].Path.c_str());
  }
}

// Other functions take element 0 as the newest backup, so the order of the result is part of the
// contract.
std::vector<TBackupInfo> ListBackups(const std::string &folder, const std::string &notebookPath) {
  std::vector<TBackupInfo> result;
  const std::string prefix = NotebookCopyKey(notebookPath) + ".";
  DIR *dir = ::opendir(folder.c_str());
  if (!dir)
    return result;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Exactly key, dot, stamp, extension: a notebook whose name starts like another's key does
    // not match.
    if (name.size() != prefix.size() + StampLength + Extension.size() ||
        name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(name, Extension))
      continue;
    // The exact length tested above puts the stamp right after the prefix. Conflict copies share
    // the prefix but are longer by ".conflict", so they never get this far.
    const int64_t taken = ParseStamp(std::string_view(name).substr(prefix.size(), StampLength));
    if (taken < 0)
      continue;
    result.push_back({folder + "/" + name, taken});
  }
  ::closedir(dir);
  std::sort(result.begin(), result.end(), [](const TBackupInfo &a, const TBackupInfo &b) {
    return a.TakenMicroseconds > b.TakenMicroseconds;
  });
  return result;
}

std::string MoveConflictCopyToBackups(const std::string &folder, const std::string &notebookPath,
                                      const std::string &copyPath, int64_t now) {
  MakePrivateFolder(folder);
  const std::string key = NotebookCopyKey(notebookPath);
  std::string target;
  // rename would silently replace a file of the same name, so a free name is sought first.
  for (;; ++now) {
    target = folder + "/" + key + ".conflict." + Stamp(now) + Extension;
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0)
      break;
  }
  if (::rename(copyPath.c_str(), target.c_str()) == 0) {
    // A sync program may have made it readable by others; here it is the notebook's, as private.
    ::chmod(target.c_str(), 0600);
    return target;
  }
  // errno still belongs to the rename here; a call placed in between could overwrite it. EXDEV
  // means another file system, the one case where copying helps.
  if (errno != EXDEV)
    throw EFileError(errno, TFileOperation::Write, copyPath);
  // The new file is complete before the old one is removed, so a failure in between leaves two
  // copies and not none.
  WritePrivateFile(target, ReadWholeFile(copyPath));
  if (::unlink(copyPath.c_str()) != 0) {
    // Saved first because the unlink that follows may change errno.
    const int error = errno;
    ::unlink(target.c_str()); // the copy stays where it was, once
    throw EFileError(error, TFileOperation::Write, copyPath);
  }
  return target;
}

namespace {

constexpr std::size_t InstanceLength = 16;
const std::string UntitledPrefix = "untitled.";

// Accepts lower-case digits alone, the form NewRecoveryInstance produces. It also keeps dots and
// slashes out of names built from an instance.
bool IsInstance(std::string_view text) {
  return text.size() == InstanceLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A running window's lease: a file its writer holds locked while it lives, so that another window
// does not offer (and take away) the copy of a window that is still at work.
std::string LeasePath(const std::string &folder, const std::string &instance) {
  return folder + "/" + instance + ".live";
}

// Probes the lease with a shared lock that does not wait. The writer's exclusive lock makes it
// fail with EWOULDBLOCK, while two probes do not disturb each other. The system drops the lock
// when its holder dies, so a lease file left by a crash does not count as in use, and neither does
// a missing one.
bool InUse(const std::string &folder, const std::string &instance) {
  const TFileDescriptor fd(
      ::open(LeasePath(folder, instance).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return fd && ::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// Strict, as std::sort requires: equal times are not newer in either direction. At the same
// second, 10 nanoseconds is newer than 9.
bool NewerThan(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

} // namespace

std::string NewRecoveryInstance() {
  static const char hex[] = "0123456789abcdef";
  std::string instance;
  // Each byte gives two digits, so 8 random bytes fill the 16 characters.
  for (const uint8_t byte : RandomBytes(InstanceLength / 2)) {
    instance += hex[byte >> 4];
    instance += hex[byte & 15];
  }
  return instance;
}

std::string RecoveryCopyPath(const std::string &folder, const std::string &notebookPath,
                             const std::string &instance) {
  if (notebookPath.empty())
    return folder + "/" + UntitledPrefix + instance + Extension;
  const std::string key = NotebookCopyKey(notebookPath);
  // With the key "Notes.0123456789ab" an empty instance gives "Notes.0123456789ab.hushleaf";
  // otherwise the instance stands between the key and the extension, after a dot.
  return folder + "/" + (instance.empty() ? key : key + "." + instance) + Extension;
}

void WriteRecoveryCopy(const std::string &folder, const std::string &notebookPath,
                       const std::string &instance, const std::string &xml,
                       const TSecret &password) {
  // A missing password or a malformed instance is a mistake in the calling code, not a condition
  // of the disk, hence logic_error. The second test also rejects an empty instance.
  if (password.Empty())
    throw std::logic_error("WriteRecoveryCopy: a recovery copy is never written without a key");
  if (!IsInstance(instance))
    throw std::logic_error("WriteRecoveryCopy: a recovery copy is written for one window");
  // Encryption comes before the disk is touched, so if it fails the previous copy is still there.
  const std::string armored = EncryptArmoredFile(xml, password.View());
  MakePrivateFolder(folder);
  WritePrivateFile(RecoveryCopyPath(folder, notebookPath, instance), armored);
}

// Leaves the lease alone, because the window goes on running and may write another copy.
void RemoveRecoveryCopy(const std::string &folder, const std::string &notebookPath,
                        const std::string &instance) {
  ::unlink(RecoveryCopyPath(folder, notebookPath, instance).c_str());
}

void RemoveRecoveryCopyAt(const std::string &path) {
  ::unlink(path.c_str());
  // The lease a window that crashed left beside its copy goes with the copy.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // At least 16 + 9 = 25 characters are needed, or the position computed below would wrap around.
  if (path.size() < InstanceLength + Extension.size() || !EndsWith(path, Extension))
    return;
  // Takes the 16 characters before the extension. For the single copy without an instance these
  // include the dot before the 12 hash digits, so IsInstance rejects them and no lease is touched.
  const std::string instance =
      path.substr(path.size() - Extension.size() - InstanceLength, InstanceLength);
  if (IsInstance(instance) && !InUse(folder, instance))
    ::unlink(LeasePath(folder, instance).c_str());
}

std::vector<std::string> FindNewerRecoveryCopies(const std::string &folder,
                                                 const std::string &notebookPath) {
  std::vector<std::pair<struct timespec, std::string>> found;
  struct stat fileInfo {};
  // When the notebook is gone there is no time to compare with, so the age test below is skipped.
  const bool fileExists = ::stat(notebookPath.c_str(), &fileInfo) == 0;
  const std::string key = NotebookCopyKey(notebookPath);
  DIR *dir = ::opendir(folder.c_str());
  if (!dir)
    return {};
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // key.hushleaf (the single copy of earlier versions) or key.INSTANCE.hushleaf
    if (name.compare(0, key.size(), key) != 0 || !EndsWith(name, Extension))
      continue;
    // The length cannot wrap: the key ends in 12 hex digits, which the dot of the extension cannot
    // overlap, so a name that passed both tests holds the two side by side.
    const std::string_view middle =
        std::string_view(name).substr(key.size(), name.size() - key.size() - Extension.size());
    if (!middle.empty() && !(middle[0] == '.' && IsInstance(middle.substr(1))))
      continue;
    if (!middle.empty() && InUse(folder, std::string(middle.substr(1))))
      continue; // its window is still running
    const std::string path = folder + "/" + name;
    struct stat copyInfo {};
    // Links, folders and empty files are passed over: an empty file holds nothing to recover.
    if (::lstat(path.c_str(), &copyInfo) != 0 || !S_ISREG(copyInfo.st_mode) ||
        copyInfo.st_size == 0)
      continue;
    // Equal times count as not newer, so such a copy is not offered.
    if (fileExists && !NewerThan(copyInfo.st_mtim, fileInfo.st_mtim))
      continue;
    found.emplace_back(copyInfo.st_mtim, path);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const auto &a, const auto &b) { return NewerThan(a.first, b.first); });
  std::vector<std::string> result;
  for (auto &[time, path] : found)
    result.push_back(std::move(path));
  return result;
}

std::vector<TUntitledCopy> FindUntitledRecoveryCopies(const std::string &folder) {
  std::vector<std::pair<struct timespec, TUntitledCopy>> found;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir)
    return {};
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // The length must be 9 + 16 + 9 = 34. A saved notebook that is itself called "untitled" has
    // its hash in the name as well, giving 30 or 47 characters, so its copies are not mistaken for
    // these.
    if (name.size() != UntitledPrefix.size() + InstanceLength + Extension.size() ||
        name.compare(0, UntitledPrefix.size(), UntitledPrefix) != 0 || !EndsWith(name, Extension))
      continue;
    const std::string instance = name.substr(UntitledPrefix.size(), InstanceLength);
    const std::string path = folder + "/" + name;
    struct stat info {};
    // There is no notebook file to compare times with, so age plays no part here.
    if (!IsInstance(instance) || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size == 0 || InUse(folder, instance))
      continue;
    found.push_back({info.st_mtim, {path, instance}});
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const auto &a, const auto &b) { return NewerThan(a.first, b.first); });
  std::vector<TUntitledCopy> result;
  for (auto &[time, copy] : found)
    result.push_back(std::move(copy));
  return result;
}

// ---- TRecoveryWriter ----

struct TRecoveryWriter::TState {
  // Guards the flags, the snapshot and Error. LeaseFd is outside it: the worker alone uses it
  // until the destructor has joined the thread.
  std::mutex Lock;
  // Serves both directions, the worker waiting for a job and callers waiting for it to finish,
  // hence notify_all throughout.
  std::condition_variable Changed;
  // HasJob means a snapshot waits, Running that one taken by the worker is being written. Both can
  // be true at once.
  bool HasJob = false, Running = false, Stop = false;
  std::string Path, Xml;
  TSecret Password;
  std::string Error;
  std::thread Worker;
  int LeaseFd = -1; // this window's lease, taken with its first copy
};

TRecoveryWriter::TRecoveryWriter(std::string folder, std::string instance)
    : FFolder(std::move(folder)), FInstance(std::move(instance)),
      FState(std::make_unique<TState>()) {}

TRecoveryWriter::~TRecoveryWriter() {
  {
    // The lock is confined to this block: the worker needs it to finish a write, so holding it
    // during the join would deadlock.
    std::lock_guard<std::mutex> lock(FState->Lock);
    FState->Stop = true;
    if (FState->HasJob) {
      SecureWipe(FState->Xml.data(), FState->Xml.size());
      FState->HasJob = false;
    }
  }
  FState->Changed.notify_all();
  // No thread exists if nothing was ever submitted. The join must precede the lease's removal, or
  // a write in progress would go on without its protection.
  if (FState->Worker.joinable())
    FState->Worker.join();
  // The window ends: a copy it leaves is offered from now on.
  if (FState->LeaseFd >= 0) {
    ::unlink(LeasePath(FFolder, FInstance).c_str());
    ::close(FState->LeaseFd);
  }
}

void TRecoveryWriter::Submit(const std::string &notebookPath, std::string xml,
                             const TSecret &password) {
  {
    std::lock_guard<std::mutex> lock(FState->Lock);
    // A snapshot still waiting is wiped before its buffer is given up. One the worker has taken
    // was moved out and is wiped there.
    if (FState->HasJob)
      SecureWipe(FState->Xml.data(), FState->Xml.size());
    FState->Path = notebookPath;
    FState->Xml = std::move(xml);
    FState->Password.Assign(password.View());
    FState->HasJob = true;
    // The thread starts with the first snapshot, so a window that never submits costs none. It
    // blocks on Lock until this block ends.
    if (!FState->Worker.joinable())
      FState->Worker = std::thread(&TRecoveryWriter::Run, this);
  }
  FState->Changed.notify_all();
}

void TRecoveryWriter::Run() {
  std::unique_lock<std::mutex> lock(FState->Lock);
  for (;;) {
    FState->Changed.wait(lock, [this] { return FState->Stop || FState->HasJob; });
    // Stop is tested before the job, so a waiting snapshot does not delay the end of the thread.
    if (FState->Stop)
      return;
    // Moving the job into locals frees the shared slot, so Submit can store a newer snapshot
    // during the slow part, which runs unlocked.
    std::string path = std::move(FState->Path);
    std::string xml = std::move(FState->Xml);
    TSecret password(FState->Password.View());
    FState->Password.Clear();
    FState->HasJob = false;
    // Set in the same locked stretch that clears HasJob; otherwise Wait could see both flags false
    // and return before the write began.
    FState->Running = true;
    lock.unlock();
    std::string error;
    try {
      // The lease is taken before the copy is written, so that another window's search finds the
      // copy already marked as in use. If it cannot be had, the copy is written all the same and
      // the next job tries again.
      if (FState->LeaseFd < 0) {
        MakePrivateFolder(FFolder);
        const int fd = ::open(LeasePath(FFolder, FInstance).c_str(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
          ::close(fd);
        } else if (fd >= 0) {
          FState->LeaseFd = fd;
        }
      }
      WriteRecoveryCopy(FFolder, path, FInstance, xml, password);
    } catch (const std::exception &e) {
      // An exception leaving the thread's function would end the program, so the message is kept
      // for TakeError.
      error = e.what();
    }
    // Reached after success and failure alike.
    SecureWipe(xml.data(), xml.size());
    lock.lock();
    FState->Running = false;
    // A later success does not clear an earlier message; it stays until TakeError reads it.
    if (!error.empty())
      FState->Error = error;
    FState->Changed.notify_all();
  }
}

void TRecoveryWriter::Wait() {
  std::unique_lock<std::mutex> lock(FState->Lock);
  FState->Changed.wait(lock, [this] { return !FState->HasJob && !FState->Running; });
}

void TRecoveryWriter::Remove(const std::string &notebookPath) {
  std::unique_lock<std::mutex> lock(FState->Lock);
  if (FState->HasJob) {
    SecureWipe(FState->Xml.data(), FState->Xml.size());
    FState->HasJob = false;
  }
  // The wait gives up the lock so that the worker can finish. It is held again for the removal, so
  // no new write can start until the file is gone.
  FState->Changed.wait(lock, [this] { return !FState->Running; });
  RemoveRecoveryCopy(FFolder, notebookPath, FInstance);
}

std::string TRecoveryWriter::TakeError() {
  std::lock_guard<std::mutex> lock(FState->Lock);
  // Reads and empties the message in one step under the lock, so an error is reported once.
  return std::exchange(FState->Error, std::string());
}
