// Replacing a text file: what must survive besides the new bytes.

#include "core/textcrypt/utextfile.h"
#include "support/tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string &path) {
  struct stat st {};
  // Looks at the name itself without following links, so a link that was replaced by a regular
  // file shows up as one.
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(WriteFileAtomically, KeepsPermissionsAndLinks) {
  TTempDir dir;
  const std::string file = dir.File("secret.txt"), link = dir.File("link.txt");
  WriteWholeFile(file, "old");
  // A mode that differs from the 0644 a umask of 022 gives new files, so a replacement that lost
  // the old permissions would be noticed.
  chmod(file.c_str(), 0640);
  fs::create_symlink("secret.txt", link); // relative, as users make them

  WriteFileAtomically(link, "new through the link");
  EXPECT_TRUE(S_ISLNK(ModeOf(link)));
  EXPECT_EQ(fs::read_symlink(link), "secret.txt");
  EXPECT_EQ(ReadWholeFile(file), "new through the link");
  EXPECT_EQ(ModeOf(file) & 07777, 0640u);

  // Empty content still replaces the old bytes and keeps the mode.
  WriteFileAtomically(file, "");
  EXPECT_EQ(ReadWholeFile(file), "");
  EXPECT_EQ(ModeOf(file) & 07777, 0640u);

  // Nothing but the two names is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir.Path()))
    ++entries;
  // secret.txt and link.txt; a leftover temporary file would make it three.
  EXPECT_EQ(entries, 2);
}

TEST(WriteFileAtomically, NewFilesGetTheUmaskModeAndDanglingLinksTheirTarget) {
  TTempDir dir;
  // The umask belongs to the whole process, so it is fixed for this one call and put back at once:
  // 0666 without 022 is 0644.
  const mode_t old = umask(022);
  WriteFileAtomically(dir.File("new.txt"), "fresh");
  umask(old);
  EXPECT_EQ(ModeOf(dir.File("new.txt")) & 07777, 0644u);

  fs::create_symlink(dir.File("target.txt"), dir.File("dangling"));
  WriteFileAtomically(dir.File("dangling"), "made");
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("dangling"))));
  EXPECT_EQ(ReadWholeFile(dir.File("target.txt")), "made");
}

TEST(WriteFileAtomically, RefusesFoldersAndLinkLoopsWithTheirReason) {
  TTempDir dir;
  // a leads to b and b back to a, so resolving either never reaches a file.
  fs::create_symlink("b", dir.File("a"));
  fs::create_symlink("a", dir.File("b"));
  const struct {
    std::string Path;
    int Error;
  } cases[] = {{dir.Path().string(), EISDIR}, {dir.File("a"), ELOOP}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    try {
      WriteFileAtomically(c.Path, "x");
      // Reached only when nothing was thrown.
      ADD_FAILURE() << "no error";
    } catch (const std::system_error &e) {
      EXPECT_EQ(e.code().value(), c.Error);
    }
  }
}

} // namespace
