/*
 * Runs hushleaf-cli commands for the tests and builds, saves, loads and compares the notebooks
 * they work on. A command runs either inside the test process over string streams or as a separate
 * process over scratch files, and both ways fill the same TCliRun. The fixture trees are built in
 * memory, written by SaveModel and read back by LoadModel, and TreeText turns a tree into text
 * without identifiers so that two separately built trees compare equal. PasswordFile supplies the
 * file that the commands take their password from.
 */
#include "clitestsupport.h"
#include "core/notebook/unotebookfile.h"

#include "cli/ucli.h"
#include "cli/uclijson.h"
#include "core/crypto/usecret.h"
#include "support/tempdir.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

TCliRun RunInProcess(const std::vector<std::string> &args, const std::string &input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  TCliIO io{in, out, err};
  TCliRun run;
  run.Status = RunCli(args, io);
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

TCliRun RunProgram(const std::vector<std::string> &args, const std::string &input, int extraFd,
                   bool newSession) {
  TTempDir scratch; // stdin, stdout and stderr as files: no pipe can fill up and stall
  const std::string inFile = scratch.File("in"), outFile = scratch.File("out"),
                    errFile = scratch.File("err");
  WriteWholeFile(inFile, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0600);
  if (extraFd >= 0) {
    // The child inherits the descriptor under the same number.
    const int flags = fcntl(extraFd, F_GETFD);
    // Exec closes descriptors marked FD_CLOEXEC, so the mark has to go before the spawn. It is
    // cleared on this process's own descriptor and stays cleared after the call.
    fcntl(extraFd, F_SETFD, flags & ~FD_CLOEXEC);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (newSession)
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> all{HUSHLEAF_CLI_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of all, so all must not grow or change between here and
  // the spawn. The copy exists because argv wants writable char pointers and args is const.
  std::vector<char *> argv;
  for (std::string &arg : all)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, HUSHLEAF_CLI_PROGRAM, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0)
    throw std::runtime_error("cannot start " HUSHLEAF_CLI_PROGRAM);
  int status = 0;
  // A signal can interrupt the wait. Without the retry, status would keep its initial 0 and read
  // as a clean exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  TCliRun run;
  // A child killed by a signal has no exit code, so it gets the shell's form: signal 9 gives 137.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.Out = ReadWholeFile(outFile);
  run.Err = ReadWholeFile(errFile);
  return run;
}

std::unique_ptr<TDataModel> AwkwardModel() {
  auto model = std::make_unique<TDataModel>();
  model->Clear();
  TEntryTreeNode *slash = model->AddNode(nullptr, "a/b");
  slash->Content = "# starts like a heading\nand ends without a line break";
  model->AddNode(slash, ".")->Content = "one dot";
  model->AddNode(slash, "..")->Content = "two dots\n";
  model->AddNode(slash, "../../escape")->Content = "climbs\n";
  model->AddNode(nullptr, "Same")->Content = "first\n";
  TEntryTreeNode *second = model->AddNode(nullptr, "Same");
  second->Content = "second\n";
  model->AddNode(second, "Same")->Content = "nested";
  model->AddNode(nullptr, "Grüße, 日本")->Content = "Umlaute äöü\n";
  model->AddNode(nullptr, "")->Content = "\n\nan empty title, blank lines first";
  model->AddNode(nullptr, "back\\slash\\")->Content = "ends with a backslash\\";
  model->AddNode(nullptr, "/")->Content = "";
  model->AddNode(nullptr, "# Title <&> \"quoted\"")->Content = "# \n\n#\n";
  return model;
}

std::unique_ptr<TDataModel> SmallModel() {
  auto model = std::make_unique<TDataModel>();
  model->Clear();
  TEntryTreeNode *work = model->AddNode(nullptr, "Work");
  work->Content = "Buy MILK on the way\nand bread\n";
  model->AddNode(work, "Plans")->Content = "nothing about dairy";
  model->AddNode(nullptr, "Home")->Content = "first home";
  model->AddNode(nullptr, "Home")->Content = "second home";
  return model;
}

void SaveModel(TDataModel &model, const std::string &fileName, const std::string &password) {
  SaveNotebookFile(model, fileName, TSecret(password));
}

std::unique_ptr<TDataModel> LoadModel(const std::string &fileName, const std::string &password) {
  auto model = std::make_unique<TDataModel>();
  LoadNotebookFile(*model, fileName, TSecret(password));
  return model;
}

std::string TreeText(const TEntryTreeNode &root) {
  std::string text;
  for (int i = 0; i < root.ChildCount(); ++i)
    text += TreeToJson(*root.GetChild(i));
  // Each "id" member is an object's last: it goes with the comma before it.
  const std::string key = "\"id\": \"";
  std::string kept;
  std::size_t from = 0;
  // Copies the text in pieces, leaving out each identifier: of {"title": "x", "id": "7"} the part
  // from the last comma through the quote after 7 is dropped, giving {"title": "x"}. A title or
  // body containing the key's text cannot match, because JSON puts a backslash before its quotes.
  for (std::size_t at; (at = text.find(key, from)) != std::string::npos;) {
    kept.append(text, from, text.rfind(',', at) - from);
    from = text.find('"', at + key.size()) + 1;
  }
  kept.append(text, from, std::string::npos);
  return kept;
}

std::string PasswordFile(const std::string &folder, const std::string &name,
                         const std::string &password) {
  const std::string fileName = folder + "/" + name;
  WriteWholeFile(fileName, password + "\n");
  chmod(fileName.c_str(), 0600); // as its owner keeps it; others' eyes draw a warning
  return fileName;
}
