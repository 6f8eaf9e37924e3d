// hushleaf-cli merge: cases of the merge table through the command, its failures, and git's merge
// driver end to end.
#include "clitestsupport.h"

#include "cli/uclicommands.h"
#include "core/i18n/umessages.h"
#include "support/entrytreetext.h"
#include "support/mergecases.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Runs the merge command on notebooks written from a short text notation and compares the file it
// leaves, again as text, with the expected tree. SaveTree and LoadTree convert both ways under the
// password "secret", which the password files of both fixtures hold too. CliMerge calls the
// command in process with the files in the order base, ours, theirs, and the result replaces ours.
// CliMergeGit lets git start the built program as its merge driver, in a repository set up by
// shell commands.
void SaveTree(const std::string &text, const std::string &fileName) {
  TDataModel model;
  model.Clear();
  const auto tree = TreeFromText(text);
  // The first child is detached each time until none is left, so the entries are handed over in
  // the order of the text.
  while (tree->ChildCount() > 0)
    model.Root()->AddChild(tree->RemoveChild(tree->GetChild(0)));
  SaveModel(model, fileName, "secret");
}

std::string LoadTree(const std::string &fileName) {
  return TreeToText(*LoadModel(fileName, "secret")->Root());
}

// The first line the command prints: "ours N, theirs M; ..." of the table as the CLI says it.
std::string SummaryLine(const std::string &report) {
  // A report "ours 2, theirs 1; x; y" gives "changes: 2 from ours, 1 from theirs; conflicts: 2",
  // because each conflict in it is led by a semicolon. The numbers stay 0 if the report does not
  // begin in that form.
  int ours = 0, theirs = 0;
  std::sscanf(report.c_str(), "ours %d, theirs %d", &ours, &theirs);
  const auto conflicts = std::count(report.begin(), report.end(), ';');
  return "hushleaf-cli: merge: changes: " + std::to_string(ours) + " from ours, " +
         std::to_string(theirs) + " from theirs; conflicts: " + std::to_string(conflicts) + "\n";
}

class CliMerge : public testing::Test {
protected:
  // Takes only the file arguments; the command name goes in front of them and the password option
  // behind.
  TCliRun Merge(std::vector<std::string> args) {
    args.insert(args.begin(), "merge");
    args.insert(args.end(), {"--password-file", Password});
    return RunInProcess(args);
  }

  // Must stay above the paths and the password file, which are initialised from it in the order of
  // declaration.
  TTempDir Dir;
  const std::string Base = Dir.File("base.hushleaf"), Ours = Dir.File("ours.hushleaf"),
                    Theirs = Dir.File("theirs.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

TEST_F(CliMerge, CasesOfTheMergeTableGiveTheSameTreesThroughTheCommand) {
  const std::set<std::string> chosen = {
      "RenamedByTheirsEditedByOursIsOneEntry",
      "LinesChangedApartOnBothSidesMerge",
      "LinesChangedApartMergeAlsoWithoutIdentifiers",
      "MovedByTheirsEditedByOursIsOneEntry",
      "EditEditKeepsOursInPlaceAndTheirsMarkedAfterIt",
      "AddAddWithDifferentBodiesKeepsBoth",
      "DeletedByTheirsUnchangedByOursIsDeleted",
      "DeletedByOursChangedByTheirsKeepsTheChangedEntryAndItsParent",
      "MovedByTheirsUntouchedByOursAppearsOnce",
      "EqualTitlesAddedAtSeveralPositions",
  };
  // Counts the cases found, so that a chosen name no longer in the merge table fails at the end
  // instead of being passed over silently.
  std::size_t ran = 0;
  for (const TMergeCase &c : MergeCases()) {
    if (!chosen.count(c.Name))
      continue;
    SCOPED_TRACE(c.Name);
    ++ran;
    // All three files are written anew for each case, since the run before has replaced ours with
    // its result.
    SaveTree(c.Base, Base);
    SaveTree(c.Ours, Ours);
    SaveTree(c.Theirs, Theirs);
    const TCliRun run = Merge({Base, Ours, Theirs});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_THAT(run.Err, StartsWith(SummaryLine(c.Report)));
    const std::string report = c.Report;
    // One line for the summary and one for each conflict: a report with two semicolons must give
    // three lines.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'),
              1 + std::count(report.begin(), report.end(), ';'));
    EXPECT_EQ(LoadTree(Ours), c.Expected);
    // The expected text makes the same trip through the tree, so a different spelling of the same
    // tree in the table does not matter.
    EXPECT_EQ(LoadTree(Theirs), TreeToText(*TreeFromText(c.Theirs))); // only OURS is written
  }
  EXPECT_EQ(ran, chosen.size());
}

TEST_F(CliMerge, TheConflictTitleIsTheEnglishCatalogueText) {
  // Three texts have to agree: the catalogue's, the constant KMergeTheirsTitle and the pattern the
  // merge table uses. Changing the wording in one place alone fails here.
  LoadLanguageFrom(HUSHLEAF_LANG_DIR "/", "en");
  EXPECT_EQ(Translate("merge.conflict.theirs"), KMergeTheirsTitle);
  EXPECT_EQ(std::string(KTheirsTitlePattern), KMergeTheirsTitle); // the table's expectations
}

TEST_F(CliMerge, ConflictsAreListedWithTheirPaths) {
  // Plans and the second Home are edited on both sides, while Gone is missing from theirs and has
  // a changed child in ours. Home occurs twice so that the message has to number it, as "Home\#2".
  // Every change is part of a conflict, which is why both counts of changes are 0.
  SaveTree("Work{Plans=1}; Home=1; Home=2; Gone=g{Child=c}", Base);
  SaveTree("Work{Plans=ours}; Home=1; Home=ours; Gone=g{Child=changed}", Ours);
  SaveTree("Work{Plans=theirs}; Home=1; Home=theirs", Theirs);
  const TCliRun run = Merge({Base, Ours, Theirs});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "hushleaf-cli: merge: changes: 0 from ours, 0 from theirs; conflicts: 3\n"
                     "hushleaf-cli: merge: \"Work/Plans\" was changed on both sides; theirs is "
                     "\"Work/Plans (changed elsewhere)\"\n"
                     "hushleaf-cli: merge: \"Home\\#2\" was changed on both sides; theirs is "
                     "\"Home (changed elsewhere)\"\n"
                     "hushleaf-cli: merge: \"Gone\" was deleted in theirs but changed in ours; "
                     "kept\n");
  // Each copy from theirs stands right after our entry, and Gone is kept whole although only its
  // child was changed.
  EXPECT_EQ(LoadTree(Ours), "Work{Plans=ours; Plans (changed elsewhere)=theirs}; Home=1; "
                            "Home=ours; Home (changed elsewhere)=theirs; Gone=g{Child=changed}");
}

TEST_F(CliMerge, AnEmptyBaseFileIsAnEmptyNotebook) {
  // Git hands a merge driver an empty file as the base when the two sides have no common version.
  // A is then matched by itself, and B and C both count as additions, so both are kept.
  WriteWholeFile(Base, "");
  SaveTree("A=1{B}", Ours);
  SaveTree("A=1{C}; D", Theirs);
  const TCliRun run = Merge({Base, Ours, Theirs});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(LoadTree(Ours), "A=1{B; C}; D");
}

TEST_F(CliMerge, FailuresLeaveOursAsItWas) {
  SaveTree("A=1", Base);
  SaveTree("A=2", Ours);
  SaveTree("A=1; B", Theirs);
  const std::string damaged = Dir.File("damaged.hushleaf");
  WriteWholeFile(damaged, "not a notebook\n");
  // Differs from the right password only in the case of its first letter.
  const std::string wrong = PasswordFile(Dir.Path(), "wrong", "Secret");
  // The bytes are compared, not the tree, so even a rewrite with the same content would be
  // noticed.
  const std::string before = ReadWholeFile(Ours);
  struct TCase {
    std::vector<std::string> Args;
    int Status;
  };
  // Status 1 stands for a wrong password or a damaged notebook, 3 for a path that cannot be read
  // as a file, and 2 for wrong usage: one file, four files or an unknown option.
  const TCase cases[] = {
      {{"merge", Base, Ours, Theirs, "--password-file", wrong}, 1},
      {{"merge", damaged, Ours, Theirs, "--password-file", Password}, 1},
      {{"merge", Base, Ours, damaged, "--password-file", Password}, 1},
      {{"merge", Base, Ours, Dir.File("missing"), "--password-file", Password}, 3},
      {{"merge", Base, Ours, Dir.Path().string(), "--password-file", Password}, 3},
      {{"merge", Ours, "--password-file", Password}, 2},
      {{"merge", Base, Ours, Theirs, Theirs, "--password-file", Password}, 2},
      {{"merge", Base, Ours, Theirs, "--unknown", "--password-file", Password}, 2},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    const TCliRun run = RunInProcess(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_THAT(run.Err, StartsWith("hushleaf-cli: merge: "));
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_EQ(ReadWholeFile(Ours), before);
  }
  // The folder holds nothing but what the test put there: no temporary file was left behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(Dir.Path()))
    ++files;
  // The six are base, ours, theirs, damaged, pw and wrong.
  EXPECT_EQ(files, 6u);
}

TEST_F(CliMerge, HelpShowsTheGitDriverLine) {
  const TCliRun run = RunInProcess({"merge", "--help"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_THAT(run.Out, StartsWith("usage: hushleaf-cli merge [BASE] OURS THEIRS"));
  EXPECT_THAT(run.Out, HasSubstr("*.hushleaf merge=hushleaf"));
  // The same driver line is configured in CliMergeGit::SetUp, so a change to the help has to be
  // made there too.
  EXPECT_THAT(run.Out, HasSubstr("git config merge.hushleaf.driver "
                                 "'hushleaf-cli merge --password-file ~/.hushleaf-pass %O %A %B'"));
  EXPECT_THAT(RunInProcess({"--help"}).Out, HasSubstr("  merge "));
}

// A git repository in a fresh HOME with the merge driver configured exactly as the help and the
// README show it; the built hushleaf-cli comes first on the PATH.
class CliMergeGit : public testing::Test {
protected:
  void SetUp() override {
    // Skipping here leaves SetUp at once, and the test body is not run.
    if (system("git --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "git is not installed";
    // The driver line names ~/.hushleaf-pass, which the shell finds here because Git() sets HOME
    // to this folder.
    PasswordFile(Home.Path(), ".hushleaf-pass", "secret");
    std::filesystem::create_directory(Repo);
    ASSERT_EQ(Git("git init -q -b main . && echo '*.hushleaf merge=hushleaf' > .gitattributes && "
                  "git config merge.hushleaf.name 'Hushleaf notebooks' && "
                  "git config merge.hushleaf.driver "
                  "'hushleaf-cli merge --password-file ~/.hushleaf-pass %O %A %B'"),
              0)
        << Log();
  }

  // Runs the commands in a new shell, so nothing exported or changed by cd lasts until the next
  // call. The result is 0 only if the whole chain joined with && succeeds.
  int Git(const std::string &commands) {
    const std::string programDir =
        std::filesystem::path(HUSHLEAF_CLI_PROGRAM).parent_path().string();
    // The environment of every call: its own HOME, no system configuration, our program first.
    const std::string env = "cd '" + Repo + "' && export HOME='" + Home.Path().string() +
                            "' GIT_CONFIG_NOSYSTEM=1 PATH='" + programDir +
                            "':\"$PATH\" GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.org "
                            "GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.org && ";
    // The parentheses send the output of every command in the chain to the log, which grows from
    // call to call. It lies outside the repository, so "git add -A" does not pick it up.
    return system(("(" + env + commands + ") >>'" + Home.File("log") + "' 2>&1").c_str());
  }

  std::string Log() { return ReadWholeFile(Home.File("log")); }

  TTempDir Home;
  const std::string Repo = Home.File("repo"), Notes = Repo + "/notes.hushleaf";
};

TEST_F(CliMergeGit, TheDriverLineMergesTwoBranches) {
  SaveTree("Work=1{Plans=p}; Home=h; Old=o", Notes);
  ASSERT_EQ(Git("git add -A && git commit -qm base && git checkout -qb other"), 0);
  SaveTree("Work=1{Plans=p; Ideas=i}; Home=theirs; Old=o", Notes);
  ASSERT_EQ(Git("git commit -qam theirs && git checkout -q main"), 0);
  // The checkout has brought back the base version, and this replaces it with our side. Old is
  // left out here and unchanged in theirs, so the merge must drop it.
  SaveTree("Work=ours{Plans=p}; Home=h", Notes);
  ASSERT_EQ(Git("git commit -qam ours"), 0);

  EXPECT_EQ(Git("git merge -q --no-edit other"), 0) << Log();
  EXPECT_EQ(LoadTree(Notes), "Work=ours{Plans=p; Ideas=i}; Home=theirs");
  // A merge commit has two parents, which %P prints with a space between them; a commit with one
  // parent has no space for grep to find.
  EXPECT_EQ(Git("git diff --quiet HEAD && git log --format=%P -1 | grep -q ' '"), 0)
      << "the merge is committed";
}

// The notebook changed with the program's own commands, as a person would: a rename and a move on
// one branch, edits of the same entry's body on the other (another line) and on this one.
TEST_F(CliMergeGit, ARenameOnOneBranchAndAnEditOnTheOtherGiveOneEntry) {
  // The "^" is a line end in this notation: the edits below send real newlines, and the expected
  // tree shows them as "^" again.
  SaveTree("Work@1; Plans@2=line 1^line 2^line 3^", Notes);
  ASSERT_EQ(Git("git add -A && git commit -qm base && git checkout -qb other"), 0);
  // Each step uses the name the one before it left: Plans becomes Goals, then moves under Work,
  // and is edited as Work/Goals.
  ASSERT_EQ(Git("hushleaf-cli rename notes.hushleaf Plans Goals --password-file ~/.hushleaf-pass"
                " && hushleaf-cli mv notes.hushleaf Goals Work --password-file ~/.hushleaf-pass"
                " && printf 'line 1|line 2|line three|' | tr '|' '\\n' | hushleaf-cli edit "
                "notes.hushleaf Work/Goals --body-file - --password-file ~/.hushleaf-pass"
                " && git commit -qam theirs && git checkout -q main"),
            0)
      << Log();
  ASSERT_EQ(Git("printf 'line one|line 2|line 3|' | tr '|' '\\n' | hushleaf-cli edit "
                "notes.hushleaf Plans --body-file - --password-file ~/.hushleaf-pass"
                " && git commit -qam ours"),
            0)
      << Log();

  EXPECT_EQ(Git("git merge -q --no-edit other"), 0) << Log();
  EXPECT_EQ(LoadTree(Notes), "Work{Goals=line one^line 2^line three^}");
}

} // namespace
