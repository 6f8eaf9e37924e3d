// The random source: one unbuffered read from the system's random device per call.

#include "core/crypto/ucryptointernal.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace hushleaf::crypto {

namespace {

std::mutex GDeviceMutex;
std::string &DevicePath() {
  static std::string path = "/dev/urandom";
  return path;
}

} // namespace

std::string RandomDevicePath() {
  std::lock_guard lock(GDeviceMutex);
  return DevicePath();
}

void SetRandomDevicePath(const std::string &path) {
  std::lock_guard lock(GDeviceMutex);
  DevicePath() = path;
}

} // namespace hushleaf::crypto

using namespace hushleaf::crypto;

std::vector<uint8_t> RandomBytes(std::size_t count) {
  std::vector<uint8_t> result(count);
  if (count == 0)
    return result;
  const std::string path = RandomDevicePath();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw EFileError(errno, TFileOperation::None, path);
  const ssize_t got = ::read(fd, result.data(), count);
  const int readError = errno;
  // The device is closed whatever the read gave; a read failure outranks a close failure.
  const int closed = ::close(fd);
  const int closeError = errno;
  if (got < 0)
    throw EFileError(readError, TFileOperation::None, path);
  if (std::size_t(got) != count)
    throw EHushleafCrypto(TCryptoFailure::RandomDeviceShort);
  if (closed != 0)
    throw EFileError(closeError, TFileOperation::None, path);
  return result;
}
