#pragma once
// Opening and saving notebooks for the commands, through the program's own model, so a notebook
// the CLI writes is one the program reads and the other way round. Failures become ECliError with
// the status the kind of failure calls for.

#include "cli/ucli.h"
#include "core/crypto/uloaderror.h"
#include "core/crypto/usecret.h"
#include "core/notebook/udatamodel.h"

#include <memory>
#include <string>

// Raises a file error unless fileName is a regular file that can be opened for reading (not a FIFO,
// a device or a folder; at most KMaxReadSize bytes); run before asking for a password, so nobody
// types one for a file that is not there.
void CheckReadableFile(const std::string &fileName);

// The status a load failure of that kind ends the command with: 1 for a wrong password or
// damaged content, 3 for a file that cannot be read.
TCliExit ExitStatusFor(TLoadErrorKind kind);

// Loads with ExitStatusFor's statuses; the message names the file.
std::unique_ptr<TDataModel> LoadNotebook(const std::string &fileName, const TSecret &password);

// The bytes of the notebook file, or a file error (status 3) naming it.
std::string ReadNotebookBytes(const std::string &fileName);
// The XML form inside text (the bytes of fileName) opened with password, with LoadNotebook's
// statuses and messages; not parsed.
std::string DecryptNotebookFile(const std::string &fileName, const TSecret &password,
                                std::string text);
// Writes an armored notebook as it is through the atomic save; failures as SaveNotebook.
void SaveArmoredFile(const std::string &fileName, const std::string &armored);

// Saves with password through the program's atomic save; any failure is status 3 and leaves an
// existing file as it was.
void SaveNotebook(TDataModel &model, const std::string &fileName, const TSecret &password);

// The commands walk at most KMaxEntryDepth levels (uentrytreenode.h; the importers and the window
// keep the same bound): deeper trees would be shown and exported with indentation and paths that
// grow with the square of the depth, and walked with a recursion that runs out of stack.
// Raises a data error when entries below root lie deeper than KMaxEntryDepth levels.
void CheckEntryDepth(const TEntryTreeNode &root);

// True when something (a file, a folder, a dangling link) has that name.
bool PathTaken(const std::string &path);
// True when path names a regular file itself (not through a link).
bool IsPlainFile(const std::string &path);
