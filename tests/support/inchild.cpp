/*
 * Forks a child around a callable and reduces its wait status to one number; also lists a folder.
 */
#include "support/inchild.h"

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

int InChild(const std::function<int()> &fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 99;
    try {
      code = fn();
    } catch (...) {
    }
    // _exit skips exit handlers and the flushing of stdio buffers inherited from the parent; the
    // low eight bits arrive, so 256 reads as 0.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

std::vector<std::string> FolderListing(const std::filesystem::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
