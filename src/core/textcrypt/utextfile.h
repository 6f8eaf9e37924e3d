#pragma once
// Whole-file reading and replacing for the text encryption window. No Qt: plain POSIX calls, so a
// failure carries the operating system's own message.

#include <string>

// All bytes of the file, unchanged. Raises std::system_error ("<file>: <reason>").
std::string ReadFileBytes(const std::string &fileName);

// Replaces the file's content with data so that a reader sees either the old or the new bytes,
// never a mix, and a failure leaves the old file as it was: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the target, then the folder is
// flushed. An existing file keeps its permission bits (and, where allowed, its owner); a new one
// gets the usual 0666 less the umask. When fileName is a symbolic link, the file it points to is
// replaced and the link stays. Raises std::system_error ("<file>: <reason>").
void WriteFileAtomically(const std::string &fileName, const std::string &data);
