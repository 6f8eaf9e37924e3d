#pragma once
// The save lock of one file, held by a writer from before it reads the version it changes until
// its replace is done, so that two writers never both change the same version and one of them
// lose the other's work. An advisory lock (flock) on the file itself, or on its folder while the
// file does not exist yet: no lock file is ever left behind. Every writer of this program takes
// it; ReplaceFileAtomically takes it for the replace alone where the thread holds none.
//
// A replace that the thread runs while it holds the lock of the same file uses that lock instead
// of waiting for it (it would wait for itself), and refuses to write when the file at the name is
// no longer the one locked (a program that does not take the lock replaced it).

#include "core/io/ufileio.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

class TFileLock {
public:
  // How long writers wait for each other by default: long enough for any save, short enough
  // that a stuck writer is reported rather than waited for without end.
  static constexpr int KDefaultWaitMilliseconds = 3000;

  // Takes the lock of fileName (of the file a link there points to, unless followLinks is false),
  // waiting up to waitMilliseconds for another writer, then raising EFileError with EWOULDBLOCK
  // and TFileProblem::Busy. Errors name operation (what the caller is about to do). A file
  // system without locks gives a lock that holds nothing (the replace still works).
  TFileLock(const std::string &fileName, int waitMilliseconds,
            TFileOperation operation = TFileOperation::Write, bool followLinks = true);
  ~TFileLock();
  TFileLock(const TFileLock &) = delete;
  TFileLock &operator=(const TFileLock &) = delete;

  // The file the lock covers: fileName with links resolved.
  const std::string &Target() const { return FTarget; }
  // Whether the file existed when the lock was taken, and what fstat said of it then.
  bool Exists() const { return FExists; }
  const struct stat &Info() const { return FInfo; }
  // The locked file's descriptor (read-only), or -1 when it did not exist or could not be locked.
  int Descriptor() const { return FExists ? FFd.Get() : -1; }
  // Whether the name still names the file locked (or still names nothing, when nothing was there).
  bool StillCurrent() const;
  // All bytes of the locked file, read through the locked descriptor. Raises EFileError.
  std::string Read(std::uint64_t limit = KMaxReadSize) const;

  // The lock this thread holds on target (a resolved path), or on the file there under another
  // name, or nullptr.
  static const TFileLock *HeldByThisThread(const std::string &target);

private:
  std::string FTarget;
  TFileOperation FOperation;
  bool FExists = false;
  struct stat FInfo {};
  TFileDescriptor FFd; // the file's or, while it does not exist, its folder's
};
