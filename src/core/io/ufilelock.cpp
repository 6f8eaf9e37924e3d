#include "core/io/ufilelock.h"

#include "core/io/uioseam.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The locks this thread holds, so that its own replace does not wait for them.
thread_local std::vector<const TFileLock *> GHeld;

// One try at the lock: 0, or the errno of the failure (EWOULDBLOCK while another holds it).
int TryLock(int fd, const std::string &target) {
  if (const int injected = IoSeam(TIoStep::Lock, target))
    return injected;
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

} // namespace

TFileLock::TFileLock(const std::string &fileName, int waitMilliseconds, TFileOperation operation,
                     bool followLinks)
    : FTarget(ReplaceTarget(fileName, followLinks, operation)), FOperation(operation) {
  const std::string folder = FolderOfPath(FTarget);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  // Waiters poll at slightly different paces, so none of them keeps losing to the same rival.
  std::minstd_rand jitter(
      static_cast<unsigned>(::getpid()) ^
      static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  bool toldWaiting = false;
  for (;;) {
    FExists = ::lstat(FTarget.c_str(), &FInfo) == 0;
    if (FExists && !S_ISREG(FInfo.st_mode))
      break; // refused by the replace; never opened (a device may act on open)
    TFileDescriptor fd(::open(FExists ? FTarget.c_str() : folder.c_str(),
                              O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                  (FExists ? O_NOFOLLOW : O_DIRECTORY)));
    if (!fd) {
      if (FExists && (errno == ENOENT || errno == ELOOP))
        continue; // it went or changed between the two looks
      break;      // one we may not read, or no folder: the writing speaks for it
    }
    int error;
    while ((error = TryLock(fd.Get(), FTarget)) != 0) {
      if (error != EWOULDBLOCK && error != EINTR) {
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL)
          break; // no locks on this file system
        throw EFileError(error, FOperation, FTarget);
      }
      if (!toldWaiting) {
        toldWaiting = true;
        IoSeam(TIoStep::LockWaiting, FTarget);
      }
      if (std::chrono::steady_clock::now() >= deadline)
        throw EFileError(EWOULDBLOCK, FOperation, FTarget, TFileProblem::Busy);
      std::this_thread::sleep_for(std::chrono::milliseconds(10 + jitter() % 15));
    }
    if (error != 0)
      break;
    struct stat locked {
    }, now{};
    const bool nowExists = ::lstat(FTarget.c_str(), &now) == 0;
    if (FExists) {
      if (::fstat(fd.Get(), &locked) == 0 && nowExists && now.st_dev == locked.st_dev &&
          now.st_ino == locked.st_ino) {
        FInfo = locked;
        FFd = std::move(fd);
        break;
      }
    } else if (!nowExists) {
      FFd = std::move(fd);
      break;
    }
    // A file replaced while we waited is another file: the lock is taken again on the one now
    // at the name.
  }
  GHeld.push_back(this);
  IoSeam(TIoStep::LockTaken, FTarget);
}

TFileLock::~TFileLock() {
  GHeld.erase(std::remove(GHeld.begin(), GHeld.end(), this), GHeld.end());
}

bool TFileLock::StillCurrent() const {
  struct stat now {};
  const bool nowExists = ::lstat(FTarget.c_str(), &now) == 0;
  if (!FExists)
    return !nowExists;
  return nowExists && now.st_dev == FInfo.st_dev && now.st_ino == FInfo.st_ino;
}

std::string TFileLock::Read(std::uint64_t limit) const {
  if (!FExists || !FFd)
    return ReadWholeFile(FTarget, {TFileOperation::Read, limit});
  if (static_cast<std::uint64_t>(FInfo.st_size) > limit)
    throw EFileError(EFBIG, TFileOperation::Read, FTarget, TFileProblem::TooLarge);
  if (::lseek(FFd.Get(), 0, SEEK_SET) != 0)
    throw EFileError(errno, TFileOperation::Read, FTarget);
  std::string data;
  if (const int error = ReadAll(FFd.Get(), data, limit))
    throw EFileError(error, TFileOperation::Read, FTarget,
                     error == EFBIG ? TFileProblem::TooLarge : TFileProblem::System);
  return data;
}

const TFileLock *TFileLock::HeldByThisThread(const std::string &target) {
  for (const TFileLock *lock : GHeld)
    if (lock->Target() == target)
      return lock;
  // Another name of a locked file (a hard link) is the same file under the same lock.
  struct stat info {};
  if (GHeld.empty() || ::lstat(target.c_str(), &info) != 0)
    return nullptr;
  for (const TFileLock *lock : GHeld)
    if (lock->Exists() && lock->FFd && lock->Info().st_dev == info.st_dev &&
        lock->Info().st_ino == info.st_ino)
      return lock;
  return nullptr;
}
