// The file module: what a replace must keep, what it must refuse, and that a failure at any step
// leaves the old file byte for byte and nothing of ours beside it.
#include "core/io/ufileio.h"
#include "support/inchild.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// The error code a replace raises, 0 when it succeeds.
int ReplaceError(const std::string &fileName, const std::string &data,
                 const TReplaceOptions &options = {}) {
  try {
    ReplaceFileAtomically(fileName, data, options);
    return 0;
  } catch (const EFileError &e) {
    return e.code().value();
  }
}

class FileReplace : public testing::Test {
protected:
  TTempDir Dir;
  std::string File(const std::string &name) const { return Dir.File(name); }
};

TEST_F(FileReplace, ModesOwnersAndLinksFollowOnePolicy) {
  const mode_t oldMask = umask(0); // a new file's mode must not depend on the umask
  struct TCase {
    const char *Name;
    std::function<void()> Prepare; // builds the folder's state before the replace
    TReplaceOptions Options;
    const char *Written;  // the path whose content must then be "new"
    mode_t WrittenMode;   // its mode afterwards
    const char *LinkName; // a link that must still be a link afterwards, or nullptr
  };
  const auto file = [&](const char *name, mode_t mode) {
    return [this, name, mode] {
      WriteWholeFile(File(name), "old");
      chmod(File(name).c_str(), mode);
    };
  };
  TReplaceOptions plainMode;
  plainMode.KeepExistingMode = false;
  const TCase cases[] = {
      {"new file", [] {}, {}, "a", 0600, nullptr},
      {"existing file keeps its mode", file("a", 0640), {}, "a", 0640, nullptr},
      {"an odd mode is kept as it is", file("a", 0751), {}, "a", 0751, nullptr},
      {"export: the replacement gets the new-file mode", file("a", 0644), plainMode, "a", 0600,
       nullptr},
      {"relative link: the target is replaced and keeps its mode",
       [&] {
         file("target", 0640)();
         fs::create_symlink("target", File("a"));
       },
       {},
       "target",
       0640,
       "a"},
      {"dangling link: its target is made, for the owner only",
       [&] { fs::create_symlink(File("made"), File("a")); },
       {},
       "made",
       0600,
       "a"},
      {"chain of links",
       [&] {
         file("end", 0604)();
         fs::create_symlink("end", File("middle"));
         fs::create_symlink(File("middle"), File("a"));
       },
       {},
       "end",
       0604,
       "a"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::string &name : FolderListing(Dir.Path()))
      fs::remove(Dir.Path() / name);
    c.Prepare();
    ReplaceFileAtomically(File("a"), "new", c.Options);
    EXPECT_EQ(ReadWholeFile(File(c.Written)), "new");
    EXPECT_EQ(ModeOf(File(c.Written)) & 07777, c.WrittenMode);
    if (c.LinkName) {
      EXPECT_TRUE(S_ISLNK(ModeOf(File(c.LinkName))));
    }
    // Nothing of ours is left beside it.
    for (const std::string &name : FolderListing(Dir.Path()))
      EXPECT_EQ(name.find("hushleaf-tmp"), std::string::npos) << name;
  }
  umask(oldMask);
}

TEST_F(FileReplace, RefusesWhatItMustNotReplaceAndLeavesItAlone) {
  fs::create_directory(File("folder"));
  fs::create_symlink("loop2", File("loop1"));
  fs::create_symlink("loop1", File("loop2"));
  WriteWholeFile(File("kept"), "kept");
  fs::create_symlink("kept", File("link"));
  fs::create_symlink(File("nowhere"), File("dangling"));
  TReplaceOptions noLinks;
  noLinks.FollowLinks = false;
  TReplaceOptions exclusive;
  exclusive.Exclusive = true;
  const struct {
    const char *Path;
    TReplaceOptions Options;
    int Error;
  } cases[] = {
      {"folder", {}, EISDIR},       {"loop1", {}, ELOOP},        {"link", noLinks, ELOOP},
      {"kept", exclusive, EEXIST},  {"link", exclusive, EEXIST}, {"dangling", exclusive, EEXIST},
      {"missing/file", {}, ENOENT},
  };
  const std::vector<std::string> before = FolderListing(Dir.Path());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(ReplaceError(File(c.Path), "x", c.Options), c.Error);
  }
  EXPECT_EQ(ReadWholeFile(File("kept")), "kept");
  EXPECT_FALSE(fs::exists(File("nowhere")));
  EXPECT_EQ(FolderListing(Dir.Path()), before);

  // Exclusive creates where nothing is.
  EXPECT_EQ(ReplaceError(File("fresh"), "fresh", exclusive), 0);
  EXPECT_EQ(ReadWholeFile(File("fresh")), "fresh");
}

TEST_F(FileReplace, ErrorsCarryTheLabelAndTheSystemsReason) {
  TReplaceOptions options;
  options.ErrorLabel = "Cannot write there";
  try {
    ReplaceFileAtomically(File("missing/file"), "x", options);
    FAIL();
  } catch (const EFileError &e) {
    EXPECT_STREQ(e.what(), "Cannot write there: No such file or directory");
  }
  try {
    ReplaceFileAtomically(File("missing/file"), "x");
    FAIL();
  } catch (const std::system_error &e) { // callers may catch the standard type
    EXPECT_EQ(std::string(e.what()), File("missing/file") + ": No such file or directory");
  }
}

TEST_F(FileReplace, VerifySeesTheWrittenBytesAndItsFailureKeepsTheOldFile) {
  const std::string name = File("notes");
  WriteWholeFile(name, "old bytes");
  chmod(name.c_str(), 0640);
  std::string seen;
  TReplaceOptions options;
  options.Verify = [&](int fd) {
    EXPECT_EQ(CompareFileWith(fd, "new bytes"), 0);
    EXPECT_EQ(ReadAll(fd, seen), 0); // the descriptor reads the new file from its start
    throw std::runtime_error("not proven");
  };
  try {
    ReplaceFileAtomically(name, "new bytes", options);
    FAIL();
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "not proven");
  }
  EXPECT_EQ(seen, "new bytes");
  EXPECT_EQ(ReadWholeFile(name), "old bytes");
  EXPECT_EQ(ModeOf(name) & 07777, 0640u);
  EXPECT_EQ(FolderListing(Dir.Path()), std::vector<std::string>{"notes"});
}

// The disk runs full part-way (a file-size limit stands in for it): the write fails with "File too
// large", and the old file and the folder stay as they were.
TEST_F(FileReplace, FailedWriteInAChildUnderAFileSizeLimitKeepsTheOldFile) {
  const std::string name = File("notes");
  const std::string old(10000, 'o');
  WriteWholeFile(name, old);
  const int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return 2;
    try {
      ReplaceFileAtomically(name, std::string(200000, 'n'));
    } catch (const EFileError &e) {
      return e.code() == std::errc::file_too_large ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadWholeFile(name), old);
  EXPECT_EQ(FolderListing(Dir.Path()), std::vector<std::string>{"notes"});
}

TEST_F(FileReplace, ReplacingKeepsEveryByteAndTheEmptyFile) {
  std::string bytes;
  for (int i = 0; i < 3'000'000; ++i)
    bytes += static_cast<char>(i * 7 % 256); // NULs and all, past several read pieces
  const std::string name = File("data");
  ReplaceFileAtomically(name, bytes);
  std::ifstream in(name, std::ios::binary); // read back without the module under test
  std::ostringstream back;
  back << in.rdbuf();
  EXPECT_TRUE(back.str() == bytes);
  EXPECT_TRUE(ReadWholeFile(name) == bytes);
  ReplaceFileAtomically(name, "");
  EXPECT_EQ(ReadWholeFile(name), "");
}

TEST(FileRead, ErrorsNameTheFileOrTheLabel) {
  TTempDir dir;
  const struct {
    std::string Path;
    TReadOptions Options;
    std::string Message;
  } cases[] = {
      {dir.File("gone"), {}, dir.File("gone") + ": No such file or directory"},
      {dir.File("gone"), {"Cannot read it"}, "Cannot read it: No such file or directory"},
      {dir.Path().string(), {}, dir.Path().string() + ": Is a directory"},
  };
  for (const auto &c : cases) {
    try {
      ReadWholeFile(c.Path, c.Options);
      ADD_FAILURE() << c.Path;
    } catch (const EFileError &e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

TEST(FileRead, CompareTellsEqualFromEveryKindOfDifference) {
  TTempDir dir;
  const std::string name = dir.File("f");
  WriteWholeFile(name, "abcdef");
  const TFileDescriptor fd(open(name.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  const std::pair<std::string, int> cases[] = {
      {"abcdef", 0}, {"abcde", EIO}, {"abcdefg", EIO}, {"abcdeX", EIO}, {"", EIO}};
  for (const auto &[data, result] : cases)
    EXPECT_EQ(CompareFileWith(fd.Get(), data), result) << data;
}

TEST(FileDescriptor, ClosesOnceAndHandsOver) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    TFileDescriptor reader(fds[0]);
    TFileDescriptor moved(std::move(reader));
    EXPECT_FALSE(reader);
    EXPECT_EQ(moved.Get(), fds[0]);
    TFileDescriptor writer(fds[1]);
    EXPECT_EQ(WriteAll(writer.Get(), "piped"), 0);
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_EQ(writer.Close(), 0); // nothing left to close
    std::string got;
    EXPECT_EQ(ReadAll(moved.Get(), got), 0);
    EXPECT_EQ(got, "piped");
  }
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1); // closed when the owner went
  EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
}

} // namespace
