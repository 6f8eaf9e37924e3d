#pragma once
// A notebook a command changes: its save lock (ufilelock.h) is taken before the file is read and
// held until the changed notebook has replaced it, so that two writers (two commands, or a command
// and the window) never both change the same version and one of them lose the other's work.
// Whatever needs a person (a password typed on the terminal) is asked before the lock is taken.

#include "cli/ucli.h"
#include "cli/ucliargs.h"
#include "core/crypto/usecret.h"
#include "core/io/ufilelock.h"
#include "core/notebook/udatamodel.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The option every writing command takes: "--wait SECONDS", how long to wait for another writer.
std::vector<TCliOption> WithWaitOption(std::vector<TCliOption> options);
// Its value in milliseconds (30 seconds when not given); not a number of seconds is a usage error.
int LockWaitFromArgs(const TCliArgs &args);

// Warns on err, naming the count, when the file the lock covers has more than one name (hard
// links): the save gives this name a new file and the other names keep the old version.
void WarnAboutHardLinks(const TFileLock &lock, const std::string &fileName, std::ostream &err);

class TLockedNotebook {
public:
  // Takes the lock of fileName (waiting up to waitMs for another writer), then reads and opens the
  // notebook with password. Raises ECliError with the status of the failure.
  TLockedNotebook(const std::string &fileName, const TSecret &password, int waitMs);
  TDataModel &Model() { return *FModel; }
  // Saves the model over the file under the lock held since the read; warns on err first when
  // the save splits hard links. The texts the save replaces join their entries' histories
  // (RecordHistory, uentryhistory.h, against the notebook as it was read).
  void Save(std::ostream &err);

private:
  std::string FFileName;
  const TSecret &FPassword;
  TFileLock FLock;
  std::unique_ptr<TDataModel> FModel;
  std::unique_ptr<TEntryTreeNode> FAsRead; // the texts as read, for the history
};
