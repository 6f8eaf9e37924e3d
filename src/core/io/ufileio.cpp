#include "core/io/ufileio.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every temporary file of ours is "." + the target's name (cut to fit) + this + six characters.
constexpr std::string_view KTempMark = ".hushleaf-tmp-";
constexpr std::size_t KTempRandom = 6;

std::string FolderOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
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

// The temporary name for target: "." + its name + the mark + "XXXXXX", the name cut (at a
// character boundary where it is UTF-8) so the whole fits the folder's limit on name length.
std::string TempPattern(const std::string &target, const std::string &folder) {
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
  return (folder == "/" ? std::string() : folder) + "/." + name + std::string(KTempMark) +
         std::string(KTempRandom, 'X');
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

// Makes the rename itself durable. Some file systems cannot flush a folder (EINVAL), a read-only
// one need not (EROFS), and a folder we may write but not read cannot be opened for it: none of
// that makes a finished replace a failure.
int SyncFolder(const std::string &folder) {
  TFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd)
    return 0;
  if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS)
    return errno;
  return 0;
}

} // namespace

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

int ReadAll(int fd, std::string &data) {
  struct stat info {};
  std::size_t have = data.size();
  const std::size_t expected =
      ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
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

std::string ReadWholeFile(const std::string &fileName, const TReadOptions &options) {
  const std::string &label = options.ErrorLabel.empty() ? fileName : options.ErrorLabel;
  TFileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    throw EFileError(errno, label);
  std::string data;
  if (const int error = ReadAll(fd.Get(), data))
    throw EFileError(error, label);
  return data;
}

void ReplaceFileAtomically(const std::string &fileName, std::string_view data,
                           const TReplaceOptions &options) {
  const std::string &label = options.ErrorLabel.empty() ? fileName : options.ErrorLabel;
  const bool follow = options.FollowLinks && !options.Exclusive;
  const std::string target = follow ? ResolveLinks(fileName, label) : fileName;
  const std::string folder = FolderOf(target);

  struct stat old {};
  const bool existed = ::lstat(target.c_str(), &old) == 0;
  if (existed && options.Exclusive)
    throw EFileError(EEXIST, label);
  if (existed && S_ISLNK(old.st_mode))
    throw EFileError(ELOOP, label);
  if (existed && S_ISDIR(old.st_mode))
    throw EFileError(EISDIR, label);

  TTempFile temp;
  std::string pattern = TempPattern(target, folder);
  temp.Fd = TFileDescriptor(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!temp.Fd)
    throw EFileError(errno, label);
  temp.Path = pattern;
  const int fd = temp.Fd.Get();

  if (existed) {
    // Another owner's file stays theirs where we may give it back. Owner before mode: a change of
    // owner clears the set-user-ID bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      (void)!::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, options.KeepExistingMode ? old.st_mode & 07777 : options.NewFileMode) != 0)
      throw EFileError(errno, label);
  } else if (options.NewFileMode != 0600 && ::fchmod(fd, options.NewFileMode) != 0) {
    throw EFileError(errno, label); // mkostemp made it 0600
  }

  if (const int error = WriteAll(fd, data))
    throw EFileError(error, label);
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
