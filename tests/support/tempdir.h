#pragma once
// A fresh temporary folder for one test, removed with everything in it when the test ends.

#include "core/io/ufileio.h"

#include <filesystem>
#include <string>

class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir &) = delete;
  TTempDir &operator=(const TTempDir &) = delete;

  const std::filesystem::path &Path() const { return FPath; }
  std::string File(const std::string &name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

// Points HOME at a fresh temporary folder for the lifetime of the object and restores it after.
class TTempHome {
public:
  TTempHome();
  ~TTempHome();
  const std::filesystem::path &Path() const { return FDir.Path(); }

private:
  TTempDir FDir;
  std::string FOldHome;
  bool FHadHome = false;
};

// Writes a whole file, for fixtures. Checks read files with the file module's ReadWholeFile.
void WriteWholeFile(const std::string &fileName, const std::string &data);
