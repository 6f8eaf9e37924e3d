// Writers take turns: every command that changes a notebook reads it under its lock and keeps the
// lock until the replace, so no save is lost to another writer; and the scriptable edits.
#include "clitestsupport.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/uloaderror.h"
#include "core/io/uioseam.h"
#include "core/notebook/unotebookdocument.h"
#include "support/inchild.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing::HasSubstr;

namespace {

// The paths of all entries, one a line, as ls --paths prints them.
std::string Paths(const std::string &notebook, const std::string &password) {
  const std::string pw =
      PasswordFile(std::filesystem::path(notebook).parent_path(), ".pw-for-paths", password);
  const TCliRun run = RunInProcess({"ls", "--paths", notebook, "--password-file", pw});
  std::filesystem::remove(pw);
  EXPECT_EQ(run.Status, 0) << run.Err;
  return run.Out;
}

bool Opens(const std::string &notebook, const std::string &password) {
  try {
    LoadModel(notebook, password);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// A FIFO to hand a password to a command at a moment the test chooses: the command opens it
// after it has read the notebook once, and the test's open for writing returns only then.
class TPasswordFifo {
public:
  explicit TPasswordFifo(std::string path) : FPath(std::move(path)) {
    if (mkfifo(FPath.c_str(), 0600) != 0)
      throw std::runtime_error("mkfifo");
  }
  // Returns once the reader has opened it.
  void WaitForReader() { FFd = open(FPath.c_str(), O_WRONLY | O_CLOEXEC); }
  void Send(const std::string &password) {
    const std::string line = password + "\n";
    EXPECT_EQ(write(FFd, line.data(), line.size()), ssize_t(line.size()));
    close(FFd);
    FFd = -1;
  }
  ~TPasswordFifo() {
    if (FFd >= 0)
      close(FFd);
  }
  const std::string &Path() const { return FPath; }

private:
  std::string FPath;
  int FFd = -1;
};

// Orders two writers through the lock itself: the first to hold the lock of target keeps it until
// another thread is seen waiting for it; every later event passes.
class TLockOrder {
public:
  explicit TLockOrder(std::string target) : FTarget(std::move(target)) {
    SetIoSeam([this](TIoStep step, const std::string &path) {
      if (path != FTarget)
        return 0;
      std::unique_lock<std::mutex> lock(FMutex);
      if (step == TIoStep::LockWaiting) {
        FWaiting = true;
        FChanged.notify_all();
      } else if (step == TIoStep::LockTaken && !FFirstTaken) {
        FFirstTaken = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FWaiting; });
      }
      return 0;
    });
  }
  ~TLockOrder() { SetIoSeam({}); }
  void WaitForFirstHolder() {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [this] { return FFirstTaken; });
  }

private:
  std::string FTarget;
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FFirstTaken = false, FWaiting = false;
};

class CliWriters : public testing::Test {
protected:
  void SetUp() override { SaveModel(*SmallModel(), Notebook, "secret"); }

  TTempDir Dir;
  const std::string Notebook = Dir.File("notes.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

// Two passwd runs read the notebook, then wait for their new passwords. The first to get one
// changes the password; the second finds that the current password no longer opens the file and
// says so instead of writing the version it read over the first one's.
TEST_F(CliWriters, ASecondPasswdDoesNotUndoTheFirst) {
  TPasswordFifo toA(Dir.File("new-a")), toB(Dir.File("new-b"));
  TCliRun a, b;
  std::thread runA([&] {
    a = RunInProcess(
        {"passwd", Notebook, "--password-file", Password, "--new-password-file", toA.Path()});
  });
  std::thread runB([&] {
    b = RunInProcess(
        {"passwd", Notebook, "--password-file", Password, "--new-password-file", toB.Path()});
  });
  toA.WaitForReader();
  toB.WaitForReader(); // both have read the notebook as it was
  toA.Send("alpha");
  runA.join();
  toB.Send("bravo");
  runB.join();
  EXPECT_EQ(a.Status, 0) << a.Err;
  EXPECT_EQ(b.Status, 1);
  EXPECT_THAT(b.Err, HasSubstr("the current password no longer opens the notebook"));
  EXPECT_THAT(b.Err, HasSubstr("Nothing was written"));
  EXPECT_TRUE(Opens(Notebook, "alpha"));
  EXPECT_FALSE(Opens(Notebook, "bravo"));
  EXPECT_FALSE(Opens(Notebook, "secret"));
  EXPECT_EQ(TreeText(*LoadModel(Notebook, "alpha")->Root()), TreeText(*SmallModel()->Root()));
}

// The window saves (through the document, as Ctrl+S does) while passwd waits for the new password:
// passwd re-reads under the lock and encrypts the window's version, so the window's edit stays.
TEST_F(CliWriters, AWindowSaveWhilePasswdAsksIsKept) {
  TNotebookDocument document;
  (void)document.Open(Notebook, TSecret("secret"));
  TPasswordFifo fresh(Dir.File("new"));
  TCliRun passwd;
  std::thread run([&] {
    passwd = RunInProcess(
        {"passwd", Notebook, "--password-file", Password, "--new-password-file", fresh.Path()});
  });
  fresh.WaitForReader();
  document.Model().AddNode(nullptr, "typed in the window");
  document.SetModified();
  document.Save();
  fresh.Send("changed");
  run.join();
  EXPECT_EQ(passwd.Status, 0) << passwd.Err;
  EXPECT_THAT(Paths(Notebook, "changed"), HasSubstr("typed in the window\n"));
}

// And the other way round: passwd holds the lock while the window saves. The window's save waits,
// then finds another version under the lock and refuses to write over it (the window then asks
// to merge); its edit stays in the document, and passwd's file stays as passwd wrote it.
TEST_F(CliWriters, AWindowSaveDuringPasswdsReplaceIsRefusedNotLost) {
  TNotebookDocument document;
  (void)document.Open(Notebook, TSecret("secret"));
  document.Model().AddNode(nullptr, "typed in the window");
  document.SetModified();
  const std::string newPassword = PasswordFile(Dir.Path(), "new", "changed");
  TLockOrder order(Notebook);
  TCliRun passwd;
  std::thread run([&] {
    passwd = RunInProcess(
        {"passwd", Notebook, "--password-file", Password, "--new-password-file", newPassword});
  });
  order.WaitForFirstHolder();
  EXPECT_THROW(document.Save(), EFileChangedElsewhere);
  run.join();
  EXPECT_EQ(passwd.Status, 0) << passwd.Err;
  EXPECT_TRUE(document.Modified());
  EXPECT_EQ(document.Model().Root()->GetChild(3)->Title, "typed in the window");
  EXPECT_TRUE(Opens(Notebook, "changed"));
  EXPECT_EQ(TreeText(*LoadModel(Notebook, "changed")->Root()), TreeText(*SmallModel()->Root()));
}

// Two merges into one OURS: the second reads OURS only once the first has replaced it, so OURS
// ends with both THEIRS.
TEST_F(CliWriters, TwoMergesIntoOneOursKeepBoth) {
  const std::string base = Dir.File("base.hushleaf"), theirs1 = Dir.File("theirs1.hushleaf"),
                    theirs2 = Dir.File("theirs2.hushleaf");
  SaveModel(*SmallModel(), base, "secret");
  auto one = SmallModel();
  one->AddNode(nullptr, "from one");
  SaveModel(*one, theirs1, "secret");
  auto two = SmallModel();
  two->AddNode(nullptr, "from two");
  SaveModel(*two, theirs2, "secret");
  TCliRun first, second;
  {
    TLockOrder order(Notebook);
    std::thread runFirst([&] {
      first = RunInProcess({"merge", base, Notebook, theirs1, "--password-file", Password});
    });
    std::thread runSecond([&] {
      second = RunInProcess({"merge", base, Notebook, theirs2, "--password-file", Password});
    });
    runFirst.join();
    runSecond.join();
  }
  EXPECT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(second.Status, 0) << second.Err;
  const std::string paths = Paths(Notebook, "secret");
  EXPECT_THAT(paths, HasSubstr("from one\n"));
  EXPECT_THAT(paths, HasSubstr("from two\n"));
}

// Six processes add 25 entries each at once. Every add that reports success is in the file; they
// wait their turn for the lock, so (nearly) all succeed.
TEST_F(CliWriters, SixProcessesAddingAtOnceLoseNothing) {
  constexpr int KProcesses = 6, KEach = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < KProcesses; ++p) {
    const std::string log = Dir.File("added-" + std::to_string(p));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each process runs its adds one after another and notes those that exit 0.
      std::ofstream out(log);
      for (int i = 0; i < KEach; ++i) {
        const std::string title = "p" + std::to_string(p) + "-" + std::to_string(i);
        const pid_t add = fork();
        if (add == 0) {
          execl(HUSHLEAF_CLI_PROGRAM, HUSHLEAF_CLI_PROGRAM, "add", Notebook.c_str(), title.c_str(),
                "--password-file", Password.c_str(), static_cast<char *>(nullptr));
          _exit(127);
        }
        int status = 0;
        while (waitpid(add, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
          out << title << "\n";
      }
      out.close();
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::set<std::string> inFile;
  std::istringstream paths(Paths(Notebook, "secret"));
  for (std::string line; std::getline(paths, line);)
    inFile.insert(line);
  int succeeded = 0;
  for (int p = 0; p < KProcesses; ++p) {
    std::istringstream log(ReadWholeFile(Dir.File("added-" + std::to_string(p))));
    for (std::string title; std::getline(log, title);) {
      ++succeeded;
      EXPECT_TRUE(inFile.count(title)) << title << " reported success but is not in the file";
    }
  }
  EXPECT_GE(succeeded, 140);
  EXPECT_EQ(inFile.size(), 4u + static_cast<std::size_t>(succeeded)); // no entry twice
}

// The edits, each through the command line with the statuses a script relies on.
TEST_F(CliWriters, EditCommandsChangeOneEntryEach) {
  const std::string body = Dir.File("body.txt");
  WriteWholeFile(body, "from a file\n");
  struct TCase {
    std::vector<std::string> Args;
    std::string Input;
    int Status;
    std::string Paths;   // ls --paths afterwards; empty: unchanged
    std::string CatPath; // an entry whose body is then checked
    std::string CatBody;
  } cases[] = {
      {{"add", Notebook, "Work/Ideas", "--body-file", "-"},
       "typed\n",
       0,
       "Work\nWork/Plans\nWork/Ideas\nHome\\#1\nHome\\#2\n",
       "Work/Ideas",
       "typed\n"},
      {{"add", Notebook, "New"}, "", 0, "Work\nWork/Plans\nHome\\#1\nHome\\#2\nNew\n", "New", ""},
      {{"add", Notebook, "Missing/New"}, "", 2, "", "", ""},
      {{"add", Notebook, "Home/New"}, "", 2, "", "", ""}, // ambiguous parent
      {{"edit", Notebook, "Home\\#2", "--body-file", body}, "", 0, "", "Home\\#2", "from a file\n"},
      {{"edit", Notebook, "Work"}, "", 2, "", "Work", "Buy MILK on the way\nand bread\n"},
      {{"rename", Notebook, "Work/Plans", "Plans/2027"},
       "",
       0,
       "Work\nWork/Plans\\/2027\nHome\\#1\nHome\\#2\n",
       "",
       ""},
      {{"mv", Notebook, "Work/Plans", ""}, "", 0, "Work\nHome\\#1\nHome\\#2\nPlans\n", "", ""},
      {{"mv", Notebook, "Home\\#1", "Work"}, "", 0, "Work\nWork/Plans\nWork/Home\nHome\n", "", ""},
      {{"mv", Notebook, "Work", "Work/Plans"}, "", 2, "", "", ""},
      {{"rm", Notebook, "Work"}, "", 0, "Home\\#1\nHome\\#2\n", "", ""},
      {{"rm", Notebook, "Nothing"}, "", 2, "", "", ""},
      {{"rm", Dir.File("missing.hushleaf"), "Work"}, "", 3, "", "", ""},
  };
  const std::string original = Paths(Notebook, "secret");
  for (const TCase &c : cases) {
    SaveModel(*SmallModel(), Notebook, "secret");
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--password-file", Password});
    const TCliRun run = RunInProcess(args, c.Input);
    const std::string what = testing::PrintToString(c.Args);
    EXPECT_EQ(run.Status, c.Status) << what << run.Err;
    EXPECT_EQ(Paths(Notebook, "secret"), c.Paths.empty() ? original : c.Paths) << what;
    if (!c.CatPath.empty()) {
      EXPECT_EQ(RunInProcess({"cat", Notebook, c.CatPath, "--password-file", Password}).Out,
                c.CatBody)
          << what;
    }
    // Nothing but the notebook and the password files: no temporary file of the body.
    EXPECT_EQ(FolderListing(Dir.Path()),
              (std::vector<std::string>{"body.txt", "notes.hushleaf", "pw"}))
        << what;
  }
  EXPECT_EQ(RunInProcess({"add", Notebook, "X", "--password-file", Dir.File("body.txt")}).Status,
            1); // the wrong password
}

// rename and mv rewrite the links to the entry they change, as the window does.
TEST_F(CliWriters, RenameAndMvKeepLinksLeadingToTheirEntry) {
  TDataModel model;
  model.Clear();
  model.AddNode(model.AddNode(nullptr, "Work"), "Plans");
  model.AddNode(nullptr, "Home")->Content =
      "[[Plans]] [[Work/Plans|the plans]] [[/Work]] `[[Plans]]`";
  SaveModel(model, Notebook, "secret");
  const struct {
    std::vector<std::string> Args;
    std::string Home;
  } steps[] = {
      {{"rename", Notebook, "Work/Plans", "Plans/2027"},
       "[[Plans\\/2027]] [[Work/Plans\\/2027|the plans]] [[/Work]] `[[Plans]]`"},
      {{"mv", Notebook, "Work/Plans\\/2027", ""},
       "[[Plans\\/2027]] [[Plans\\/2027|the plans]] [[/Work]] `[[Plans]]`"},
      {{"rename", Notebook, "Work", "Job"},
       "[[Plans\\/2027]] [[Plans\\/2027|the plans]] [[/Job]] `[[Plans]]`"},
  };
  for (const auto &step : steps) {
    std::vector<std::string> args = step.Args;
    args.insert(args.end(), {"--password-file", Password});
    const TCliRun run = RunInProcess(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(RunInProcess({"cat", Notebook, "Home", "--password-file", Password}).Out, step.Home)
        << testing::PrintToString(step.Args);
  }
}

// A notebook with a second name: the edit warns, naming the count, before it splits them.
TEST_F(CliWriters, SplittingAHardLinkIsWarnedAbout) {
  const std::string other = Dir.File("other-name.hushleaf");
  ASSERT_EQ(link(Notebook.c_str(), other.c_str()), 0);
  const TCliRun run =
      RunInProcess({"rename", Notebook, "Work", "Job", "--password-file", Password});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("warning: " + Notebook + " has 2 names (hard links)"));
  EXPECT_THAT(Paths(other, "secret"), HasSubstr("Work\n"));
}

} // namespace

namespace {

// A notebook's XML with entries nested depth levels deep, one below the other, without the
// indentation the program's writer gives (which would grow with the square of the depth).
std::string ChainXml(int depth) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml><entries><entry><title>"
                    "root</title><content></content>";
  for (int i = 0; i < depth; ++i)
    xml += "<entry><title>" + std::to_string(i + 1) + "</title><content></content>";
  for (int i = 0; i <= depth; ++i)
    xml += "</entry>";
  return xml + "</entries></xml>\n";
}

// A notebook nested 100,000 levels deep: passwd re-encrypts exactly the same XML without walking
// the tree, and merge stops with the message ls gives.
TEST_F(CliWriters, ANotebookNestedFarTooDeep) {
  const std::string deep = Dir.File("deep.hushleaf");
  const std::string xml = ChainXml(100000);
  WriteWholeFile(deep, EncryptArmoredFile(xml, "secret"));
  const std::string fresh = PasswordFile(Dir.Path(), "fresh", "fresh");
  const TCliRun passwd =
      RunInProcess({"passwd", deep, "--password-file", Password, "--new-password-file", fresh});
  ASSERT_EQ(passwd.Status, 0) << passwd.Err;
  EXPECT_EQ(OpenArmored(ReadWholeFile(deep), "fresh"), xml);

  const TCliRun ls = RunInProcess({"ls", deep, "--password-file", fresh});
  ASSERT_EQ(ls.Status, 1);
  const std::string depthMessage = ls.Err.substr(ls.Err.find("ls: ") + 4);
  EXPECT_THAT(depthMessage, HasSubstr("nested more than 1000 levels deep"));
  const std::string before = ReadWholeFile(deep);
  const TCliRun merge = RunInProcess({"merge", deep, deep, deep, "--password-file", fresh});
  EXPECT_EQ(merge.Status, 1);
  EXPECT_EQ(merge.Err, "hushleaf-cli: merge: " + depthMessage);
  EXPECT_EQ(ReadWholeFile(deep), before);
}

// A password source without end (/dev/zero as the file, or as the descriptor) is refused at a
// limit no password reaches, with a message, instead of being read for ever.
TEST_F(CliWriters, EndlessPasswordSourcesStopAtALimit) {
  const TCliRun file = RunProgram({"ls", Notebook, "--password-file", "/dev/zero"});
  EXPECT_EQ(file.Status, 2);
  EXPECT_THAT(file.Err, HasSubstr("no line end within the first 65536 bytes"));
  const TFileDescriptor zero(open("/dev/zero", O_RDONLY));
  const TCliRun fd =
      RunProgram({"ls", Notebook, "--password-fd", std::to_string(zero.Get())}, "", zero.Get());
  EXPECT_EQ(fd.Status, 2);
  EXPECT_THAT(fd.Err, HasSubstr("no line end within the first 65536 bytes"));
  // A long password still comes through whole.
  const std::string longPassword(65536, 'x');
  SaveModel(*SmallModel(), Notebook, longPassword);
  const std::string longFile = PasswordFile(Dir.Path(), "long", longPassword);
  EXPECT_EQ(RunInProcess({"ls", Notebook, "--password-file", longFile}).Status, 0);
}

} // namespace
