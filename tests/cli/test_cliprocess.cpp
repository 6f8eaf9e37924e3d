// The built program: exit statuses, passwords through descriptors, and no terminal.
#include "clitestsupport.h"

#include "support/inchild.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using testing::HasSubstr;

namespace {

class CliProgram : public testing::Test {
protected:
  void SetUp() override { SaveModel(*SmallModel(), Notebook, "secret"); }

  TTempDir Dir;
  const std::string Notebook = Dir.File("notes.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

// A pipe whose read end holds text; closed when the test ends.
class TPasswordPipe {
public:
  explicit TPasswordPipe(const std::string &text) {
    if (pipe(FFds) != 0 || write(FFds[1], text.data(), text.size()) != ssize_t(text.size()))
      throw std::runtime_error("pipe");
    close(FFds[1]);
  }
  ~TPasswordPipe() { close(FFds[0]); }
  int Fd() const { return FFds[0]; }

private:
  int FFds[2];
};

TEST_F(CliProgram, ExitStatuses) {
  struct TCase {
    std::vector<std::string> Args;
    int Status;
  };
  const TCase cases[] = {
      {{"ls", Notebook, "--password-file", Password}, 0},
      {{"ls", Notebook, "--password-file", PasswordFile(Dir.Path(), "bad", "wrong")}, 1},
      {{"ls"}, 2},
      {{}, 2},
      {{"ls", Dir.File("missing"), "--password-file", Password}, 3},
  };
  for (const TCase &c : cases) {
    const TCliRun run = RunProgram(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
  }
}

TEST_F(CliProgram, PasswordThroughADescriptor) {
  TPasswordPipe pipe("secret\n");
  const TCliRun run = RunProgram(
      {"cat", Notebook, "Work/Plans", "--password-fd", std::to_string(pipe.Fd())}, "", pipe.Fd());
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "nothing about dairy");
}

TEST_F(CliProgram, PasswdTakesBothPasswordsFromOneDescriptor) {
  TPasswordPipe pipe("secret\nchanged\n");
  const std::string fd = std::to_string(pipe.Fd());
  const TCliRun run =
      RunProgram({"passwd", Notebook, "--password-fd", fd, "--new-password-fd", fd}, "", pipe.Fd());
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(TreeText(*LoadModel(Notebook, "changed")->Root()), TreeText(*SmallModel()->Root()));
}

TEST_F(CliProgram, WithoutATerminalThePasswordIsNotAskedFor) {
  const TCliRun run = RunProgram({"ls", Notebook});
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("no terminal"));
}

TEST_F(CliProgram, EncryptAndDecryptThroughStandardStreams) {
  const std::string text = std::string("binary \0 bytes\r\nand more", 24);
  const TCliRun encrypted = RunProgram({"encrypt", "--password-file", Password}, text);
  ASSERT_EQ(encrypted.Status, 0) << encrypted.Err;
  const TCliRun decrypted = RunProgram({"decrypt", "--password-file", Password}, encrypted.Out);
  EXPECT_EQ(decrypted.Status, 0) << decrypted.Err;
  EXPECT_EQ(decrypted.Out, text);
  EXPECT_EQ(RunProgram({"decrypt", "--password-fd", "0"}, encrypted.Out).Status, 2);
}

// Under a file-size limit the write fails with "File too large" and a clean exit status: the
// program does not die by SIGXFSZ with its temporary file left behind.
TEST_F(CliProgram, AFileSizeLimitGivesAMessageAndKeepsTheNotebook) {
  auto model = SmallModel();
  model->Root()->GetChild(0)->Content = std::string(300000, 'x');
  SaveModel(*model, Notebook, "secret");
  const std::string before = ReadWholeFile(Notebook);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = 64 * 1024; // the soft limit only, so this process can raise it again
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const TCliRun run = RunProgram(
      {"passwd", Notebook, "--password-file", Password, "--new-password-file", Password});
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(run.Status, 3);
  EXPECT_THAT(run.Err, HasSubstr("Cannot write " + Notebook + ": File too large"));
  EXPECT_EQ(ReadWholeFile(Notebook), before);
  EXPECT_EQ(FolderListing(Dir.Path()), (std::vector<std::string>{"notes.hushleaf", "pw"}));
}

// Another program saving the notebook holds its lock (here the test, by the same lock): passwd
// waits as long as --wait says, then gives up with a message that says why, and the notebook stays.
TEST_F(CliProgram, ASecondWriterIsTurnedAwayWithAMessage) {
  const std::string before = ReadWholeFile(Notebook);
  const TFileDescriptor other(open(Notebook.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(other.Get(), LOCK_EX), 0);
  const TCliRun run = RunProgram({"passwd", Notebook, "--password-file", Password,
                                  "--new-password-file", Password, "--wait", "1"});
  EXPECT_EQ(run.Status, 3);
  EXPECT_THAT(run.Err, HasSubstr("another program is saving this file right now"));
  EXPECT_EQ(ReadWholeFile(Notebook), before);
}

} // namespace
