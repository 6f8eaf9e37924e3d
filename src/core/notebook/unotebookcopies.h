#pragma once
// The copies of a notebook kept beside the user's own file, both encrypted as the file is:
// - backups: the file as it was before a save replaced it, the last few versions, in
//   $XDG_DATA_HOME/Hushleaf/backups;
// - recovery copies: the unsaved state of an open notebook, one per window, refreshed while the
//   user types, in $XDG_STATE_HOME/Hushleaf/recovery, so a crash loses at most the last few
//   seconds.
// Both are named after the notebook's file with a short hash of its full path, so two notebooks of
// the same name in different folders keep their copies apart. Folders are 0700, files 0600.

#include "core/crypto/usecret.h"
#include "core/io/ufileio.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A backup could not be written: the save that needed it did not take place. The message is the
// file error's, which Cause() keeps.
class EBackupError : public std::runtime_error {
public:
  explicit EBackupError(const EFileError &cause)
      : std::runtime_error(cause.what()), FCause(cause) {}
  const EFileError &Cause() const noexcept { return FCause; }

private:
  EFileError FCause;
};

// $XDG_DATA_HOME/Hushleaf/backups, or ~/.local/share/Hushleaf/backups when that is unset or not
// an absolute path. Not created here.
std::string DefaultBackupFolder();
// $XDG_STATE_HOME/Hushleaf/recovery, or ~/.local/state/Hushleaf/recovery likewise.
std::string DefaultRecoveryFolder();

// The part of a copy's name that says which notebook it belongs to: the file's name without
// ".hushleaf", a dot, and 12 hex digits of the SHA-256 of its full path (made absolute, links
// resolved where they exist).
std::string NotebookCopyKey(const std::string &notebookPath);

struct TBackupInfo {
  std::string Path;
  int64_t TakenMicroseconds = 0; // when the backup was taken, microseconds since 1970 (UTC)
};

// The most the backups of one notebook may take together unless set otherwise: 1 GiB.
constexpr std::uint64_t KDefaultBackupBytes = std::uint64_t{1} << 30;

// Keeps bytes (the file a save is about to replace) as the newest backup of notebookPath in
// folder, unless the newest backup holds these bytes already: failed saves, retried, never push
// real versions out. keep <= 0 does nothing. Old backups stay: PruneBackups removes them once the
// save has succeeded. Raises EBackupError, naming the reason, when the backup cannot be written.
// now: microseconds since 1970; the name holds it, so backups sort by it.
void WriteBackup(const std::string &folder, const std::string &notebookPath, std::string_view bytes,
                 int keep, int64_t now);
// Whether the newest backup of notebookPath in folder is the file at path or holds its bytes.
bool NewestBackupHolds(const std::string &folder, const std::string &notebookPath,
                       const std::string &path);
// Gives every backup of notebookPath that is a second name of the file at path (a save killed
// between linking the backup and renaming the new file over the old one leaves that) a file of
// its own, so that writing the notebook in place can never change a backup. Raises EBackupError.
void SeparateBackupsFrom(const std::string &folder, const std::string &notebookPath,
                         const std::string &path);
// Keeps the file at path (which a save is about to replace by renaming a new file over it) as the
// newest backup of notebookPath in folder without copying it: the backup is a second name for the
// file, which the save then leaves behind. Only for a regular file of ours with one name and mode
// 0600 on the folder's file system, so that the backup is as private as a copy and nothing else can
// change it; otherwise nothing is done and the result is empty (the caller copies the bytes with
// WriteBackup). Returns the backup's path. Does not remove old backups (PruneBackups does, once the
// save is done). Raises EBackupError as WriteBackup.
std::string LinkBackup(const std::string &folder, const std::string &notebookPath,
                       const std::string &path, int64_t now);
// Removes a backup made by LinkBackup whose save failed, while it is still a second name of the
// file at path (links followed): that file was not replaced and may yet be changed in place.
// Never raises.
void DropBackupLink(const std::string &backup, const std::string &path);
// Removes the oldest backups of notebookPath in folder so that at most keep remain and together
// they take at most maxBytes; the newest always stays.
void PruneBackups(const std::string &folder, const std::string &notebookPath, int keep,
                  std::uint64_t maxBytes = KDefaultBackupBytes);
// The backups of notebookPath in folder, newest first; none when the folder does not exist.
std::vector<TBackupInfo> ListBackups(const std::string &folder, const std::string &notebookPath);

// Moves the conflict copy at copyPath (uconflictcopies.h) into folder as
// "KEY.conflict.STAMP.hushleaf" for the notebook at notebookPath: it sorts beside the backups, but
// is none of them, so pruning never removes it. Across file systems the copy is written there
// first and only then removed where it was. Returns the new path; raises EFileError and leaves the
// copy where it was when it cannot be kept.
std::string MoveConflictCopyToBackups(const std::string &folder, const std::string &notebookPath,
                                      const std::string &copyPath, int64_t now);

// Each running window keeps recovery copies of its own, so that a save in one never removes what
// another still needs: a copy's name holds its window's instance, 16 hex digits drawn at random.
std::string NewRecoveryInstance();
// The recovery copy of notebookPath in folder kept by the window instance. An empty instance gives
// the one copy per notebook that earlier versions kept: still found and offered, never written.
// An empty notebookPath is an untitled notebook: "untitled.INSTANCE.hushleaf", encrypted under a
// random key (urecoverykeys.h) in place of a password.
std::string RecoveryCopyPath(const std::string &folder, const std::string &notebookPath,
                             const std::string &instance);
// Encrypts xml (a notebook's XML form) with password into the armored file format and replaces
// instance's recovery copy with it. Raises EFileError or EHushleafCrypto.
void WriteRecoveryCopy(const std::string &folder, const std::string &notebookPath,
                       const std::string &instance, const std::string &xml,
                       const TSecret &password);
// Removes instance's recovery copy of notebookPath, if there is one. Never raises.
void RemoveRecoveryCopy(const std::string &folder, const std::string &notebookPath,
                        const std::string &instance);
// Removes the recovery copy at path (one that FindNewerRecoveryCopies found). Never raises.
void RemoveRecoveryCopyAt(const std::string &path);
// The paths of every recovery copy of notebookPath in folder (of any window, and the single copy
// of earlier versions) that is newer than the notebook file (or all when the file is gone): left
// behind by sessions that ended without saving. Newest first. The copies of a window that is still
// running (its TRecoveryWriter lives, in any process) are not among them.
std::vector<std::string> FindNewerRecoveryCopies(const std::string &folder,
                                                 const std::string &notebookPath);

// The recovery copies of untitled notebooks in folder, newest first: each one's path and the
// instance of the window that wrote it (the name its key is kept under).
struct TUntitledCopy {
  std::string Path;
  std::string Instance;
};
std::vector<TUntitledCopy> FindUntitledRecoveryCopies(const std::string &folder);

// Microseconds since 1970, now.
int64_t MicrosecondsNow();

// Writes recovery copies on a thread of its own, so that encrypting and writing a large notebook
// never holds up typing. Each Submit hands over a consistent snapshot (the XML form, taken on the
// caller's thread); a newer snapshot replaces one that has not started yet.
class TRecoveryWriter {
public:
  // Writes the copies of the window instance (NewRecoveryInstance).
  TRecoveryWriter(std::string folder, std::string instance);
  // Finishes a write in progress; a snapshot still waiting is dropped.
  ~TRecoveryWriter();
  TRecoveryWriter(const TRecoveryWriter &) = delete;
  TRecoveryWriter &operator=(const TRecoveryWriter &) = delete;

  const std::string &Folder() const { return FFolder; }
  const std::string &Instance() const { return FInstance; }
  // Takes xml (wiped once written) and a copy of password.
  void Submit(const std::string &notebookPath, std::string xml, const TSecret &password);
  // Drops a waiting snapshot, waits for a write in progress, then removes this instance's copy of
  // notebookPath: nothing of it is left or written afterwards.
  void Remove(const std::string &notebookPath);
  // Returns once nothing waits or runs.
  void Wait();
  // The message of the last failed write, cleared by reading; empty when there was none.
  std::string TakeError();

private:
  struct TState;
  void Run();
  std::string FFolder;
  std::string FInstance;
  std::unique_ptr<TState> FState;
};
