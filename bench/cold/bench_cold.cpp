// The cold path, as a person meets it: a fresh process that opens one large notebook, whose file
// is in the page cache (as after an earlier open) but whose memory is all new. Whole programs run
// in turns, ours and then the reference (the order swapped every other round):
//   cold_verify_50mb       `hushleaf-cli verify` of the 68 MB notebook beside coldreference, a
//                          plain program doing the same with OpenSSL and pugixml.
//   cold_open_window_50mb  the window started with the notebook, its password given through an
//                          inherited descriptor, until the tree is painted, beside the verify.
//   cold_exit_window_50mb  closing that window, unmodified, until its process has ended, beside
//                          the same with a notebook of 10 entries.
// and the page faults of one verify (page_faults cold_verify_50mb, the median over the rounds,
// from the child's resource usage).
#include "core/crypto/usecret.h"
#include "core/notebook/notebookgen.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookxml.h"
#include "support/benchmain.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string BinFolder, Folder, LargeFile, SmallFile;
std::vector<double> VerifyFaults;

// A pipe whose ends are closed when it goes.
struct TPipe {
  int Read = -1, Write = -1;
  TPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    Read = fds[0];
    Write = fds[1];
  }
  ~TPipe() {
    CloseRead();
    CloseWrite();
  }
  TPipe(const TPipe &) = delete;
  TPipe &operator=(const TPipe &) = delete;
  void CloseRead() {
    if (Read >= 0)
      ::close(Read);
    Read = -1;
  }
  void CloseWrite() {
    if (Write >= 0)
      ::close(Write);
    Write = -1;
  }
};

// Starts program with arguments; the child's descriptors 3, 4, ... are the given ones, its
// standard output goes nowhere.
pid_t Start(const std::vector<std::string> &arguments, const std::vector<int> &fds) {
  std::vector<char *> argv;
  for (const std::string &a : arguments)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    // Above every descriptor handed down first, so that no dup2 overwrites one still to go.
    std::vector<int> high;
    for (const int fd : fds)
      high.push_back(::fcntl(fd, F_DUPFD, 100));
    for (std::size_t i = 0; i < high.size(); ++i)
      ::dup2(high[i], 3 + static_cast<int>(i));
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

rusage WaitFor(pid_t pid, const std::string &what) {
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR)
      throw std::runtime_error("wait failed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(what + " failed");
  return usage;
}

void GivePassword(TPipe &pipe) {
  const std::string line = std::string(kBenchPassword) + "\n";
  if (::write(pipe.Write, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    throw std::runtime_error("password not given");
  pipe.CloseWrite();
}

// ---- Verify ----

TBenchOp VerifyOurs() {
  return {[] {
            TPipe password;
            GivePassword(password);
            const pid_t pid =
                Start({BinFolder + "/hushleaf-cli", "verify", "--password-fd", "3", LargeFile},
                      {password.Read});
            password.CloseRead();
            const rusage usage = WaitFor(pid, "hushleaf-cli verify");
            VerifyFaults.push_back(static_cast<double>(usage.ru_minflt + usage.ru_majflt));
          },
          {}};
}

TBenchOp VerifyReference() {
  return {
      [] {
        TPipe password;
        GivePassword(password);
        const pid_t pid = Start({BinFolder + "/coldreference", "3", LargeFile}, {password.Read});
        password.CloseRead();
        WaitFor(pid, "coldreference");
      },
      {}};
}

#ifdef HUSHLEAF_COLD_WINDOW

// One window process, from its start until its tree is painted; closed as the user closes it.
class TWindowProcess {
public:
  explicit TWindowProcess(const std::string &fileName) {
    TPipe password;
    GivePassword(password);
    FPid = Start({BinFolder + "/coldwindow", "3", "4", "5", fileName},
                 {password.Read, FShown.Write, FClose.Read});
    FShown.CloseWrite();
    FClose.CloseRead();
    pollfd shown{FShown.Read, POLLIN, 0};
    char byte = 0;
    if (::poll(&shown, 1, 120000) != 1 || ::read(FShown.Read, &byte, 1) != 1) {
      Kill();
      throw std::runtime_error("the window did not show " + fileName);
    }
  }
  ~TWindowProcess() { Kill(); }
  TWindowProcess(const TWindowProcess &) = delete;
  TWindowProcess &operator=(const TWindowProcess &) = delete;

  // Closes the window and waits until the process has ended.
  void Close() {
    const char byte = 1;
    if (::write(FClose.Write, &byte, 1) != 1)
      throw std::runtime_error("cannot ask the window to close");
    const pid_t pid = FPid;
    FPid = -1;
    WaitFor(pid, "coldwindow");
  }

private:
  void Kill() {
    if (FPid <= 0)
      return;
    ::kill(FPid, SIGKILL);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
  }
  TPipe FShown, FClose;
  pid_t FPid = -1;
};

TBenchOp OpenWindow() {
  auto window = std::make_shared<std::unique_ptr<TWindowProcess>>();
  return {[window] { *window = std::make_unique<TWindowProcess>(LargeFile); },
          [window] {
            (*window)->Close();
            window->reset();
          }};
}

// Run closes the window that the factory or the last Reset opened.
TBenchOp ExitWindow(const std::string &fileName) {
  auto window =
      std::make_shared<std::unique_ptr<TWindowProcess>>(std::make_unique<TWindowProcess>(fileName));
  return {[window] { (*window)->Close(); },
          [window, fileName] { *window = std::make_unique<TWindowProcess>(fileName); }};
}

#endif

double MedianOf(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  // The large notebook alone, for timing the programs by hand.
  if (argc == 3 && std::strcmp(argv[1], "--write-notebook") == 0) {
    TDataModel model;
    GenerateKeptNotebook(model);
    SaveNotebookFile(model, argv[2], TSecret(kBenchPassword));
    std::printf("%.1f MB of XML, %.1f MB on disk\n", NotebookToXml(*model.Root()).size() / 1e6,
                std::filesystem::file_size(argv[2]) / 1e6);
    return 0;
  }
  BinFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  char pattern[] = "/tmp/hushleaf-bench-cold-XXXXXX";
  if (!mkdtemp(pattern))
    return 1;
  Folder = pattern;
  LargeFile = Folder + "/large.hushleaf";
  SmallFile = Folder + "/small.hushleaf";
  {
    TDataModel model;
    GenerateKeptNotebook(model);
    SaveNotebookFile(model, LargeFile, TSecret(kBenchPassword));
    GenerateKeptNotebook(model, 10);
    SaveNotebookFile(model, SmallFile, TSecret(kBenchPassword));
  }
  std::printf("notebook: %.1f MB on disk\n", std::filesystem::file_size(LargeFile) / 1e6);
  // The windows keep their settings (recent files) here, never in the user's own folders, and
  // run on the offscreen platform unless told otherwise.
  setenv("HOME", Folder.c_str(), 1);
  for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    unsetenv(name);
  if (!std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const TBenchOptions once{.Rounds = 11, .MinBatchSeconds = 0};
  AddRatio("cold_verify_50mb", VerifyOurs, VerifyReference, once);
#ifdef HUSHLEAF_COLD_WINDOW
  AddRatio("cold_open_window_50mb", OpenWindow, VerifyOurs, once);
  AddRatio(
      "cold_exit_window_50mb", [] { return ExitWindow(LargeFile); },
      [] { return ExitWindow(SmallFile); }, once);
#endif
  const int status = RunBenchmarks(argc, argv);
  if (!VerifyFaults.empty())
    ReportFigure("page_faults", "cold_verify_50mb", MedianOf(VerifyFaults));
  std::filesystem::remove_all(Folder);
  return status;
}
