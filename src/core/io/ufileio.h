#pragma once
// The one file module: every file the program reads whole or replaces goes through here, so one
// set of rules holds for notebooks, text files, settings and exports alike. Plain POSIX calls, so a
// failure carries the operating system's own reason.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>

// Owns one descriptor and closes it when it goes, unless released.
class TFileDescriptor {
public:
  TFileDescriptor() = default;
  explicit TFileDescriptor(int fd) noexcept : FFd(fd) {}
  ~TFileDescriptor();
  TFileDescriptor(TFileDescriptor &&other) noexcept : FFd(other.Release()) {}
  TFileDescriptor &operator=(TFileDescriptor &&other) noexcept;
  TFileDescriptor(const TFileDescriptor &) = delete;
  TFileDescriptor &operator=(const TFileDescriptor &) = delete;

  int Get() const { return FFd; }
  explicit operator bool() const { return FFd >= 0; }
  int Release() noexcept {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }
  // Closes now and gives close()'s result, so a failing close (a full disk on some file systems)
  // is seen; 0 when there was nothing to close.
  int Close();

private:
  int FFd = -1;
};

// What a failed file operation was doing; it gives the start of the message.
enum class TFileOperation {
  None,         // "PATH: REASON"
  Read,         // "Cannot read PATH: REASON"
  Write,        // "Cannot write PATH: REASON"
  CreateFolder, // "Cannot create folder PATH: REASON"
};

// Why it failed where the error number alone does not say it.
enum class TFileProblem {
  System,            // the error number's own reason
  NotRegular,        // a FIFO, a device or a socket where a file belongs
  TooLarge,          // more than KMaxReadSize bytes
  Busy,              // another writer holds the file's lock
  Owner,             // saving would take the file from its owner (OwnerUid, OwnerName)
  ReplacedMeanwhile, // a writer that skips the lock replaced the file this one read under it
  Attributes,        // the old file's extended attributes or ACLs cannot be copied (the code)
};

// A file operation that failed, as data: the window builds its text in the interface language from
// these. what() gives the English message ("<operation> <path>: <reason>") that logs and
// hushleaf-cli print; the module never translates.
class EFileError : public std::system_error {
public:
  EFileError(int code, TFileOperation operation, const std::string &path,
             TFileProblem problem = TFileProblem::System);
  // TFileProblem::Owner: the file belongs to owner, whose name may be unknown (empty).
  EFileError(int code, TFileOperation operation, const std::string &path, uid_t owner,
             const std::string &ownerName);

  TFileOperation Operation() const noexcept { return FOperation; }
  const std::string &Path() const noexcept { return FPath; }
  TFileProblem Problem() const noexcept { return FProblem; }
  uid_t OwnerUid() const noexcept { return FOwnerUid; }
  const std::string &OwnerName() const noexcept { return FOwnerName; }
  // The English reason: the system's text for the code, or the module's own for its problems.
  std::string Reason() const;
  const char *what() const noexcept override { return FMessage.c_str(); }

private:
  TFileOperation FOperation;
  std::string FPath;
  TFileProblem FProblem;
  uid_t FOwnerUid = 0;
  std::string FOwnerName;
  std::string FMessage;
};

// Reserves capacity for size bytes in an empty string and, for a large one (a notebook's text),
// asks for huge pages before anything is written: the first touch of fresh memory costs a page
// fault per 4 KiB, which for tens of megabytes takes longer than the work done in them.
inline void ReserveLargeBuffer(std::string &text, std::size_t size) {
  text.reserve(size);
  constexpr std::size_t kLarge = 4u << 20, kPage = 4096;
  if (size < kLarge)
    return;
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t first = (begin + kPage - 1) & ~std::uintptr_t{kPage - 1};
  const std::uintptr_t last = (begin + size) & ~std::uintptr_t{kPage - 1};
  if (last > first)
    ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // only a hint
}

// The most any file or input is read whole: far above any real notebook or message, and low enough
// that a link to /dev/zero or an endless pipe cannot eat the machine's memory.
constexpr std::uint64_t KMaxReadSize = std::uint64_t{1} << 30;
// The English reason given for input larger than KMaxReadSize, naming the limit.
std::string TooLargeReason();
// KMaxReadSize as the reasons name it.
constexpr const char *KMaxReadSizeText = "1 GiB";

// Writes all of data, going on after signals and short writes. 0, or the errno of the failure.
int WriteAll(int fd, std::string_view data);
// Appends everything up to the end of fd to data. 0, or the errno of the failure; EFBIG, with data
// cut there, when more than limit bytes come.
int ReadAll(int fd, std::string &data, std::uint64_t limit = KMaxReadSize);
// Reads fd from its start in pieces: 0 when it holds exactly data, EIO when it holds other bytes,
// or the errno of a failed read.
int CompareFileWith(int fd, std::string_view data);

struct TReadOptions {
  TFileOperation Operation = TFileOperation::None; // what an error says was being done
  std::uint64_t Limit = KMaxReadSize;
};

// Opens a file for reading without ever blocking in open (a FIFO would) and refuses anything that
// is not a regular file (a FIFO, a device such as /dev/zero behind a link, a folder) or is larger
// than the limit. The descriptor it gives blocks as usual. Raises EFileError.
TFileDescriptor OpenRegularFile(const std::string &fileName, const TReadOptions &options = {});
// All bytes of the regular file fileName (see OpenRegularFile); info, when given, receives what
// fstat says of the file after the read. Raises EFileError.
std::string ReadWholeFile(const std::string &fileName, const TReadOptions &options = {},
                          struct stat *info = nullptr);
// The same into data, in place of what it held: a buffer large enough is used as it is, with the
// memory it has already touched.
void ReadWholeFileInto(const std::string &fileName, std::string &data,
                       const TReadOptions &options = {}, struct stat *info = nullptr);

struct TReplaceOptions {
  // The mode of a file that did not exist, exactly (no umask): anything this program writes may
  // hold decrypted text or private paths.
  mode_t NewFileMode = 0600;
  // An existing file keeps its mode; false gives the replacement NewFileMode as well.
  bool KeepExistingMode = true;
  // A symbolic link at fileName stays a link and the file it points to is replaced; false refuses
  // a link there (ELOOP), as an export must.
  bool FollowLinks = true;
  // Only create: an existing fileName (a link too) is refused with EEXIST, also when it appears
  // while the file is written.
  bool Exclusive = false;
  // Runs on the complete, flushed temporary file (fd open for reading and writing, at its start)
  // before it takes the old one's place; raise to keep the old file. The bytes data views are not
  // looked at after it starts, so it may consume their buffer.
  std::function<void(int fd)> Verify;
  TFileOperation Operation = TFileOperation::None; // what an error says was being done
  // How long to wait for another writer of the same file before giving up.
  int LockWaitMilliseconds = 3000;
};

// The file a replace of fileName writes: fileName itself, or, with followLinks, the final target of
// a symbolic link there (a dangling link gives the path the file will be created at).
// Raises EFileError for operation.
std::string ReplaceTarget(const std::string &fileName, bool followLinks,
                          TFileOperation operation = TFileOperation::Write);
// The folder of path: "." for a bare name, "/" for a name at the top.
std::string FolderOfPath(const std::string &path);

// Replaces the file's content with data so that a reader sees either the old or the new bytes,
// never a mix, and a failure leaves the old file as it was: the bytes go to a temporary file in
// the same folder (its name starts with "." and the file's own name, cut to fit the folder's name
// limit), which is flushed, verified, renamed over the target, and then the folder is flushed too
// (a file system that cannot flush a folder, or a read-only one, is no failure there).
// - An existing file keeps its mode, owner and group. Where the system does not let us give the
//   file back to its owner, nothing is written and the error says so; a group that cannot be kept
//   (one we do not belong to) becomes ours.
// - A file we may not write is not replaced either: "Permission denied", as writing it in place.
// - Anything but a regular file at the target is refused.
// - Writers take turns: the replace holds the file's save lock (TFileLock, ufilelock.h); a second
//   writer waits for LockWaitMilliseconds, then fails with a message that says so. A thread that
//   holds the lock already (it read the version it changes under it) replaces under that lock,
//   and nothing is written when the file at the name is no longer the one it locked.
// - Temporary files of ours for the same target that a killed save left behind (older than this
//   program's start, owned by us, locked by no one) are removed on the way.
// Raises EFileError, or whatever Verify raised.
void ReplaceFileAtomically(const std::string &fileName, std::string_view data,
                           const TReplaceOptions &options = {});
// Flushes folder, making a rename or a new name in it durable. 0, or the errno of the failure; a
// file system that cannot flush a folder, a read-only one, and a folder that cannot be opened for
// reading count as done.
int SyncFolder(const std::string &folder);
