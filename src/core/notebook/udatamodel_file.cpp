// The notebook file: the XML form, encrypted and armored. Saving never touches the old file until a
// complete new one has been written, flushed and proven to open.
#include "core/notebook/udatamodel.h"
#include "core/notebook/udatamodel_buffers.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/usecret.h"
#include "core/notebook/uloaderror.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowFileError(int error, const std::string &action,
                                 const std::string &fileName) {
  throw std::system_error(error, std::generic_category(), action + " " + fileName);
}

// Closes a descriptor and removes the temporary file it belongs to, unless told it is done with.
class TTempFile {
public:
  ~TTempFile() {
    if (FFd >= 0)
      ::close(FFd);
    if (!FPath.empty())
      ::unlink(FPath.c_str());
  }
  int FFd = -1;
  std::string FPath;
};

// Whole-file reading through a descriptor, restarting after signals.
bool ReadAll(int fd, std::string &data) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return false;
  const std::size_t size = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  data.clear();
  ReserveLargeBuffer(data, size + 1);
  data.resize(size + 1); // one spare byte shows that the end was reached
  std::size_t have = 0;
  for (;;) {
    if (have == data.size())
      data.resize(data.size() * 2 + 4096);
    const ssize_t got = ::read(fd, data.data() + have, data.size() - have);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (got == 0)
      break;
    have += static_cast<std::size_t>(got);
  }
  data.resize(have);
  return true;
}

// Reads the file behind fd back in small pieces: 0 when it holds exactly data, otherwise the
// error (EIO for different bytes).
int CompareWithFile(int fd, const std::string &data) {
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
    if (have + n > data.size() || data.compare(have, n, piece.data(), n) != 0)
      return EIO;
    have += n;
  }
}

bool WriteAll(int fd, const std::string &data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The whole file, and what fstat said of it after the read.
std::string ReadFileText(const std::string &fileName, struct stat &info) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    ThrowFileError(errno, "Cannot read", fileName);
  std::string data;
  const bool ok = ReadAll(fd, data) && ::fstat(fd, &info) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok)
    ThrowFileError(error, "Cannot read", fileName);
  return data;
}

// The file that a save must replace: fileName itself, or the final target when fileName is a
// symbolic link (the link stays and keeps pointing at the new file).
std::string ResolveLinks(const std::string &fileName) {
  std::string path = fileName;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
      return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t len = ::readlink(path.c_str(), target.data(), target.size());
    if (len < 0)
      ThrowFileError(errno, "Cannot write", fileName);
    target.resize(static_cast<std::size_t>(len));
    if (target.empty() || target[0] != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos)
        target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  ThrowFileError(ELOOP, "Cannot write", fileName);
}

std::string FolderOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

// Makes the rename itself durable. Some file systems cannot sync a folder (EINVAL); that is no
// reason to call a finished save failed.
void SyncFolder(const std::string &folder, const std::string &fileName) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0 && error != EINVAL && error != EROFS)
    ThrowFileError(error, "Cannot write", fileName);
}

// Writes armored beside the file that target names, flushes it, proves it decrypts to xml with
// password, and only then renames it over target.
void ReplaceFileSafely(const std::string &fileName, std::string &&armored, const std::string &xml,
                       std::string_view password) {
  const std::string target = ResolveLinks(fileName);
  const std::string folder = FolderOf(target);

  // An existing file keeps its permissions; a new one is for its owner only (mkstemp's 0600).
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;

  TTempFile temp;
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = (folder == "/" ? std::string("/") : folder + "/") + "." + base + ".XXXXXX";
  temp.FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (temp.FFd < 0)
    ThrowFileError(errno, "Cannot write", fileName);
  temp.FPath = pattern;

  if (existed && ::fchmod(temp.FFd, old.st_mode & 07777) != 0)
    ThrowFileError(errno, "Cannot write", fileName);
  if (!WriteAll(temp.FFd, armored) || ::fsync(temp.FFd) != 0)
    ThrowFileError(errno, "Cannot write", fileName);

  // Read back what reached the file, then prove that those bytes open with the password and give
  // this notebook. The proof works inside the armored text's buffer, which is not needed after.
  if (const int error = CompareWithFile(temp.FFd, armored))
    ThrowFileError(error, "Cannot write", fileName);
  bool opens = false;
  try {
    opens = ArmoredOpensTo(std::move(armored), password, xml);
  } catch (const EHushleafCrypto &) {
  }
  if (!opens)
    throw std::runtime_error("Cannot write " + fileName +
                             ": the written file does not open to the same notebook");

  const int fd = temp.FFd;
  temp.FFd = -1;
  if (::close(fd) != 0)
    ThrowFileError(errno, "Cannot write", fileName);
  if (::rename(temp.FPath.c_str(), target.c_str()) != 0)
    ThrowFileError(errno, "Cannot write", fileName);
  temp.FPath.clear();
  SyncFolder(folder, fileName);
}

} // namespace

void TDataModel::SaveToFile(const std::string &fileName, const TSecret &password,
                            TFileIdentity *identity) {
  std::string xml = NotebookToXml(*FRoot);
  TWipeText wipeXml(xml);
  std::string armored = EncryptArmoredFile(xml, password.View());
  // The proof below works inside the armored text's buffer: its hash is taken before.
  TSHA256Digest hash{};
  if (identity)
    SHA256_Hash(hash, armored.data(), armored.size());
  ReplaceFileSafely(fileName, std::move(armored), xml, password.View());
  if (identity) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
      ThrowFileError(errno, "Cannot write", fileName);
    *identity = FileIdentityOf(info, hash);
  }
}

void TDataModel::LoadFromFile(const std::string &fileName, const TSecret &password,
                              TFileIdentity *identity) {
  // Everything that can fail runs before the tree is touched; each buffer goes as soon as it has
  // been used, to keep the peak memory of a large notebook low.
  std::vector<std::unique_ptr<TEntryTreeNode>> entries;
  TFileIdentity read;
  {
    std::string text;
    try {
      struct stat info {};
      text = ReadFileText(fileName, info);
      if (identity)
        read = FileIdentityOf(info, text);
    } catch (const std::system_error &error) {
      throw ELoadError(TLoadErrorKind::FileError, error.what());
    }
    // The file's text is decoded and decrypted in its own buffer, which then holds the XML.
    // NotebookFromXml wipes the text when done with it.
    entries = NotebookFromXml(OpenArmored(std::move(text), password.View()));
  }
  Clear();
  for (auto &entry : entries)
    FRoot->AddChild(std::move(entry));
  if (identity)
    *identity = read;
}
