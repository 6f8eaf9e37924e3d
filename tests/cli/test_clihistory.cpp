// hushleaf-cli and entry history: the edit commands record what they replace, `history` lists it,
// and `merge` without BASE merges two copies against the newest version their histories share.
#include "clitestsupport.h"

#include "cli/ucli.h"
#include "core/i18n/umessages.h"
#include "core/notebook/uentryhistory.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using testing::HasSubstr;

namespace {

class CliHistory : public testing::Test {
protected:
  void SetUp() override {
    auto model = SmallModel();
    SaveModel(*model, Notebook, "secret");
  }
  TCliRun Run(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.end(), {"--password-file", Password});
    return RunInProcess(args, input);
  }
  void Edit(const std::string &file, const std::string &body) {
    const TCliRun run = Run({"edit", file, "Work", "--body-file", "-"}, body);
    ASSERT_EQ(run.Status, CliExitOk) << run.Err;
  }

  TTempHome Home; // default history settings
  TTempDir Dir;
  const std::string Notebook = Dir.File("n.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

TEST_F(CliHistory, EditsAreRecordedAndListedOneALine) {
  Edit(Notebook, "second body\n");
  ASSERT_EQ(Run({"rename", Notebook, "Work", "Job"}).Status, CliExitOk);
  ASSERT_EQ(Run({"edit", Notebook, "Home\\#1", "--body-file", "-"}, "x").Status, CliExitOk);

  const TCliRun listed = Run({"history", Notebook, "Job"});
  ASSERT_EQ(listed.Status, CliExitOk) << listed.Err;
  const std::string hash1 = VersionHash("Work", "Buy MILK on the way\nand bread\n").substr(0, 12);
  const std::string hash2 = VersionHash("Work", "second body\n").substr(0, 12);
  const std::string hashNow = VersionHash("Job", "second body\n").substr(0, 12);
  const std::string time = "(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)";
  const std::regex expected("1\t" + time + "\t" + hash1 + "\t30\tWork\n" + "2\t" + time + "\t" +
                            hash2 + "\t12\tWork\n" + "current\t" + time + "\t" + hashNow +
                            "\t12\tJob\n");
  EXPECT_TRUE(std::regex_match(listed.Out, expected)) << listed.Out;

  const TCliRun shown = Run({"history", Notebook, "Job", "--show", "1"});
  EXPECT_EQ(shown.Status, CliExitOk);
  EXPECT_EQ(shown.Out, "Buy MILK on the way\nand bread\n");
  // The second entry titled Home has none; the first has one.
  EXPECT_THAT(Run({"history", Notebook, "Home\\#2"}).Out, testing::StartsWith("current\t-\t"));
  for (const char *wrong : {"0", "3", "x"}) {
    const TCliRun refused = Run({"history", Notebook, "Job", "--show", wrong});
    EXPECT_EQ(refused.Status, CliExitUsage) << wrong;
    EXPECT_THAT(refused.Err,
                HasSubstr(TranslatePlural("cli.error.noversion", 2, {"Job", wrong, "2"})));
  }
}

// The measured case: one notebook with history, copied to two machines, line 1 edited on one and
// line 3 on the other, merged without a common file: one entry with both edits.
TEST_F(CliHistory, MergeWithoutBaseMergesAgainstTheSharedVersion) {
  Edit(Notebook, "line one\nline two\nline three\n");
  const std::string ours = Dir.File("ours.hushleaf"), theirs = Dir.File("theirs.hushleaf");
  std::filesystem::copy_file(Notebook, ours);
  std::filesystem::copy_file(Notebook, theirs);
  Edit(ours, "LINE ONE\nline two\nline three\n");
  Edit(theirs, "line one\nline two\nLINE THREE\n");

  const TCliRun merged = Run({"merge", ours, theirs});
  ASSERT_EQ(merged.Status, CliExitOk) << merged.Err;
  EXPECT_THAT(merged.Err, HasSubstr("conflicts: 0"));
  const auto model = LoadModel(ours, "secret");
  ASSERT_EQ(model->Root()->ChildCount(), 3); // Work, Home, Home: nothing beside Work
  const TEntryTreeNode &work = *model->Root()->GetChild(0);
  EXPECT_EQ(work.Content, "LINE ONE\nline two\nLINE THREE\n");
  // Both sides' own texts are in its history now, so the next merge finds them.
  const TCliRun history = Run({"history", ours, "Work"});
  EXPECT_THAT(history.Out,
              HasSubstr(VersionHash("Work", "LINE ONE\nline two\nline three\n").substr(0, 12)));
  EXPECT_THAT(history.Out,
              HasSubstr(VersionHash("Work", "line one\nline two\nLINE THREE\n").substr(0, 12)));
}

} // namespace
