// File > Export > HTML... and PDF...: the whole notebook or the selected branch, written where the
// user says, for the owner only; nothing written when they cancel.
#include "mainformfixture.h"

#include "core/io/ufileio.h"

#include <QApplication>
#include <QTest>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

class MainFormExport : public TMainFormTest {
protected:
  void SetUp() override {
    Start();
    TDataModel &model = *Form->Model();
    Root()->GetChild(0)->Title = "Alpha <&>";
    Root()->GetChild(0)->Content = "see [[Beta]]";
    Beta = model.AddNode(nullptr, "Beta");
    Beta->Content = "| a | b |\n|---|---|\n| 1 | 2 |";
    model.AddNode(Beta, "Gamma")->Content = "back to [[Alpha <&>]]";
    Form->BuildTree();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  std::string Read(const std::string &file) const {
    std::string data;
    const TFileDescriptor fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd) << file;
    EXPECT_EQ(ReadAll(fd.Get(), data), 0);
    return data;
  }

  TEntryTreeNode *Beta = nullptr;
};

TEST_F(MainFormExport, HtmlOfTheNotebookOrOfTheSelectedBranch) {
  const struct {
    int Choice; // the whole notebook or the selected entry
    bool HasAlpha;
  } cases[] = {{0, true}, {1, false}};
  for (const auto &item : cases) {
    const std::string file =
        (Home.Path() / ("page" + std::to_string(item.Choice) + ".html")).string();
    Form->SelectEntry(Beta, false);
    QApplication::processEvents();
    Seam.QueueChoice(item.Choice);
    Seam.QueueSaveFile(QString::fromStdString(file));
    Action("ActionExportHtml")->trigger();
    const std::string html = Read(file);
    EXPECT_THAT(html, testing::HasSubstr(">Beta</h1>\n<table>"));
    EXPECT_THAT(html, testing::HasSubstr("<h2 id="));
    EXPECT_EQ(html.find("Alpha &lt;&amp;&gt;</h1>") != std::string::npos, item.HasAlpha)
        << item.Choice;
    // The link leads to the heading where Alpha is on the page, and is plain text where not.
    EXPECT_EQ(html.find("back to <a href=\"#e1\">Alpha &lt;&amp;&gt;</a>") != std::string::npos,
              item.HasAlpha);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

TEST_F(MainFormExport, CancellingWritesNothingAndAPdfIsAPdf) {
  const std::string file = (Home.Path() / "notes.pdf").string();
  Form->SelectEntry(Beta, false);
  QApplication::processEvents();
  Seam.QueueChoice(2); // Cancel
  Action("ActionExportPdf")->trigger();
  Seam.QueueChoice(0);
  Seam.QueueSaveFile(std::nullopt);
  Action("ActionExportPdf")->trigger();
  EXPECT_FALSE(std::filesystem::exists(file));

  Seam.QueueChoice(1);
  Seam.QueueSaveFile(QString::fromStdString(file));
  Action("ActionExportPdf")->trigger();
  EXPECT_THAT(Read(file), testing::StartsWith("%PDF-"));
  EXPECT_EQ(Seam.Requests().back().FileOptions.DefaultExtension, "pdf");
}

} // namespace
