#pragma once
// Opening and saving notebooks for the commands, through the program's own model, so a notebook
// the CLI writes is one the program reads and the other way round. Failures become ECliError with
// the status the kind of failure calls for.

#include "core/notebook/udatamodel.h"

#include <memory>
#include <string>

// Raises a file error unless fileName is a regular file that can be opened for reading (not a FIFO,
// a device or a folder; at most KMaxReadSize bytes); run before asking for a password, so nobody
// types one for a file that is not there.
void CheckReadableFile(const std::string &fileName);

// A wrong password or damaged content gives status 1, an unreadable file status 3.
std::unique_ptr<TDataModel> LoadNotebook(const std::string &fileName, const std::string &password);

// Saves with the model's password through the program's atomic save; any failure is status 3
// and leaves an existing file as it was.
void SaveNotebook(TDataModel &model, const std::string &fileName);

// The deepest nesting the commands walk (the same bound as the importers): deeper trees would be
// shown and exported with indentation and paths that grow with the square of the depth, and
// walked with a recursion that runs out of stack.
constexpr int KMaxEntryDepth = 1000;
// Raises a data error when entries below root lie deeper than KMaxEntryDepth levels.
void CheckEntryDepth(const TEntryTreeNode &root);

// True when something (a file, a folder, a dangling link) has that name.
bool PathTaken(const std::string &path);
// True when path names a regular file itself (not through a link).
bool IsPlainFile(const std::string &path);
