#include "cli/uclipassword.h"
#include "core/security/uwipe.h"

#include "cli/ucli.h"
#include "core/i18n/umessages.h"
#include "core/io/ufileio.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal whose echo is switched off, so a signal can switch it back on before the
// program ends; otherwise Ctrl+C at the prompt would leave the user's shell without echo.
int GEchoOffFd = -1;
termios GSavedTermios;
struct sigaction GOldActions[3];
const int KRestoredSignals[3] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RestoreEchoAndReraise(int sig) {
  if (GEchoOffFd >= 0)
    tcsetattr(GEchoOffFd, TCSAFLUSH, &GSavedTermios);
  signal(sig, SIG_DFL);
  raise(sig);
}

class TEchoOff {
public:
  explicit TEchoOff(int fd) {
    if (tcgetattr(fd, &GSavedTermios) != 0)
      return;
    termios quiet = GSavedTermios;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    GEchoOffFd = fd;
    struct sigaction action {};
    action.sa_handler = RestoreEchoAndReraise;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
      sigaction(KRestoredSignals[i], &action, &GOldActions[i]);
    if (tcsetattr(fd, TCSAFLUSH, &quiet) == 0)
      FFd = fd;
  }
  ~TEchoOff() {
    if (GEchoOffFd < 0)
      return;
    if (FFd >= 0)
      tcsetattr(FFd, TCSAFLUSH, &GSavedTermios);
    for (int i = 0; i < 3; ++i)
      sigaction(KRestoredSignals[i], &GOldActions[i], nullptr);
    GEchoOffFd = -1;
  }
  TEchoOff(const TEchoOff &) = delete;
  TEchoOff &operator=(const TEchoOff &) = delete;

private:
  int FFd = -1;
};

// Asks on a terminal: prompt, no echo, one line.
std::string AskOnTerminal(int fd, const std::string &prompt) {
  // Echo goes off before the prompt shows: switching it flushes pending input, which must not
  // swallow an answer typed right after the prompt appeared.
  TEchoOff echoOff(fd);
  (void)WriteAll(fd, prompt); // the prompt is a courtesy; reading still works without it
  return ReadLineFromFd(fd);
}

class TTerminal {
public:
  TTerminal() {
    FFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FFd < 0)
      throw ECliError(CliExitUsage, "no terminal to ask for the password; give --password-file "
                                    "PATH or --password-fd N");
  }
  ~TTerminal() { close(FFd); }
  TTerminal(const TTerminal &) = delete;
  TTerminal &operator=(const TTerminal &) = delete;
  int Fd() const { return FFd; }

private:
  int FFd;
};

// A FIFO or a descriptor path (bash's "<(...)") is fine here: reading waits for the writer.
std::string FirstLineOfFile(const std::string &fileName, std::ostream *warnings) {
  const TFileDescriptor fd(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd)
    throw ECliError(CliExitFile,
                    "cannot read password file " + fileName + ": " + std::strerror(errno));
  struct stat info {};
  if (warnings && fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
      (info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    *warnings << "hushleaf-cli: warning: the password file " << fileName << " (mode " << mode
              << ") may be read by other users; make it private with: chmod 600 " << fileName
              << "\n";
  }
  try {
    return ReadLineFromFd(fd.Get());
  } catch (const ECliError &error) {
    throw ECliError(error.Code(), "password file " + fileName + ": " + error.what());
  }
}

std::string Checked(std::string password) {
  if (password.empty())
    throw ECliError(CliExitUsage, "an empty password is refused");
  return password;
}

// Asks on a terminal; a new password twice, and both answers must agree.
std::string AskChecked(int fd, const std::string &prompt, bool twice) {
  std::string first = Checked(AskOnTerminal(fd, prompt));
  if (twice && AskOnTerminal(fd, "Retype the password: ") != first)
    throw ECliError(CliExitUsage, "the two passwords differ");
  return first;
}

std::string Read(const TPasswordSource &source, const std::string &prompt, bool twice) {
  if (source.File)
    return Checked(FirstLineOfFile(*source.File, source.Warnings));
  if (source.Fd) {
    // A descriptor that is a terminal is asked like the terminal itself, without echo.
    if (isatty(*source.Fd))
      return AskChecked(*source.Fd, prompt, twice);
    if (fcntl(*source.Fd, F_GETFD) < 0)
      throw ECliError(CliExitUsage,
                      "password descriptor " + std::to_string(*source.Fd) + " is not open");
    return Checked(ReadLineFromFd(*source.Fd));
  }
  TTerminal terminal;
  return AskChecked(terminal.Fd(), prompt, twice);
}

} // namespace

std::vector<TCliOption> PasswordOptions(const std::string &prefix) {
  return {{prefix + "password-file", TCliValue::File}, {prefix + "password-fd", TCliValue::Number}};
}

TPasswordSource PasswordSourceFromArgs(const TCliArgs &args, const std::string &prefix,
                                       std::ostream &warnings) {
  TPasswordSource source;
  source.Warnings = &warnings;
  source.File = args.Value(prefix + "password-file");
  if (const auto fd = args.Value(prefix + "password-fd")) {
    std::size_t used = 0;
    int value = -1;
    try {
      value = std::stoi(*fd, &used);
    } catch (const std::exception &) {
      used = 0;
    }
    if (used == 0 || used != fd->size() || value < 0)
      ThrowUsage("--" + prefix + "password-fd needs a descriptor number, not \"" + *fd + "\"");
    source.Fd = value;
  }
  if (source.File && source.Fd)
    ThrowUsage("give either --" + prefix + "password-file or --" + prefix + "password-fd");
  return source;
}

std::string ReadLineFromFd(int fd) {
  std::string line;
  for (;;) {
    // An endless source (/dev/zero, a stream without line ends) is no password.
    if (line.size() > KMaxPasswordBytes) {
      WipeStringBuffer(line);
      throw ECliError(CliExitUsage, TranslatePlural("cli.error.passwordtoolong", KMaxPasswordBytes,
                                                    {std::to_string(KMaxPasswordBytes)}));
    }
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      throw ECliError(errno == EBADF ? CliExitUsage : CliExitFile,
                      std::string("cannot read the password: ") + std::strerror(errno));
    if (n == 0 || c == '\n')
      break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

namespace {

TSecret KeptSecret(std::string text) {
  TSecret secret(text);
  SecureWipe(text.data(), text.size());
  return secret;
}

} // namespace

TSecret ReadPassword(const TPasswordSource &source, const std::string &prompt) {
  return KeptSecret(Read(source, prompt, false));
}

TSecret ReadNewPassword(const TPasswordSource &source, const std::string &prompt) {
  return KeptSecret(Read(source, prompt, true));
}
