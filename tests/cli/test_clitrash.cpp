// rm moves to the trash and rm --purge removes for good; trash lists, restore puts back,
// empty-trash empties, each through the notebook's lock as every writer.
#include "clitestsupport.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

class CliTrash : public testing::Test {
protected:
  void SetUp() override { SaveModel(*SmallModel(), Notebook, "secret"); }
  TCliRun Run(std::vector<std::string> args) {
    args.insert(args.end(), {"--password-file", Password});
    return RunInProcess(args);
  }
  std::string Paths() { return Run({"ls", Notebook, "--paths"}).Out; }
  // The trash listing without its times (the third column).
  std::string TrashList() {
    std::string listed = Run({"trash", Notebook}).Out, out;
    std::size_t from = 0;
    while (from < listed.size()) {
      const std::size_t end = listed.find('\n', from);
      const std::string line = listed.substr(from, end - from);
      const std::size_t tab = line.rfind('\t');
      EXPECT_NE(line.find(" UTC", tab), std::string::npos) << line;
      out += line.substr(0, tab) + "\n";
      from = end + 1;
    }
    return out;
  }

  TTempDir Dir;
  const std::string Notebook = Dir.File("notes.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

TEST_F(CliTrash, RmTrashRestoreAndEmptyTrash) {
  ASSERT_EQ(Run({"rm", Notebook, "Work/Plans"}).Status, 0);
  ASSERT_EQ(Run({"rm", Notebook, "Home\\#2"}).Status, 0);
  EXPECT_EQ(Paths(), "Work\nHome\n");
  EXPECT_EQ(TrashList(), "1\tWork/Plans\n2\tHome\n");
  // The trashed entries are in the file, not in the tree a reader sees.
  const auto model = LoadModel(Notebook, "secret");
  EXPECT_EQ(model->Trash().Count(), 2);
  EXPECT_EQ(TreeText(*model->Root()).find("Plans"), std::string::npos);

  const TCliRun restored = Run({"restore", Notebook, "1"});
  EXPECT_EQ(restored.Status, 0) << restored.Err;
  EXPECT_EQ(restored.Out, "Work/Plans\n");
  EXPECT_EQ(Paths(), "Work\nWork/Plans\nHome\n");
  EXPECT_EQ(TrashList(), "1\tHome\n");

  for (const char *bad : {"0", "2", "x", "1x", ""})
    EXPECT_EQ(Run({"restore", Notebook, bad}).Status, 2) << bad;

  ASSERT_EQ(Run({"empty-trash", Notebook}).Status, 0);
  EXPECT_EQ(TrashList(), "");
  EXPECT_EQ(LoadModel(Notebook, "secret")->Trash().Count(), 0);
  EXPECT_EQ(Paths(), "Work\nWork/Plans\nHome\n");
}

TEST_F(CliTrash, RestoreWhereTheParentIsGoneAndPurge) {
  ASSERT_EQ(Run({"rm", Notebook, "Work/Plans"}).Status, 0);
  ASSERT_EQ(Run({"rm", Notebook, "Work", "--purge"}).Status, 0);
  EXPECT_EQ(Paths(), "Home\\#1\nHome\\#2\n");
  // Work is gone for good: Plans goes back to the top level.
  EXPECT_EQ(TrashList(), "1\tPlans\n");
  EXPECT_EQ(Run({"restore", Notebook, "1"}).Out, "Plans\n");
  EXPECT_EQ(Paths(), "Home\\#1\nHome\\#2\nPlans\n");
  EXPECT_EQ(TrashList(), "");
}

TEST_F(CliTrash, TheOverviewAndRmsHelpNameThem) {
  const std::string help = RunInProcess({"--help"}).Out;
  for (const char *command : {"trash", "restore", "empty-trash"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
  EXPECT_NE(RunInProcess({"rm", "--help"}).Out.find("--purge"), std::string::npos);
}

} // namespace
