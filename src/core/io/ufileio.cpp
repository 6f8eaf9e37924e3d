#include "core/io/ufileio.h"

#include "core/io/ufilelock.h"
#include "core/io/uioseam.h"

#include <attr/error_context.h>
#include <attr/libattr.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Every temporary file of ours is "." + the target's name (cut to fit) + this + six characters.
constexpr std::string_view KTempMark = ".hushleaf-tmp-";
constexpr std::size_t KTempRandom = 6;

// When this program started: only temporary files older than that can be left over from a save
// that was killed (a live save of another program also holds a lock on its file).
const timespec GProgramStart = [] {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

// Where an error is raised: what was being done to which file.
struct TSite {
  TFileOperation Operation;
  std::string Path;
};

// A folder says so in the system's words; a FIFO, a device or a socket in ours.
[[noreturn]] void NotRegular(const struct stat &info, const TSite &site) {
  if (S_ISDIR(info.st_mode))
    throw EFileError(EISDIR, site.Operation, site.Path);
  throw EFileError(EINVAL, site.Operation, site.Path, TFileProblem::NotRegular);
}

} // namespace

std::string FolderOfPath(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

namespace {

std::string FolderOf(const std::string &path) {
  return FolderOfPath(path);
}

std::string NameOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a replace must write: fileName itself, or the final target when fileName is a symbolic
// link (the link stays and keeps pointing at the new file). A dangling link gives the path the
// file will be created at.
std::string ResolveLinks(const std::string &fileName, const TSite &site) {
  std::string path = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
      throw EFileError(errno, site.Operation, site.Path);
    target.resize(static_cast<std::size_t>(length));
    if (target.empty() || target[0] != '/')
      target = FolderOf(path) + "/" + target;
    path = target;
  }
  throw EFileError(ELOOP, site.Operation, site.Path);
}

// The start of every temporary name for target: "." + its name + the mark, the name cut (at a
// character boundary where it is UTF-8) so that with six more characters the whole fits the
// folder's limit on name length. One rule for every file the program writes.
std::string TempPrefix(const std::string &target, const std::string &folder) {
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0)
    nameMax = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(nameMax) - 1 - KTempMark.size() - KTempRandom;
  std::string name = NameOf(target);
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name.resize(cut);
  }
  return "." + name + std::string(KTempMark);
}

std::string InFolder(const std::string &folder, const std::string &name) {
  return (folder == "/" ? std::string() : folder) + "/" + name;
}

// Whether name is one of our temporary names for the target whose names start with prefix.
bool IsTempName(const std::string &name, const std::string &prefix) {
  if (name.size() != prefix.size() + KTempRandom || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  }
  return true;
}

bool OlderThanProgramStart(const struct stat &info) {
  // A second of margin for clocks and file systems with coarse timestamps.
  return info.st_mtim.tv_sec < GProgramStart.tv_sec - 1;
}

// Removes what saves that were killed left behind beside the target: our temporary files for it,
// owned by us, older than this program, and locked by no one (a save in progress holds a lock).
void RemoveStaleTemps(const std::string &folder, const std::string &prefix) {
  const TFileDescriptor dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR *dir = dirFd ? ::fdopendir(::dup(dirFd.Get())) : nullptr;
  if (!dir)
    return; // a folder we may write but not list: nothing to tidy
  std::vector<std::string> names;
  while (const dirent *item = ::readdir(dir))
    if (IsTempName(item->d_name, prefix))
      names.emplace_back(item->d_name);
  ::closedir(dir);
  for (const std::string &name : names) {
    struct stat before {
    }, now{};
    if (::fstatat(dirFd.Get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(before.st_mode) || before.st_uid != ::geteuid() || !OlderThanProgramStart(before))
      continue;
    const TFileDescriptor fd(
        ::openat(dirFd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.Get(), &now) == 0 &&
        now.st_ino == before.st_ino && now.st_dev == before.st_dev)
      ::unlinkat(dirFd.Get(), name.c_str(), 0);
  }
}

// What attr_copy_fd reports of a failure: the errno of the call that failed.
struct TAttributeErrors : error_context {
  int Error = 0;
};

extern "C" void NoteAttributeError(error_context *context, const char *, ...) {
  auto *errors = static_cast<TAttributeErrors *>(context);
  if (errors->Error == 0)
    errors->Error = errno != 0 ? errno : EIO; // the first failure says enough
}

// Every attribute but those the system's list (/etc/xattr.conf) says never to copy: ACLs too,
// which libattr's default leaves to a separate copy of permissions.
extern "C" int CopyEveryAttribute(const char *name, error_context *context) {
  return attr_copy_action(name, context) != ATTR_ACTION_SKIP;
}

// Gives the new file the old one's extended attributes and ACLs, so a save never widens access
// or drops what others put there. Raises EFileError (TFileProblem::Attributes) with the errno.
void CopyAttributes(const std::string &from, int fromFd, const std::string &to, int toFd,
                    const TSite &site) {
  if (const int injected = IoSeam(TIoStep::CopyAttributes, from))
    throw EFileError(injected, site.Operation, site.Path, TFileProblem::Attributes);
  TAttributeErrors errors{};
  errors.error = NoteAttributeError;
  const int result =
      fromFd >= 0
          ? ::attr_copy_fd(from.c_str(), fromFd, to.c_str(), toFd, CopyEveryAttribute, &errors)
          : ::attr_copy_file(from.c_str(), to.c_str(), CopyEveryAttribute, &errors);
  if (result != 0)
    throw EFileError(errors.Error != 0 ? errors.Error : EIO, site.Operation, site.Path,
                     TFileProblem::Attributes);
}

// The name the system has for uid; empty when it has none.
std::string UserName(uid_t uid) {
  std::string buffer(16384, '\0');
  passwd entry{}, *found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return {};
}

// The temporary file while it is written: closed and removed on the way out unless it has taken
// the target's place.
struct TTempFile {
  TFileDescriptor Fd;
  std::string Path;
  ~TTempFile() {
    Fd.Close();
    if (!Path.empty())
      ::unlink(Path.c_str());
  }
};

// Puts temp at target. Exclusive: only where nothing is, without a window in which something else
// could appear there and be replaced.
int MoveIntoPlace(const std::string &temp, const std::string &target, bool exclusive) {
  if (const int injected = IoSeam(exclusive ? TIoStep::Link : TIoStep::Rename, target))
    return injected;
  if (!exclusive)
    return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // A file system without the no-replace rename: a hard link fails just the same on a taken name.
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  return errno;
}

} // namespace

// Some file systems cannot flush a folder (EINVAL), a read-only one need not (EROFS), and a folder
// we may write but not read cannot be opened for it: none of that makes a finished replace a
// failure.
int SyncFolder(const std::string &folder) {
  if (const int injected = IoSeam(TIoStep::SyncFolder, folder))
    return injected;
  TFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd)
    return 0;
  if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS)
    return errno;
  return 0;
}

TFileDescriptor::~TFileDescriptor() {
  if (FFd >= 0)
    ::close(FFd);
}

TFileDescriptor &TFileDescriptor::operator=(TFileDescriptor &&other) noexcept {
  if (this != &other) {
    if (FFd >= 0)
      ::close(FFd);
    FFd = other.Release();
  }
  return *this;
}

int TFileDescriptor::Close() {
  if (FFd < 0)
    return 0;
  const int result = ::close(Release());
  return result;
}

namespace {

std::string OperationText(TFileOperation operation, const std::string &path) {
  switch (operation) {
  case TFileOperation::Read:
    return "Cannot read " + path;
  case TFileOperation::Write:
    return "Cannot write " + path;
  case TFileOperation::CreateFolder:
    return "Cannot create folder " + path;
  case TFileOperation::None:
    break;
  }
  return path;
}

} // namespace

EFileError::EFileError(int code, TFileOperation operation, const std::string &path,
                       TFileProblem problem)
    : std::system_error(code, std::generic_category(), path), FOperation(operation), FPath(path),
      FProblem(problem), FMessage(OperationText(operation, path) + ": " + Reason()) {}

EFileError::EFileError(int code, TFileOperation operation, const std::string &path, uid_t owner,
                       const std::string &ownerName)
    : std::system_error(code, std::generic_category(), path), FOperation(operation), FPath(path),
      FProblem(TFileProblem::Owner), FOwnerUid(owner), FOwnerName(ownerName),
      FMessage(OperationText(operation, path) + ": " + Reason()) {}

std::string EFileError::Reason() const {
  switch (FProblem) {
  case TFileProblem::NotRegular:
    return "not a regular file";
  case TFileProblem::TooLarge:
    return TooLargeReason();
  case TFileProblem::Busy:
    return "another program is saving this file right now; try again in a moment";
  case TFileProblem::Owner: {
    const std::string user = FOwnerName.empty()
                                 ? "user " + std::to_string(FOwnerUid)
                                 : "user " + FOwnerName + " (" + std::to_string(FOwnerUid) + ")";
    return "the file belongs to " + user +
           ", and saving it as you would take it from them; it is left as it was";
  }
  case TFileProblem::ReplacedMeanwhile:
    return "another program replaced the file while it was being changed here, without waiting "
           "its turn; nothing was written";
  case TFileProblem::Attributes:
    return "its extended attributes and ACLs cannot be given to the new file (" +
           std::generic_category().message(code().value()) +
           "), and without them others might read it or something kept there be lost; it is left "
           "as it was";
  case TFileProblem::System:
    break;
  }
  return std::generic_category().message(code().value());
}

int WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (put == 0)
      return EIO;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

std::string TooLargeReason() {
  return std::string("larger than ") + KMaxReadSizeText +
         ", more than any notebook or message can be";
}

int ReadAll(int fd, std::string &data, std::uint64_t limit) {
  struct stat info {};
  std::size_t have = data.size();
  const std::uint64_t size = ::fstat(fd, &info) == 0 && info.st_size > 0 ? info.st_size : 0;
  const std::size_t expected = static_cast<std::size_t>(std::min(size, limit));
  if (have == 0)
    ReserveLargeBuffer(data, expected + 1);
  data.resize(have + expected + 1); // one spare byte shows that the end was reached
  for (;;) {
    if (have == data.size())
      data.resize(data.size() * 2 + 4096);
    const ssize_t got = ::read(fd, data.data() + have, data.size() - have);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      const int error = errno;
      data.resize(have);
      return error;
    }
    if (got == 0)
      break;
    have += static_cast<std::size_t>(got);
    if (have > limit) {
      data.resize(static_cast<std::size_t>(limit));
      return EFBIG;
    }
  }
  data.resize(have);
  return 0;
}

int CompareFileWith(int fd, std::string_view data) {
  std::string piece(1u << 20, '\0');
  std::size_t have = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(have));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (got == 0)
      return have == data.size() ? 0 : EIO;
    const auto n = static_cast<std::size_t>(got);
    if (have + n > data.size() || data.compare(have, n, std::string_view(piece.data(), n)) != 0)
      return EIO;
    have += n;
  }
}

TFileDescriptor OpenRegularFile(const std::string &fileName, const TReadOptions &options) {
  const TSite site{options.Operation, fileName};
  TFileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd)
    throw EFileError(errno, site.Operation, site.Path);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0)
    throw EFileError(errno, site.Operation, site.Path);
  if (!S_ISREG(info.st_mode))
    NotRegular(info, site);
  if (static_cast<std::uint64_t>(info.st_size) > options.Limit)
    throw EFileError(EFBIG, site.Operation, site.Path, TFileProblem::TooLarge);
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw EFileError(errno, site.Operation, site.Path);
  return fd;
}

std::string ReadWholeFile(const std::string &fileName, const TReadOptions &options,
                          struct stat *info) {
  std::string data;
  ReadWholeFileInto(fileName, data, options, info);
  return data;
}

void ReadWholeFileInto(const std::string &fileName, std::string &data, const TReadOptions &options,
                       struct stat *info) {
  const TSite site{options.Operation, fileName};
  const TFileDescriptor fd = OpenRegularFile(fileName, options);
  data.clear();
  if (const int error = ReadAll(fd.Get(), data, options.Limit))
    throw EFileError(error, site.Operation, site.Path,
                     error == EFBIG ? TFileProblem::TooLarge : TFileProblem::System);
  if (info && ::fstat(fd.Get(), info) != 0)
    throw EFileError(errno, site.Operation, site.Path);
}

std::string ReplaceTarget(const std::string &fileName, bool followLinks, TFileOperation operation) {
  return followLinks ? ResolveLinks(fileName, {operation, fileName}) : fileName;
}

void ReplaceFileAtomically(const std::string &fileName, std::string_view data,
                           const TReplaceOptions &options) {
  const TSite site{options.Operation, fileName};
  const bool follow = options.FollowLinks && !options.Exclusive;
  const std::string target = follow ? ResolveLinks(fileName, site) : fileName;
  const std::string folder = FolderOf(target);

  struct stat old {};
  bool existed = ::lstat(target.c_str(), &old) == 0;
  if (existed && options.Exclusive)
    throw EFileError(EEXIST, site.Operation, site.Path);
  if (existed && S_ISLNK(old.st_mode))
    throw EFileError(ELOOP, site.Operation, site.Path);

  // Held until the new file is in place: the caller's, when it read the old file under it.
  std::optional<TFileLock> ownLock;
  const TFileLock *lock = TFileLock::HeldByThisThread(target);
  if (lock) {
    if (!lock->StillCurrent())
      throw EFileError(ESTALE, site.Operation, site.Path, TFileProblem::ReplacedMeanwhile);
  } else {
    lock = &ownLock.emplace(target, options.LockWaitMilliseconds, site.Operation, false);
  }
  existed = lock->Exists();
  old = lock->Info();
  if (existed && options.Exclusive)
    throw EFileError(EEXIST, site.Operation, site.Path);
  if (existed && !S_ISREG(old.st_mode))
    NotRegular(old, site);
  // Replacing needs only the folder's permission; a file its owner made read-only stays so.
  if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    throw EFileError(errno, site.Operation, site.Path);

  const std::string prefix = TempPrefix(target, folder);
  RemoveStaleTemps(folder, prefix);
  TTempFile temp;
  std::string pattern = InFolder(folder, prefix + std::string(KTempRandom, 'X'));
  if (const int injected = IoSeam(TIoStep::Open, target))
    throw EFileError(injected, site.Operation, site.Path);
  temp.Fd = TFileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!temp.Fd)
    throw EFileError(errno, site.Operation, site.Path);
  temp.Path = pattern;
  const int fd = temp.Fd.Get();
  ::flock(fd, LOCK_EX | LOCK_NB); // in use: no other program's tidying may take it

  if (existed) {
    // Owner before mode: a change of owner clears the set-user-ID bits. Where the system does not
    // let us give the file back to its owner, the save would take it from them: refuse.
    if (const int injected = IoSeam(TIoStep::Fchown, target))
      throw EFileError(injected, site.Operation, site.Path);
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && old.st_uid != ::geteuid())
      throw EFileError(EPERM, site.Operation, site.Path, old.st_uid, UserName(old.st_uid));
    if (::fchmod(fd, options.KeepExistingMode ? old.st_mode & 07777 : options.NewFileMode) != 0)
      throw EFileError(errno, site.Operation, site.Path);
    // A replacement that is to keep the old file's access keeps its ACLs and attributes too.
    if (options.KeepExistingMode)
      CopyAttributes(target, lock->Descriptor(), temp.Path, fd, site);
  } else if (options.NewFileMode != 0600 && ::fchmod(fd, options.NewFileMode) != 0) {
    throw EFileError(errno, site.Operation, site.Path); // mkostemp made it 0600
  }

  if (const int injected = IoSeam(TIoStep::Write, target))
    throw EFileError(injected, site.Operation, site.Path);
  if (const int error = WriteAll(fd, data))
    throw EFileError(error, site.Operation, site.Path);
  if (const int injected = IoSeam(TIoStep::Fsync, target))
    throw EFileError(injected, site.Operation, site.Path);
  if (::fsync(fd) != 0)
    throw EFileError(errno, site.Operation, site.Path);
  if (options.Verify) {
    if (::lseek(fd, 0, SEEK_SET) != 0)
      throw EFileError(errno, site.Operation, site.Path);
    options.Verify(fd);
  }
  if (temp.Fd.Close() != 0)
    throw EFileError(errno, site.Operation, site.Path);
  if (const int error = MoveIntoPlace(temp.Path, target, options.Exclusive))
    throw EFileError(error, site.Operation, site.Path);
  temp.Path.clear();
  if (const int error = SyncFolder(folder))
    throw EFileError(error, site.Operation, site.Path);
}
