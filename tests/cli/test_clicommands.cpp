// The commands run in-process on a small notebook saved by the program's own model.
#include "clitestsupport.h"

#include "cli/ucli.h"
#include "cli/uclicommands.h"
#include "support/inchild.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Each test gets a new folder with a freshly saved SmallModel, so commands may change the notebook
// freely. Run adds the right password file; tests that need another password source, or none, call
// RunInProcess themselves.
class CliCommands : public testing::Test {
protected:
  void SetUp() override { SaveModel(*SmallModel(), Notebook, "secret"); }
  TCliRun Run(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.end(), {"--password-file", Password});
    return RunInProcess(args, input);
  }

  TTempDir Dir;
  const std::string Notebook = Dir.File("notes.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
  // Differs from the right password in the case of one letter.
  const std::string WrongPassword = PasswordFile(Dir.Path(), "wrong", "Secret");
};

TEST_F(CliCommands, LsPrintsTheIndentedTreeOrPaths) {
  const TCliRun tree = Run({"ls", Notebook});
  EXPECT_EQ(tree.Status, 0) << tree.Err;
  EXPECT_EQ(tree.Out, "Work\n  Plans\nHome\nHome\n");
  EXPECT_EQ(tree.Err, "");
  // Siblings that share a title are told apart by \#1, \#2 in tree order; the backslash marks the
  // number as not being part of the title. Titles that are unique among their siblings stay plain.
  EXPECT_EQ(Run({"ls", "--paths", Notebook}).Out, "Work\nWork/Plans\nHome\\#1\nHome\\#2\n");
}

TEST_F(CliCommands, CatPrintsOneBodyExactly) {
  const TCliRun run = Run({"cat", Notebook, "Work"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "Buy MILK on the way\nand bread\n");
  EXPECT_EQ(Run({"cat", Notebook, "Home\\#2"}).Out, "second home");
  EXPECT_EQ(Run({"cat", Notebook, "Work/Plans"}).Out, "nothing about dairy");
}

TEST_F(CliCommands, CatOfAnAmbiguousOrMissingPathIsAUsageErrorListingCandidates) {
  const TCliRun ambiguous = Run({"cat", Notebook, "Home"});
  EXPECT_EQ(ambiguous.Status, 2);
  EXPECT_EQ(ambiguous.Out, "");
  EXPECT_THAT(ambiguous.Err, StartsWith("hushleaf-cli: cat: "));
  EXPECT_THAT(ambiguous.Err, HasSubstr("\"Home\\#1\", \"Home\\#2\""));
  // One line feed means the whole message, candidates included, is a single line.
  EXPECT_EQ(std::count(ambiguous.Err.begin(), ambiguous.Err.end(), '\n'), 1);

  // "Work/Plan" is the beginning of an existing path. It must not be completed silently, just
  // offered as a candidate.
  const TCliRun missing = Run({"cat", Notebook, "Work/Plan"});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_THAT(missing.Err, HasSubstr("candidates: \"Work/Plans\""));
}

TEST_F(CliCommands, SearchListsPathAndExcerptPerHit) {
  // Lower case here against MILK in the body: the search ignores case. The line feed that ends the
  // body turns into the space before the final line break.
  const TCliRun run = Run({"search", Notebook, "milk"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The excerpt is the program's: line breaks as spaces, "..." only where text was cut.
  EXPECT_EQ(run.Out, "Work\tBuy MILK on the way and bread \n");
  // A title hit shows the path alone; hits come in tree order, each path naming one entry.
  EXPECT_EQ(Run({"search", Notebook, "PLANS"}).Out, "Work/Plans\n");
  EXPECT_EQ(Run({"search", Notebook, "home"}).Out, "Home\\#1\tfirst home\nHome\\#2\tsecond home\n");
  // The text is searched for as a whole. The body of Plans contains "nothing", but not "nothing
  // here", so there is no hit.
  EXPECT_EQ(Run({"search", Notebook, "nothing here"}).Out, "");
  // The invisible root matches through its catalogue title only and has no path: left out.
  EXPECT_EQ(Run({"search", Notebook, "Notebook"}).Out, "");
}

TEST_F(CliCommands, WrongPasswordIsStatusOneAndChangesNothing) {
  const std::string before = ReadWholeFile(Notebook);
  const std::string exportDir = Dir.File("export");
  // The new password file given to passwd is a good one, so the old password is the one thing
  // wrong. Export must fail before it creates its folder.
  const std::vector<std::vector<std::string>> commands = {
      {"ls", Notebook},
      {"cat", Notebook, "Work"},
      {"search", Notebook, "milk"},
      {"export", Notebook, "--markdown", exportDir},
      {"passwd", Notebook, "--new-password-file", Password},
  };
  for (std::vector<std::string> args : commands) {
    args.insert(args.end(), {"--password-file", WrongPassword});
    const TCliRun run = RunInProcess(args);
    EXPECT_EQ(run.Status, 1) << args[0];
    EXPECT_EQ(run.Out, "") << args[0];
    EXPECT_THAT(run.Err, HasSubstr("wrong password")) << args[0];
  }
  EXPECT_EQ(ReadWholeFile(Notebook), before);
  EXPECT_FALSE(std::filesystem::exists(exportDir));
}

TEST_F(CliCommands, FileAndUsageErrorsHaveTheirStatus) {
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    std::string Message;
  };
  // Status 3 is for files that cannot be read, 2 for a wrong command line. Several cases name no
  // password source at all: a missing notebook has to be reported without a password being asked
  // for. Descriptor 987 relies on this process not having that many files open.
  const TCase cases[] = {
      {{"ls", Dir.File("missing.hushleaf")}, 3, "cannot read"},
      {{"ls", Dir.Path().string()}, 3, "cannot read"},
      {{"ls", Notebook, "--password-file", Dir.File("no-such-file")}, 3, "password file"},
      {{"ls"}, 2, "missing arguments"},
      {{"ls", Notebook, "extra"}, 2, "too many arguments"},
      {{"cat", Notebook, "Work", "--bogus"}, 2, "unknown option --bogus"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"ls", Notebook, "--password-file", "a", "--password-fd", "0"}, 2, "either"},
      {{"ls", Notebook, "--password-fd", "x"}, 2, "descriptor number"},
      {{"ls", Notebook, "--password-fd", "987"}, 2, "not open"},
      {{"export", Notebook}, 2, "give one of --markdown DIR, --json FILE"},
      {{"import", "--json", "x"}, 2, "--output"},
  };
  for (const TCase &c : cases) {
    const TCliRun run = RunInProcess(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args[0] << " " << run.Err;
    EXPECT_THAT(run.Err, HasSubstr(c.Message));
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

TEST_F(CliCommands, EveryCommandHasHelp) {
  for (const char *command :
       {"ls", "cat", "search", "export", "import", "passwd", "verify", "encrypt", "decrypt"}) {
    const TCliRun run = RunInProcess({command, "--help"});
    EXPECT_EQ(run.Status, 0) << command;
    EXPECT_THAT(run.Out, StartsWith(std::string("usage: hushleaf-cli ") + command));
  }
  EXPECT_THAT(RunInProcess({"--help"}).Out, HasSubstr("passwd"));
  EXPECT_EQ(RunInProcess({}).Status, 2);
}

TEST_F(CliCommands, EmptyPasswordIsRefused) {
  const std::string empty = Dir.File("empty");
  // The password is the first line, and that is empty here. The second line must not be taken in
  // its place.
  WriteWholeFile(empty, "\nsecret\n");
  const TCliRun run = RunInProcess({"ls", Notebook, "--password-file", empty});
  EXPECT_EQ(run.Status, 2);
  EXPECT_THAT(run.Err, HasSubstr("empty password"));
}

TEST_F(CliCommands, PasswordFromADescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Seven bytes fit into the pipe's buffer, so the write finishes before anyone reads. Closing the
  // write end gives the reader its end of file. The command runs in this process, so the number it
  // is given names the same descriptor.
  ASSERT_EQ(write(fds[1], "secret\n", 7), 7);
  close(fds[1]);
  const TCliRun run =
      RunInProcess({"cat", Notebook, "Home\\#1", "--password-fd", std::to_string(fds[0])});
  close(fds[0]);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "first home");
}

TEST_F(CliCommands, PasswdReencryptsWithTheNewPassword) {
  const std::string fresh = PasswordFile(Dir.Path(), "new", "n3w pässword");
  const TCliRun run = Run({"passwd", Notebook, "--new-password-file", fresh});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THROW(LoadModel(Notebook, "secret"), std::exception);
  // The expected tree is built anew and not loaded from the old file, which is why the comparison
  // has to leave identifiers out.
  EXPECT_EQ(TreeText(*LoadModel(Notebook, "n3w pässword")->Root()),
            TreeText(*SmallModel()->Root()));
}

TEST_F(CliCommands, VerifyNamesTheNotebooksThatFail) {
  const std::string other = Dir.File("other.hushleaf");
  SaveModel(*SmallModel(), other, "different");
  const std::string damaged = Dir.File("damaged.hushleaf");
  std::string bytes = ReadWholeFile(Notebook);
  // Replaces the middle byte with a letter that is sure to differ: an 'A' turns into 'B', anything
  // else into 'A'. The file keeps its length.
  bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'A' ? 'B' : 'A';
  WriteWholeFile(damaged, bytes);

  const TCliRun good = Run({"verify", Notebook});
  EXPECT_EQ(good.Status, 0) << good.Err;
  EXPECT_EQ(good.Out, Notebook + ": ok\n");

  // A failure does not end the run: both bad notebooks are named on the error stream, and the good
  // one is still reported on standard output. The notebook called other is intact but saved with a
  // different password.
  const TCliRun bad = Run({"verify", Notebook, other, damaged});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_EQ(bad.Out, Notebook + ": ok\n");
  EXPECT_THAT(bad.Err, HasSubstr(other + ": Decryption failed"));
  EXPECT_THAT(bad.Err, HasSubstr(damaged + ": "));

  // The missing file comes first and still decides the status, although a good notebook follows
  // it.
  const TCliRun missing = Run({"verify", Dir.File("gone.hushleaf"), Notebook});
  EXPECT_EQ(missing.Status, 3);
  EXPECT_THAT(missing.Err, HasSubstr("gone.hushleaf"));
}

TEST_F(CliCommands, VerifyRefusesTextThatIsNotANotebook) {
  // An armored message whose text is not XML decrypts but does not parse.
  const std::string message = Dir.File("message.txt");
  // Encrypted with the same password that verify gets, so decryption succeeds and the failure
  // comes from the content.
  const TCliRun encrypted = Run({"encrypt"}, "just some text, not a notebook");
  ASSERT_EQ(encrypted.Status, 0) << encrypted.Err;
  WriteWholeFile(message, encrypted.Out);
  const TCliRun run = Run({"verify", message});
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr(message + ": "));
}

TEST_F(CliCommands, EncryptThenDecryptGivesTheTextBack) {
  const std::string text = "Grüße\nline two without a break";
  const TCliRun encrypted = Run({"encrypt"}, text);
  EXPECT_EQ(encrypted.Status, 0) << encrypted.Err;
  EXPECT_THAT(encrypted.Out, StartsWith("-----BEGIN ENCRYPTED MESSAGE-----\n"));
  EXPECT_THAT(encrypted.Out, HasSubstr("-----END ENCRYPTED MESSAGE-----\n"));
  const TCliRun decrypted = Run({"decrypt"}, encrypted.Out);
  EXPECT_EQ(decrypted.Status, 0) << decrypted.Err;
  EXPECT_EQ(decrypted.Out, text);

  // On a wrong password nothing may reach standard output, not even part of the text.
  const TCliRun wrong = RunInProcess({"decrypt", "--password-file", WrongPassword}, encrypted.Out);
  EXPECT_EQ(wrong.Status, 1);
  EXPECT_EQ(wrong.Out, "");
  const TCliRun garbage = Run({"decrypt"}, "not armored");
  EXPECT_EQ(garbage.Status, 1);
  EXPECT_THAT(garbage.Err, HasSubstr("Missing encryption headers"));
  // A notebook file is armored text too.
  EXPECT_THAT(Run({"decrypt"}, ReadWholeFile(Notebook)).Out, HasSubstr("<title>Plans</title>"));
}

} // namespace

namespace {

// A notebook written earlier by the program's save (password "fixture-password"), so the
// commands are tried on a file they did not make in the same run.
TEST(CliStoredNotebook, CommandsReadANotebookSavedByTheProgram) {
  TTempDir dir;
  const std::string notebook = dir.File("small.hushleaf");
  // The commands work on a copy, which leaves the stored test data as it is.
  WriteWholeFile(notebook, ReadWholeFile(HUSHLEAF_CLI_TEST_DATA "/small.hushleaf"));
  const std::string password = PasswordFile(dir.Path(), "pw", "fixture-password");
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"--password-file", password});
    return RunInProcess(args);
  };
  EXPECT_EQ(run({"ls", notebook}).Out, "Recipes\n  Pancakes\n  Crème brûlée\n2024/25 plans\n");
  EXPECT_EQ(run({"cat", notebook, "Recipes/Crème brûlée"}).Out, "Sahne, Eigelb, Zucker.\n");
  // A slash within a title is written \/ in a path, because a plain one separates entries. The
  // tree that ls prints shows the title without the backslash.
  EXPECT_EQ(run({"cat", notebook, "2024\\/25 plans"}).Out, "Learn to sail.\n");
  EXPECT_EQ(run({"search", notebook, "MILK"}).Out,
            "Recipes/Pancakes\tFlour, milk, eggs. Whisk, rest, fry.\n");
  EXPECT_EQ(run({"verify", notebook}).Status, 0);
  const std::string folder = dir.File("md");
  ASSERT_EQ(run({"export", notebook, "--markdown", folder}).Status, 0);
  // The first heading is the title, added by the export. The second belongs to the body, which
  // begins with a heading of its own.
  EXPECT_EQ(ReadWholeFile(folder + "/001-Recipes.md"),
            "# Recipes\n\n# Recipes\n\nKeep the good ones.\n");
  // The slash becomes "_" in the file name alone; the heading keeps the title as it is.
  EXPECT_EQ(ReadWholeFile(folder + "/002-2024_25 plans.md"), "# 2024/25 plans\n\nLearn to sail.\n");
}

// A password file that others may read is used, with a warning like the one ssh gives for keys.
TEST_F(CliCommands, APasswordFileOthersMayReadDrawsAWarning) {
  const struct {
    mode_t Mode;
    bool Warned;
  } cases[] = {{0600, false}, {0400, false}, {0640, true}, {0604, true}, {0644, true}};
  for (const auto &c : cases) {
    // Read permission for either the group or others is enough for the warning. The command still
    // succeeds, and its normal output is unchanged.
    chmod(Password.c_str(), c.Mode);
    const TCliRun run = Run({"ls", Notebook});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Work\n  Plans\nHome\nHome\n");
    // Puts the mode together digit by digit in octal. For 0640, which is 416: 416 / 64 = 6, 416 /
    // 8 % 8 = 4 and 416 % 8 = 0, giving "0640".
    if (c.Warned)
      EXPECT_THAT(run.Err, HasSubstr("warning: the password file " + Password + " (mode 0" +
                                     std::to_string(c.Mode / 64) + std::to_string(c.Mode / 8 % 8) +
                                     std::to_string(c.Mode % 8) + ") may be read by other users"));
    else
      EXPECT_EQ(run.Err, "");
  }
}

// Files that are not files: refused at once, never waited on (a FIFO would block an open).
TEST_F(CliCommands, VerifyRefusesWhatIsNotANotebookFileWithoutBlocking) {
  const std::string fifo = Dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Reading /dev/zero never comes to an end. Going through a link shows that the type of the
  // target counts, not that of the link.
  fs::create_symlink("/dev/zero", Dir.File("zero"));
  for (const std::string &path : {fifo, Dir.File("zero")}) {
    // In a child, so that the alarm signal ends the child and not the whole test program. The
    // child reports through its exit status, where 0 means both the status and the message were
    // right.
    const int status = InChild([&] {
      alarm(30); // a blocked open fails the test instead of hanging it
      const TCliRun run = Run({"verify", path});
      const bool said =
          run.Err.find("cannot read " + path + ": not a regular file") != std::string::npos;
      return run.Status == 3 && said ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << path;
  }
}

TEST_F(CliCommands, StandardInputIsReadUpToTheLimit) {
  std::istringstream small("0123456789");
  // Exactly ten bytes at a limit of ten are accepted; the eleventh is what makes the second stream
  // fail. The message speaks of 1 GiB whatever limit was passed in, so the small limit here does
  // not appear in it.
  EXPECT_EQ(ReadStream(small, 10), "0123456789");
  std::istringstream large("0123456789!");
  try {
    ReadStream(large, 10);
    ADD_FAILURE() << "no error";
  } catch (const ECliError &e) {
    EXPECT_EQ(e.Code(), CliExitFile);
    EXPECT_THAT(e.what(), HasSubstr("standard input: larger than 1 GiB"));
  }
}

// passwd on a notebook its owner made read-only: refused as writing it would be, old file kept.
TEST_F(CliCommands, PasswdLeavesAReadOnlyNotebookAlone) {
  const std::string folder = Dir.File("shared");
  fs::create_directory(folder);
  // The child may run as another user, who needs to pass through this folder to reach the
  // notebook.
  chmod(Dir.Path().c_str(), 0755);
  // Anyone may create and rename files in here, so replacing the notebook by a new file would be
  // possible in spite of its mode. The refusal must therefore come from the permissions of the
  // notebook itself.
  chmod(folder.c_str(), 0777);
  const std::string notebook = folder + "/readonly.hushleaf";
  fs::copy_file(Notebook, notebook);
  chmod(notebook.c_str(), 0444);
  chmod(Password.c_str(), 0644); // for the other user; the warning does not matter here
  // Root gives the notebook to the id that the child switches to below, so that the child is its
  // owner, as in a run without root.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(notebook.c_str(), 65534, 65534), 0);
  }
  const std::string before = ReadWholeFile(notebook);
  const int status = InChild([&] {
    // The order matters: groups and group id have to change while the process is still root, since
    // after setuid it may no longer do so. Being in a child, the test program keeps its own
    // rights. Status 2 tells a failed switch from a wrong result.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      return 2; // root may write anything: try it as an ordinary user
    const TCliRun run = RunInProcess(
        {"passwd", notebook, "--password-file", Password, "--new-password-file", Password});
    const bool said =
        run.Err.find("Cannot write " + notebook + ": Permission denied") != std::string::npos;
    return run.Status == 3 && said ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadWholeFile(notebook), before);
  // No temporary file may stay behind after the refusal.
  EXPECT_EQ(FolderListing(folder), std::vector<std::string>{"readonly.hushleaf"});
}

} // namespace
