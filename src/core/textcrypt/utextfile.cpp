#include "core/textcrypt/utextfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowErrno(int error, const std::string &fileName) {
  throw std::system_error(error, std::generic_category(), fileName);
}

// Closes the descriptor when the scope ends unless released.
class TFd {
public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFd(const TFd &) = delete;
  TFd &operator=(const TFd &) = delete;
  int Get() const { return FFd; }
  int Release() {
    int fd = FFd;
    FFd = -1;
    return fd;
  }

private:
  int FFd;
};

std::string FolderOf(const std::string &path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the end of the path, so the rename replaces the file they point to
// and not the link itself. A dangling link gives the path the file will be created at.
std::string ResolveLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0)
      ThrowErrno(errno, path);
    target.resize(static_cast<std::size_t>(n));
    if (target.empty() || target[0] != '/')
      target = FolderOf(path) + "/" + target;
    path = target;
  }
  ThrowErrno(ELOOP, path);
}

void WriteAll(int fd, const std::string &data, const std::string &fileName) {
  const char *p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ThrowErrno(errno, fileName);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

} // namespace

std::string ReadFileBytes(const std::string &fileName) {
  TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0)
    ThrowErrno(errno, fileName);
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ThrowErrno(errno, fileName);
    }
    if (n == 0)
      break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

void WriteFileAtomically(const std::string &fileName, const std::string &data) {
  const std::string target = ResolveLinks(fileName);
  const std::string folder = FolderOf(target);

  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode))
    ThrowErrno(EISDIR, fileName);

  // Keep the temporary name within the file system's name limit.
  std::string temp = folder + "/." + NameOf(target).substr(0, 200) + ".XXXXXX";
  TFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.Get() < 0)
    ThrowErrno(errno, fileName);

  try {
    if (exists) {
      // Another owner's file stays theirs where we may give it back; failing that is no error.
      if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        (void)!::fchown(fd.Get(), old.st_uid, old.st_gid);
      if (::fchmod(fd.Get(), old.st_mode & 07777) != 0)
        ThrowErrno(errno, fileName);
    } else if (::fchmod(fd.Get(), 0666 & ~CurrentUmask()) != 0) {
      ThrowErrno(errno, fileName);
    }
    WriteAll(fd.Get(), data, fileName);
    if (::fsync(fd.Get()) != 0)
      ThrowErrno(errno, fileName);
    if (::close(fd.Release()) != 0)
      ThrowErrno(errno, fileName);
    if (::rename(temp.c_str(), target.c_str()) != 0)
      ThrowErrno(errno, fileName);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }

  // The rename is durable only once the folder is on disk. Some file systems cannot flush a
  // folder (EINVAL); that is no failure of the save.
  TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0)
    ThrowErrno(errno, folder);
  if (::fsync(dir.Get()) != 0 && errno != EINVAL)
    ThrowErrno(errno, folder);
}
