#pragma once
// A seam in the file module for tests: it is told of each step of a save and of the notebook lock,
// and may make a step fail with an errno value of its choice, as a failing disk would. Unset in
// the program, where every step just runs.

#include <functional>
#include <string>

enum class TIoStep {
  Open,           // creating the temporary file
  Write,          // writing its bytes
  Fsync,          // flushing it
  Fchown,         // giving it the old file's owner and group
  CopyAttributes, // copying the old file's extended attributes and ACLs
  Link,           // linking the old file as a backup
  Rename,         // putting it in the old file's place
  SyncFolder,     // flushing the folder
  Lock,           // taking the file's lock
  LockWaiting,    // told only: another writer holds the lock, this one waits its turn
  LockTaken,      // told only: the lock is held
};

// Gets the step and the path it acts on; returns 0 to let it run, or an errno value to make it
// fail with. Runs on the thread that saves.
using TIoSeam = std::function<int(TIoStep step, const std::string &path)>;

// Installs seam for every thread (an empty function removes it). Not for the program itself.
void SetIoSeam(TIoSeam seam);
// What the seam says of step (0 without a seam).
int IoSeam(TIoStep step, const std::string &path);
