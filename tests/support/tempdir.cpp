/*
 * Gives tests folders and a HOME of their own, undone by destructors, plus a helper that writes
 * fixture files.
 */
#include "support/tempdir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hushleaf-test-XXXXXX").string();
  // mkdtemp replaces the X's inside the buffer itself, so pattern holds the real name only
  // afterwards.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  FPath = pattern;
}

TTempDir::~TTempDir() {
  // Error codes keep this destructor from throwing. Each folder regains its permissions before the
  // increment steps into it.
  std::error_code ec;
  // Tests may take write permission away from folders; give it back so removal works.
  for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(FPath, ec);
}

TTempHome::TTempHome() {
  if (const char *home = std::getenv("HOME")) {
    FHadHome = true;
    FOldHome = home;
  }
  setenv("HOME", FDir.Path().c_str(), 1);
}

TTempHome::~TTempHome() {
  // An unset HOME is unset again, not left empty.
  if (FHadHome)
    setenv("HOME", FOldHome.c_str(), 1);
  else
    unsetenv("HOME");
}

void WriteWholeFile(const std::string &fileName, const std::string &data) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out)
    throw std::runtime_error("cannot write " + fileName);
  out << data;
}
