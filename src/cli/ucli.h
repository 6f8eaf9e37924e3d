#pragma once
// What every command of hushleaf-cli shares: the exit statuses, the one error type that carries
// a status, and the three streams a command talks through (so tests can run commands in-process).

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

enum TCliExit : int {
  CliExitOk = 0,
  CliExitData = 1,  // wrong password or damaged data
  CliExitUsage = 2, // bad command line, refused input, an existing file in the way
  CliExitFile = 3,  // a file that cannot be read or written
};

// A failure with the exit status it maps to; the message becomes the single error line.
class ECliError : public std::runtime_error {
public:
  ECliError(TCliExit code, const std::string &message) : std::runtime_error(message), FCode(code) {}
  TCliExit Code() const { return FCode; }

private:
  TCliExit FCode;
};

class EFileError;
// A file error as hushleaf-cli words it: "DOING FILE: REASON", where doing is the program's own
// lower-case start ("cannot read").
std::string CliFileMessage(const std::string &doing, const EFileError &error);

struct TCliIO {
  std::istream &In;
  std::ostream &Out;
  std::ostream &Err;
};

// Runs one command line (without the program name); returns the exit status. Never raises:
// every failure becomes one line "hushleaf-cli: ..." on io.Err.
int RunCli(const std::vector<std::string> &args, TCliIO &io);
