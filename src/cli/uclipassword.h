#pragma once
// Passwords for hushleaf-cli. They never come from the command line, where other users can read
// them: they are asked on the terminal without echo, or read from a file or an open descriptor
// (the first line, without its line ending). An empty password is refused.

#include "cli/ucliargs.h"
#include "core/crypto/usecret.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct TPasswordSource {
  std::optional<std::string> File;
  std::optional<int> Fd;
  std::ostream *Warnings = nullptr; // where a password file that others may read is mentioned
};

// The options "--<prefix>password-file PATH" and "--<prefix>password-fd N" (prefix "" or "new-").
std::vector<TCliOption> PasswordOptions(const std::string &prefix);
// Reads those options; both at once, or a descriptor that is not a number, is a usage error. A
// password file that its group or others may read is accepted with a warning on warnings, as ssh
// warns about keys.
TPasswordSource PasswordSourceFromArgs(const TCliArgs &args, const std::string &prefix,
                                       std::ostream &warnings);

// The password of existing data: from the source, else asked once on the terminal.
TSecret ReadPassword(const TPasswordSource &source, const std::string &prompt);
// A password for new encryption: from the source, else asked twice on the terminal, and the two
// answers must be the same.
TSecret ReadNewPassword(const TPasswordSource &source, const std::string &prompt);

// The longest password line read: far beyond any password, and reached at once by an endless
// source such as /dev/zero.
constexpr std::size_t KMaxPasswordBytes = 65536;

// One line from a descriptor, read byte by byte so that nothing after the line is consumed (two
// passwords may come one per line through the same descriptor). Without its line ending. A line
// longer than KMaxPasswordBytes is refused (usage status) with a message.
std::string ReadLineFromFd(int fd);
