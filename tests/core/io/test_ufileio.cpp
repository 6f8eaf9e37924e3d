// The file module: what a replace must keep, what it must refuse, and that a failure at any step
// leaves the old file byte for byte and nothing of ours beside it.
#include "core/io/ufileio.h"
#include "core/io/uioseam.h"
#include "support/inchild.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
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

TEST_F(FileReplace, ErrorsCarryTheOperationTheFileAndTheSystemsReason) {
  TReplaceOptions options;
  options.Operation = TFileOperation::Write;
  try {
    ReplaceFileAtomically(File("missing/file"), "x", options);
    FAIL();
  } catch (const EFileError &e) {
    EXPECT_EQ(e.Operation(), TFileOperation::Write);
    EXPECT_EQ(e.Path(), File("missing/file"));
    EXPECT_EQ(e.Problem(), TFileProblem::System);
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(std::string(e.what()),
              "Cannot write " + File("missing/file") + ": No such file or directory");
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

TEST(FileRead, ErrorsNameTheFileAndWhatWasDone) {
  TTempDir dir;
  const struct {
    std::string Path;
    TReadOptions Options;
    std::string Message;
  } cases[] = {
      {dir.File("gone"), {}, dir.File("gone") + ": No such file or directory"},
      {dir.File("gone"),
       {TFileOperation::Read},
       "Cannot read " + dir.File("gone") + ": No such file or directory"},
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

// ---- Owners, read-only files, leftovers, long names, files that are not files, two writers ----

constexpr uid_t KNobody = 65534;

struct stat StatOf(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// In a forked child run as root: become uid and gid 65534 with the given supplementary groups.
bool BecomeNobody(const std::vector<gid_t> &groups = {}) {
  return setgroups(groups.size(), groups.data()) == 0 && setgid(KNobody) == 0 &&
         setuid(KNobody) == 0;
}

// A folder anyone may write in, for files that belong to other users.
std::string SharedFolder(const TTempDir &dir) {
  const std::string folder = dir.File("shared");
  fs::create_directory(folder);
  chmod(dir.Path().c_str(), 0755);
  chmod(folder.c_str(), 0777);
  return folder;
}

// A file with the given owner, group and mode, holding "old".
std::string OwnedFile(const std::string &path, uid_t uid, gid_t gid, mode_t mode) {
  WriteWholeFile(path, "old");
  EXPECT_EQ(chown(path.c_str(), uid, gid), 0);
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  return path;
}

TEST_F(FileReplace, OwnerAndGroupAreKeptWhereTheSystemLetsUs) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to give files to other users";
  const std::string folder = SharedFolder(Dir);
  // Root gives the file back to its owner and group.
  const std::string shared = OwnedFile(folder + "/shared.hushleaf", 1001, 2000, 0660);
  ReplaceFileAtomically(shared, "new");
  EXPECT_EQ(StatOf(shared).st_uid, 1001u);
  EXPECT_EQ(StatOf(shared).st_gid, 2000u);
  EXPECT_EQ(StatOf(shared).st_mode & 07777, 0660u);

  // An ordinary user in the file's group: the group stays.
  const std::string mine = OwnedFile(folder + "/mine.hushleaf", KNobody, 2000, 0640);
  EXPECT_EQ(InChild([&] {
              if (!BecomeNobody({2000}))
                return 2;
              ReplaceFileAtomically(mine, "new");
              return 0;
            }),
            0);
  EXPECT_EQ(ReadWholeFile(mine), "new");
  EXPECT_EQ(StatOf(mine).st_uid, KNobody);
  EXPECT_EQ(StatOf(mine).st_gid, 2000u);
  EXPECT_EQ(StatOf(mine).st_mode & 07777, 0640u);
}

// Another user's file that we may write (0666 in a shared folder): a replace would make it ours and
// could lock its owner out, so it is refused with a message that says why.
TEST_F(FileReplace, AnotherUsersFileIsNotTakenFromThem) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to give files to other users";
  const std::string folder = SharedFolder(Dir);
  const std::string theirs = OwnedFile(folder + "/theirs.hushleaf", 1001, 2000, 0666);
  std::string message;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int status = InChild([&] {
    close(pipeFds[0]);
    if (!BecomeNobody({2000}))
      return 2;
    try {
      TReplaceOptions options;
      options.Operation = TFileOperation::Write;
      ReplaceFileAtomically(theirs, "new", options);
    } catch (const EFileError &e) {
      (void)!write(pipeFds[1], e.what(), strlen(e.what()));
      return e.code() == std::errc::operation_not_permitted && e.Problem() == TFileProblem::Owner &&
                     e.OwnerUid() == 1001
                 ? 0
                 : 3;
    }
    return 1;
  });
  close(pipeFds[1]);
  char buffer[512];
  const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
  close(pipeFds[0]);
  message.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(message.rfind("Cannot write " + theirs + ": the file belongs to user ", 0), 0u)
      << message;
  EXPECT_NE(message.find("1001"), std::string::npos) << message;
  EXPECT_EQ(ReadWholeFile(theirs), "old");
  EXPECT_EQ(StatOf(theirs).st_uid, 1001u);
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"theirs.hushleaf"});
}

// A file its owner made read-only is not replaced, although the folder would allow it: the same
// "Permission denied" that writing it in place gives.
TEST_F(FileReplace, AReadOnlyFileIsNotReplaced) {
  const std::string folder = SharedFolder(Dir);
  const std::string name = folder + "/readonly.hushleaf";
  WriteWholeFile(name, "old");
  chmod(name.c_str(), 0444);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(name.c_str(), KNobody, KNobody), 0);
  }
  const int status = InChild([&] {
    if (geteuid() == 0 && !BecomeNobody())
      return 2; // root may write anything: try it as an ordinary user
    try {
      TReplaceOptions options;
      options.Operation = TFileOperation::Write;
      ReplaceFileAtomically(name, "new", options);
    } catch (const EFileError &e) {
      return std::string(e.what()) == "Cannot write " + name + ": Permission denied" ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadWholeFile(name), "old");
  EXPECT_EQ(StatOf(name).st_mode & 07777, 0444u);
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"readonly.hushleaf"});
}

void SetModifiedTime(const std::string &path, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What a killed save left goes at the next save of the same file; nothing else does.
TEST_F(FileReplace, LeftoversOfKilledSavesGoAtTheNextSave) {
  const std::string name = File("notes.hushleaf");
  WriteWholeFile(name, "old");
  const time_t past = time(nullptr) - 3600;
  const struct {
    std::string Name;
    bool Stale;   // made to look old
    bool Removed; // expected to be gone after the save
  } cases[] = {
      {".notes.hushleaf.hushleaf-tmp-Ab12Cd", true, true},
      {".notes.hushleaf.hushleaf-tmp-zzzzzz", true, true},
      {".notes.hushleaf.hushleaf-tmp-HELD01", true, false},   // another process holds it
      {".notes.hushleaf.hushleaf-tmp-NewOne", false, false},  // younger than this program
      {".notes.hushleaf.hushleaf-tmp-short", true, false},    // not our pattern
      {".notes.hushleaf.hushleaf-tmp-Ab12Cd.x", true, false}, // not our pattern
      {".other.hushleaf.hushleaf-tmp-Ab12Cd", true, false},   // another file's
      {"notes.hushleaf.hushleaf-tmp-Ab12Cd", true, false},    // not hidden: not ours
  };
  for (const auto &c : cases) {
    WriteWholeFile(File(c.Name), "left over");
    if (c.Stale)
      SetModifiedTime(File(c.Name), past);
  }
  const TFileDescriptor held(open(File(".notes.hushleaf.hushleaf-tmp-HELD01").c_str(), O_RDONLY));
  ASSERT_EQ(flock(held.Get(), LOCK_EX), 0);
  // A link of that name is never followed or removed.
  fs::create_symlink(name, File(".notes.hushleaf.hushleaf-tmp-Link01"));

  ReplaceFileAtomically(name, "new");
  EXPECT_EQ(ReadWholeFile(name), "new");
  for (const auto &c : cases)
    EXPECT_EQ(fs::exists(File(c.Name)), !c.Removed) << c.Name;
  EXPECT_TRUE(fs::is_symlink(File(".notes.hushleaf.hushleaf-tmp-Link01")));
}

// A name of up to 255 bytes (the usual limit) can be replaced: the temporary name is cut to fit,
// at a character boundary, and its leftovers are found by the same rule.
TEST_F(FileReplace, NamesAtTheLengthLimit) {
  std::string umlauts;
  for (int i = 0; i < 127; ++i)
    umlauts += "ä";
  const std::string names[] = {std::string(248, 'n'), std::string(250, 'n'), std::string(255, 'n'),
                               umlauts + "x"};
  for (const std::string &base : names) {
    SCOPED_TRACE(base.size());
    const std::string name = File(base);
    ReplaceFileAtomically(name, "first");
    const std::string prefix = "." + base.substr(0, 234) + ".hushleaf-tmp-";
    // The cut keeps whole characters: 234 bytes of "ä" pairs end on a character boundary.
    WriteWholeFile(File(prefix + "Stale1"), "left over");
    SetModifiedTime(File(prefix + "Stale1"), time(nullptr) - 3600);
    ReplaceFileAtomically(name, "second");
    EXPECT_EQ(ReadWholeFile(name), "second");
    EXPECT_FALSE(fs::exists(File(prefix + "Stale1")));
    EXPECT_EQ(FolderListing(Dir.Path()), std::vector<std::string>{base});
    fs::remove(name);
  }
}

// Reading never blocks on something that is not a file, and never reads without end.
TEST(FileRead, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.File("zero"));
  const std::string huge = dir.File("huge");
  {
    const TFileDescriptor fd(open(huge.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_EQ(ftruncate(fd.Get(), static_cast<off_t>(KMaxReadSize + 1)), 0); // sparse
  }
  const struct {
    std::string Path;
    std::string Reason;
  } cases[] = {
      {fifo, "not a regular file"},
      {dir.File("zero"), "not a regular file"},
      {dir.Path().string(), "Is a directory"},
      {huge, "larger than 1 GiB, more than any notebook or message can be"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Path);
    // In a child, so a read that blocked would fail the test (by the alarm) instead of hanging it.
    const int status = InChild([&] {
      alarm(30);
      try {
        ReadWholeFile(c.Path, {TFileOperation::Read});
      } catch (const EFileError &e) {
        return std::string(e.what()) == "Cannot read " + c.Path + ": " + c.Reason ? 0 : 3;
      }
      return 1;
    });
    EXPECT_EQ(status, 0);
  }
}

TEST(FileRead, ReadAllStopsAtTheLimit) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const TFileDescriptor reader(fds[0]);
  {
    const TFileDescriptor writer(fds[1]);
    ASSERT_EQ(WriteAll(writer.Get(), "0123456789"), 0);
  }
  std::string data;
  EXPECT_EQ(ReadAll(reader.Get(), data, 4), EFBIG);
  EXPECT_EQ(data, "0123");
}

// A writer holds the file (here: this test, by the same lock a save takes); another save waits,
// then fails with a message that says why and leaves the file alone. A new file's folder is
// held the same way.
TEST_F(FileReplace, ASecondWriterWaitsThenFails) {
  const std::string name = File("notes.hushleaf");
  WriteWholeFile(name, "old");
  TReplaceOptions hurry;
  hurry.Operation = TFileOperation::Write;
  hurry.LockWaitMilliseconds = 50;
  const struct {
    std::string Target; // the file to save
    std::string Locked; // what the other writer holds
  } cases[] = {{name, name}, {File("new.hushleaf"), Dir.Path().string()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Target);
    {
      const TFileDescriptor other(open(c.Locked.c_str(), O_RDONLY));
      ASSERT_EQ(flock(other.Get(), LOCK_EX), 0);
      try {
        ReplaceFileAtomically(c.Target, "new", hurry);
        ADD_FAILURE() << "no error";
      } catch (const EFileError &e) {
        EXPECT_EQ(e.Problem(), TFileProblem::Busy);
        EXPECT_EQ(std::string(e.what()), "Cannot write " + c.Target +
                                             ": another program is saving this file right now; "
                                             "try again in a moment");
      }
      EXPECT_EQ(FolderListing(Dir.Path()), std::vector<std::string>{"notes.hushleaf"});
      EXPECT_EQ(ReadWholeFile(name), "old");
    }
    ReplaceFileAtomically(c.Target, "new", hurry); // the other writer is done
    EXPECT_EQ(ReadWholeFile(c.Target), "new");
    fs::remove(File("new.hushleaf"));
    WriteWholeFile(name, "old");
  }
}

// Two saving children: the first stops inside its save (in its verification, the file written but
// not yet in place) until told to go on; the second, saving meanwhile, is turned away, and saves
// once the first is done. The file is always one whole save, never a mix.
TEST_F(FileReplace, TwoSavingChildrenTakeTurns) {
  const std::string name = File("notes.hushleaf");
  WriteWholeFile(name, "old");
  int inside[2], go[2];
  ASSERT_EQ(pipe(inside), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t first = fork();
  if (first == 0) {
    TReplaceOptions options;
    options.Verify = [&](int) {
      (void)!write(inside[1], "i", 1);
      char c;
      (void)!read(go[0], &c, 1);
    };
    try {
      ReplaceFileAtomically(name, std::string(100000, 'A'), options);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(inside[0], &c, 1), 1); // the first child is in the middle of its save

  TReplaceOptions hurry;
  hurry.LockWaitMilliseconds = 50;
  const auto secondSave = [&] {
    try {
      ReplaceFileAtomically(name, std::string(100000, 'B'), hurry);
      return 0;
    } catch (const EFileError &e) {
      return e.code() == std::errc::operation_would_block ? 1 : 2;
    }
  };
  EXPECT_EQ(InChild(secondSave), 1);
  EXPECT_EQ(ReadWholeFile(name), "old");

  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadWholeFile(name), std::string(100000, 'A'));
  EXPECT_EQ(InChild(secondSave), 0);
  EXPECT_EQ(ReadWholeFile(name), std::string(100000, 'B'));
  for (const int fd : {inside[0], inside[1], go[0], go[1]})
    close(fd);
}

} // namespace

namespace {

// The file's ACL as getfacl prints it without the header, or "" when that cannot be read.
std::string AclText(const std::string &path) {
  const std::string command = "getfacl --omit-header --absolute-names '" + path + "' 2>/dev/null";
  std::string text;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
      text += buffer;
    pclose(pipe);
  }
  return text;
}

} // namespace

// A replace keeps every extended attribute of the old file, the ACL among them: access is never
// widened and nothing another program keeps there is lost. Where the attributes cannot be copied,
// the old file stays as it was and the message says why.
TEST_F(FileReplace, ExtendedAttributesAndAclsAreKept) {
  const std::string file = File("notes");
  WriteWholeFile(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  if (setxattr(file.c_str(), "user.origin", "synced", 6, 0) != 0)
    GTEST_SKIP() << "this file system refuses extended attributes (" << strerror(errno) << ")";
  // A named user may read; the group may not, though the mode alone would give it more later.
  ASSERT_EQ(std::system(("setfacl -m u:nobody:r,g::-,m::r '" + file + "'").c_str()), 0)
      << "setfacl (Debian package acl) is needed";
  const std::string acl = AclText(file);
  ASSERT_NE(acl.find("user:nobody:r--"), std::string::npos) << acl;

  ReplaceFileAtomically(file, "new");
  EXPECT_EQ(ReadWholeFile(file), "new");
  EXPECT_EQ(AclText(file), acl);
  char value[16] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.origin", value, sizeof value), 6);
  EXPECT_STREQ(value, "synced");

  // A copy that fails keeps the old file and leaves nothing beside it.
  for (const int error : {EIO, ENOSPC, EDQUOT, EPERM}) {
    SetIoSeam([&](TIoStep step, const std::string &) {
      return step == TIoStep::CopyAttributes ? error : 0;
    });
    try {
      ReplaceFileAtomically(file, "newer");
      ADD_FAILURE() << "replaced without its attributes";
    } catch (const EFileError &e) {
      EXPECT_EQ(e.code().value(), error);
      EXPECT_NE(std::string(e.what()).find("extended attributes and ACLs cannot be given"),
                std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find(std::generic_category().message(error)),
                std::string::npos)
          << e.what();
    }
    SetIoSeam({});
    EXPECT_EQ(ReadWholeFile(file), "new");
    EXPECT_EQ(FolderListing(Dir.Path()), std::vector<std::string>{"notes"});
  }
}
