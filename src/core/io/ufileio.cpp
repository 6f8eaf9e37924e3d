#include "core/io/ufileio.h"

#include "core/i18n/umessages.h"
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

// A folder says so in the system's words; a FIFO, a device or a socket in ours.
[[noreturn]] void NotRegular(const struct stat &info, const std::string &label) {
  if (S_ISDIR(info.st_mode))
    throw EFileError(EISDIR, label);
  throw EFileError(EINVAL, label, Translate("file.error.notregular"));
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
std::string ResolveLinks(const std::string &fileName, const std::string &label) {
  std::string path = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0)
      throw EFileError(errno, label);
    target.resize(static_cast<std::size_t>(length));
    if (target.empty() || target[0] != '/')
      target = FolderOf(path) + "/" + target;
    path = target;
  }
  throw EFileError(ELOOP, label);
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

// What attr_copy_fd reports of a failure: its own text and the errno of the call that failed.
struct TAttributeErrors : error_context {
  std::string Text;
  int Error = 0;
};

extern "C" void NoteAttributeError(error_context *context, const char *format, ...) {
  auto *errors = static_cast<TAttributeErrors *>(context);
  const int error = errno;
  if (errors->Error != 0)
    return; // the first failure says enough
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  errors->Text = text;
  errors->Error = error != 0 ? error : EIO;
}

// Every attribute but those the system's list (/etc/xattr.conf) says never to copy: ACLs too,
// which libattr's default leaves to a separate copy of permissions.
extern "C" int CopyEveryAttribute(const char *name, error_context *context) {
  return attr_copy_action(name, context) != ATTR_ACTION_SKIP;
}

// Gives the new file the old one's extended attributes and ACLs, so a save never widens access
// or drops what others put there. Raises EFileError naming the attribute that could not be kept.
void CopyAttributes(const std::string &from, int fromFd, const std::string &to, int toFd,
                    const std::string &label) {
  if (const int injected = IoSeam(TIoStep::CopyAttributes, from))
    throw EFileError(
        injected, label,
        TranslateFmt("file.error.attributes", {std::generic_category().message(injected)}));
  TAttributeErrors errors{};
  errors.error = NoteAttributeError;
  const int result =
      fromFd >= 0
          ? ::attr_copy_fd(from.c_str(), fromFd, to.c_str(), toFd, CopyEveryAttribute, &errors)
          : ::attr_copy_file(from.c_str(), to.c_str(), CopyEveryAttribute, &errors);
  if (result != 0) {
    const int error = errors.Error != 0 ? errors.Error : EIO;
    const std::string reason = std::generic_category().message(error);
    throw EFileError(error, label,
                     TranslateFmt("file.error.attributes",
                                  {errors.Text.empty() ? reason : errors.Text + ": " + reason}));
  }
}

// "user NAME (UID)", or "user UID" when the system has no name for it.
std::string UserText(uid_t uid) {
  std::string buffer(16384, '\0');
  passwd entry{}, *found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return TranslateFmt("file.user.named", {found->pw_name, std::to_string(uid)});
  return TranslateFmt("file.user.number", {std::to_string(uid)});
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

EFileError::EFileError(int code, const std::string &label)
    : EFileError(code, label, std::generic_category().message(code)) {}

EFileError::EFileError(int code, const std::string &label, const std::string &reason)
    : std::system_error(code, std::generic_category(), label), FMessage(label + ": " + reason) {}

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
  return TranslateFmt("file.error.toolarge", {"1 GiB"});
}

int ReadAll(int fd, std::string &data, std::uint64_t limit) {
  struct stat info {};
  std::size_t have = data.size();
  const std::uint64_t size = ::fstat(fd, &info) == 0 && info.st_size > 0 ? info.st_size : 0;
  const std::size_t expected = static_cast<std::size_t>(std::min(size, limit));
  if (data.capacity() == 0)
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
  const std::string &label = options.ErrorLabel.empty() ? fileName : options.ErrorLabel;
  TFileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd)
    throw EFileError(errno, label);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0)
    throw EFileError(errno, label);
  if (!S_ISREG(info.st_mode))
    NotRegular(info, label);
  if (static_cast<std::uint64_t>(info.st_size) > options.Limit)
    throw EFileError(EFBIG, label, TooLargeReason());
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw EFileError(errno, label);
  return fd;
}

std::string ReadWholeFile(const std::string &fileName, const TReadOptions &options,
                          struct stat *info) {
  const std::string &label = options.ErrorLabel.empty() ? fileName : options.ErrorLabel;
  const TFileDescriptor fd = OpenRegularFile(fileName, options);
  std::string data;
  if (const int error = ReadAll(fd.Get(), data, options.Limit))
    throw EFileError(error, label, error == EFBIG ? TooLargeReason() : std::string());
  if (info && ::fstat(fd.Get(), info) != 0)
    throw EFileError(errno, label);
  return data;
}

std::string ReplaceTarget(const std::string &fileName, bool followLinks, const std::string &label) {
  return followLinks ? ResolveLinks(fileName, label) : fileName;
}

void ReplaceFileAtomically(const std::string &fileName, std::string_view data,
                           const TReplaceOptions &options) {
  const std::string &label = options.ErrorLabel.empty() ? fileName : options.ErrorLabel;
  const bool follow = options.FollowLinks && !options.Exclusive;
  const std::string target = ReplaceTarget(fileName, follow, label);
  const std::string folder = FolderOf(target);

  struct stat old {};
  bool existed = ::lstat(target.c_str(), &old) == 0;
  if (existed && options.Exclusive)
    throw EFileError(EEXIST, label);
  if (existed && S_ISLNK(old.st_mode))
    throw EFileError(ELOOP, label);

  // Held until the new file is in place: the caller's, when it read the old file under it.
  std::optional<TFileLock> ownLock;
  const TFileLock *lock = TFileLock::HeldByThisThread(target);
  if (lock) {
    if (!lock->StillCurrent())
      throw EFileError(ESTALE, label, Translate("file.error.replacedmeanwhile"));
  } else {
    lock = &ownLock.emplace(target, options.LockWaitMilliseconds, label, false);
  }
  existed = lock->Exists();
  old = lock->Info();
  if (existed && options.Exclusive)
    throw EFileError(EEXIST, label);
  if (existed && !S_ISREG(old.st_mode))
    NotRegular(old, label);
  // Replacing needs only the folder's permission; a file its owner made read-only stays so.
  if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    throw EFileError(errno, label);

  const std::string prefix = TempPrefix(target, folder);
  RemoveStaleTemps(folder, prefix);
  TTempFile temp;
  std::string pattern = InFolder(folder, prefix + std::string(KTempRandom, 'X'));
  if (const int injected = IoSeam(TIoStep::Open, target))
    throw EFileError(injected, label);
  temp.Fd = TFileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!temp.Fd)
    throw EFileError(errno, label);
  temp.Path = pattern;
  const int fd = temp.Fd.Get();
  ::flock(fd, LOCK_EX | LOCK_NB); // in use: no other program's tidying may take it

  if (existed) {
    // Owner before mode: a change of owner clears the set-user-ID bits. Where the system does not
    // let us give the file back to its owner, the save would take it from them: refuse.
    if (const int injected = IoSeam(TIoStep::Fchown, target))
      throw EFileError(injected, label);
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && old.st_uid != ::geteuid())
      throw EFileError(EPERM, label, TranslateFmt("file.error.owner", {UserText(old.st_uid)}));
    if (::fchmod(fd, options.KeepExistingMode ? old.st_mode & 07777 : options.NewFileMode) != 0)
      throw EFileError(errno, label);
    // A replacement that is to keep the old file's access keeps its ACLs and attributes too.
    if (options.KeepExistingMode)
      CopyAttributes(target, lock->Descriptor(), temp.Path, fd, label);
  } else if (options.NewFileMode != 0600 && ::fchmod(fd, options.NewFileMode) != 0) {
    throw EFileError(errno, label); // mkostemp made it 0600
  }

  if (const int injected = IoSeam(TIoStep::Write, target))
    throw EFileError(injected, label);
  if (const int error = WriteAll(fd, data))
    throw EFileError(error, label);
  if (const int injected = IoSeam(TIoStep::Fsync, target))
    throw EFileError(injected, label);
  if (::fsync(fd) != 0)
    throw EFileError(errno, label);
  if (options.Verify) {
    if (::lseek(fd, 0, SEEK_SET) != 0)
      throw EFileError(errno, label);
    options.Verify(fd);
  }
  if (temp.Fd.Close() != 0)
    throw EFileError(errno, label);
  if (const int error = MoveIntoPlace(temp.Path, target, options.Exclusive))
    throw EFileError(error, label);
  temp.Path.clear();
  if (const int error = SyncFolder(folder))
    throw EFileError(error, label);
}
