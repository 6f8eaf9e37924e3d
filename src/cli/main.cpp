// hushleaf-cli: the notebook tools for terminals and scripts. No Qt; everything goes through
// RunCli so the tests can drive the same code in-process.
#include "cli/ucli.h"
#include "core/security/usecurity.h"

#include <csignal>
#include <iostream>

int main(int argc, char **argv) {
  // Before a password is read: no core file, no reading of our memory by other processes, freed
  // memory overwritten.
  HardenProcess();
  // Past a file-size limit a write then fails with "File too large" and a clean exit status,
  // instead of the signal killing the program with the temporary file still there.
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  TCliIO io{std::cin, std::cout, std::cerr};
  const int status = RunCli(args, io);
  std::cout.flush();
  return status;
}
