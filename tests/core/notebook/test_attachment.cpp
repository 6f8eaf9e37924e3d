// The attachment helpers: safe names, types, unique names and the size limits.
#include "core/notebook/uattachment.h"
#include "core/notebook/uentrytreenode.h"
#include "core/settings/usettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(Attachment, CleanNamesCannotLeaveTheirFolder) {
  // The long inputs show a limit of 200 bytes that never splits a UTF-8 character. In the first,
  // 150 + 4 + 46 bytes make exactly 200; in the second, the two bytes of the last letter would end
  // at 201, so it is dropped whole and 199 remain.
  const struct {
    std::string In, Out;
  } cases[] = {
      {"photo.png", "photo.png"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\doc.pdf", "doc.pdf"},
      {"/abs/", "attachment"},
      {"..", "attachment"},
      {".", "attachment"},
      {"  a\tb\nc\x7F.txt  ", "abc.txt"},
      {"", "attachment"},
      {std::string(150, 'a') + "\xC3\xA4\xC3\xA4" + std::string(100, 'b'),
       std::string(150, 'a') + "\xC3\xA4\xC3\xA4" + std::string(46, 'b')},
      {std::string(199, 'a') + "\xC3\xA4", std::string(199, 'a')},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CleanAttachmentName(c.In), c.Out) << c.In;
}

TEST(Attachment, MediaTypesAndUniqueNames) {
  EXPECT_EQ(MediaTypeForName("a.JPG"), "image/jpeg");
  EXPECT_EQ(MediaTypeForName("a.tar.gz"), "application/octet-stream");
  // A leading dot starts a name, not an extension.
  EXPECT_EQ(MediaTypeForName(".png"), "application/octet-stream");
  EXPECT_TRUE(IsImageMediaType("image/png"));
  EXPECT_FALSE(IsImageMediaType("image/svg+xml"));

  TEntryTreeNode entry("e");
  entry.Attachments = {{"a.png", "image/png", {}}, {"a (2).png", "image/png", {}}, {"b", "", {}}};
  // "a (2).png" is taken as well, so counting goes on to 3, and the number goes before the
  // extension.
  EXPECT_EQ(UniqueAttachmentName(entry, "a.png"), "a (3).png");
  EXPECT_EQ(UniqueAttachmentName(entry, "b"), "b (2)");
  EXPECT_EQ(UniqueAttachmentName(entry, "c.png"), "c.png");
}

TEST(Attachment, LimitsCountTheWholeNotebookAndComeFromTheSettings) {
  TEntryTreeNode root("r");
  TEntryTreeNode *a = root.AddChild(std::make_unique<TEntryTreeNode>("a"));
  a->Attachments = {{"x", "", std::vector<uint8_t>(600)}};
  a->AddChild(std::make_unique<TEntryTreeNode>("b"))->Attachments = {
      {"y", "", std::vector<uint8_t>(300)}};
  const TAttachmentLimits limits{500, 1000};
  EXPECT_EQ(AttachmentBytes(root), 900u);
  // The tree holds 600 + 300 bytes, so 100 more reach the limit of 1000 exactly and still fit.
  EXPECT_EQ(CheckAttachmentSize(root, 100, limits), TAttachmentRefusal::None);
  EXPECT_EQ(CheckAttachmentSize(root, 101, limits), TAttachmentRefusal::NotebookTooLarge);
  // The last argument is the size being replaced: 900 - 300 + 400 is again 1000.
  EXPECT_EQ(CheckAttachmentSize(root, 400, limits, 300), TAttachmentRefusal::None);
  // Replacing all 900 bytes leaves ample room in the notebook, so only the limit of 500 per file
  // can refuse this.
  EXPECT_EQ(CheckAttachmentSize(root, 501, limits, 900), TAttachmentRefusal::FileTooLarge);

  const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / "attach-home";
  std::filesystem::create_directories(home / ".config/Hushleaf");
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // they are read.
  std::ofstream(home / ".config/Hushleaf/settings.properties")
      << "attachment.file.max.megabytes=3\nattachment.notebook.max.megabytes=x\n";
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  // Without the reset, settings loaded earlier from the old HOME could still answer.
  ResetSettingsStore();
  const TAttachmentLimits stored = GetAttachmentLimits();
  EXPECT_EQ(stored.FileBytes, 3u << 20);
  // "x" is no number, so this limit falls back to its default while the valid one beside it still
  // counts.
  EXPECT_EQ(stored.NotebookBytes, uint64_t(TAttachmentLimits::DefaultNotebookMegabytes) << 20);
  ::setenv("HOME", oldHome.c_str(), 1);
  // Later tests must not see the limits read from the temporary home.
  ResetSettingsStore();
}

} // namespace
