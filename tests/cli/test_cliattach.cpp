// Attachments from the terminal: attach, detach, cat --attachment, and their way through JSON and
// Markdown export and import, byte for byte.
#include "clitestsupport.h"

#include "cli/uclimarkdown.h"
#include "core/notebook/uattachment.h"
#include "core/settings/usettings.h"
#include "support/inchild.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

// Every byte value, several times over.
std::string EveryByte() {
  std::string bytes;
  // XOR with a fixed round reorders the 256 values without losing one: round 0 counts 0, 1, 2, 3,
  // round 1 gives 1, 0, 3, 2. The result is 768 bytes, with NUL, line feeds and invalid UTF-8
  // among them.
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b)
      bytes += static_cast<char>(b ^ round);
  return bytes;
}

// The iterators carry embedded NUL bytes along. A literal passed in becomes a std::string first
// and so ends at its first NUL.
std::vector<uint8_t> AsData(const std::string &bytes) {
  return {bytes.begin(), bytes.end()};
}

// name=bytes for every attachment below root, in tree order, one a line.
std::string AttachmentsText(const TEntryTreeNode &root) {
  std::string out;
  std::vector<const TEntryTreeNode *> pending{&root};
  while (!pending.empty()) {
    const TEntryTreeNode *node = pending.back();
    pending.pop_back();
    for (const TAttachment &a : node->Attachments)
      out += node->Title + ":" + a.Name + "|" + a.MediaType + "=" +
             std::string(a.Data.begin(), a.Data.end()) + "\n";
    // Pushed last to first, so that the first child is popped next and its whole subtree comes
    // before its siblings. For SmallModel the stack holds Home, Home, Work; Work is popped, Plans
    // goes on top, and the order is Work, Plans, Home, Home.
    for (int i = node->ChildCount() - 1; i >= 0; --i)
      pending.push_back(node->GetChild(i));
  }
  return out;
}

class CliAttach : public testing::Test {
protected:
  void SetUp() override {
    // Settings outlive a single command in this process. Resetting before and after each test
    // keeps the limits one test sets from reaching the next.
    ResetSettingsStore();
    SaveModel(*SmallModel(), Notebook, "secret");
  }
  void TearDown() override { ResetSettingsStore(); }

  TCliRun Run(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.end(), {"--password-file", Password});
    return RunInProcess(args, input);
  }

  TTempHome Home;
  TTempDir Dir;
  // Exports go here and not into Dir, because tests compare the full contents of both folders. Dir
  // has to be declared before Notebook and Password, whose initializers use it.
  TTempDir Out;
  const std::string Notebook = Dir.File("notes.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

TEST_F(CliAttach, AttachCatAndDetachKeepEveryByte) {
  const std::string binary = Dir.File("every byte.bin");
  WriteWholeFile(binary, EveryByte());
  // The steps run in order on one notebook, each on what the former ones saved. Attaching the same
  // file twice yields a second name with " (2)" before the extension, "../typed.txt" keeps its
  // last part, and the second detach finds nothing. An unknown or ambiguous entry or attachment is
  // status 2, an unreadable input file status 3.
  const struct {
    std::vector<std::string> Args;
    std::string Input;
    int Status;
    std::string Out;
  } steps[] = {
      {{"attach", Notebook, "Work", binary}, "", 0, "every byte.bin\n"},
      {{"attach", Notebook, "Work", binary}, "", 0, "every byte (2).bin\n"},
      {{"attach", Notebook, "Work/Plans", "-", "--name", "../typed.txt"},
       "typed",
       0,
       "typed.txt\n"},
      {{"cat", "--attachment", "every byte.bin", Notebook, "Work"}, "", 0, EveryByte()},
      {{"cat", "--attachment", "typed.txt", Notebook, "Work/Plans"}, "", 0, "typed"},
      {{"cat", Notebook, "Work"}, "", 0, "Buy MILK on the way\nand bread\n"},
      {{"detach", Notebook, "Work", "every byte (2).bin"}, "", 0, ""},
      {{"detach", Notebook, "Work", "every byte (2).bin"}, "", 2, ""},
      {{"cat", "--attachment", "every byte (2).bin", Notebook, "Work"}, "", 2, ""},
      {{"attach", Notebook, "Nowhere", binary}, "", 2, ""},
      {{"attach", Notebook, "Home", binary}, "", 2, ""}, // two entries of that title
      {{"attach", Notebook, "Work", Dir.File("missing")}, "", 3, ""},
  };
  for (const auto &step : steps) {
    const TCliRun run = Run(step.Args, step.Input);
    const std::string what = testing::PrintToString(step.Args);
    EXPECT_EQ(run.Status, step.Status) << what << run.Err;
    EXPECT_EQ(run.Out, step.Out) << what;
  }
  EXPECT_EQ(AttachmentsText(*LoadModel(Notebook, "secret")->Root()),
            "Work:every byte.bin|application/octet-stream=" + EveryByte() +
                "\nPlans:typed.txt|text/plain=typed\n");
  // Nothing of the bytes was left anywhere else.
  EXPECT_EQ(FolderListing(Dir.Path()),
            (std::vector<std::string>{"every byte.bin", "notes.hushleaf", "pw"}));
}

TEST_F(CliAttach, SizesPastTheSettingsAreRefusedWithTheirName) {
  fs::create_directories(Home.Path() / ".config/Hushleaf");
  WriteWholeFile((Home.Path() / ".config/Hushleaf/settings.properties").string(),
                 "attachment.file.max.megabytes=1\nattachment.notebook.max.megabytes=2\n");
  ResetSettingsStore();
  // A megabyte here is 1 << 20 = 1048576 bytes and the limits are inclusive: fits is exactly that
  // long and is accepted, while big is one byte longer and refused.
  const std::string mib = std::string(1 << 20, 'x');
  const std::string big = Dir.File("big"), fits = Dir.File("fits");
  WriteWholeFile(big, mib + "x");
  WriteWholeFile(fits, mib);
  const TCliRun tooLarge = Run({"attach", Notebook, "Work", big});
  EXPECT_EQ(tooLarge.Status, 2);
  EXPECT_THAT(tooLarge.Err, HasSubstr("attachment.file.max.megabytes"));
  EXPECT_EQ(Run({"attach", Notebook, "Work", fits}).Status, 0);
  EXPECT_EQ(Run({"attach", Notebook, "Home\\#1", fits}).Status, 0);
  // Within the limit for one file, so it is the total that refuses it: 2 MiB are stored already
  // and a third would pass the 2 allowed.
  const TCliRun full = Run({"attach", Notebook, "Work/Plans", fits});
  EXPECT_EQ(full.Status, 2);
  EXPECT_THAT(full.Err, HasSubstr("attachment.notebook.max.megabytes"));
  EXPECT_EQ(AttachmentBytes(*LoadModel(Notebook, "secret")->Root()), 2u << 20);
}

// A notebook whose attachments try the corners of names and bytes.
void SaveWithAttachments(const std::string &notebook) {
  auto model = SmallModel();
  TEntryTreeNode *work = model->Root()->GetChild(0);
  // The order matters to the Markdown test: "a:b" comes first and takes the file name a_b, so the
  // attachment really called "a_b" has to give way and becomes 2-a_b.
  work->Attachments = {{"every.bin", "application/octet-stream", AsData(EveryByte())},
                       {"empty", "text/plain", {}},
                       // Names another writer might store: reading keeps their last part.
                       {"../../escape", "a/b", AsData("up")},
                       {"/etc/passwd", "x/y", AsData("root")},
                       // Names that no file system takes as they are.
                       {"...", "x/y", AsData("dots")},
                       {"notes.md", "text/markdown", AsData("# not an entry")},
                       {"a:b", "x/y", AsData("1")},
                       {"a_b", "x/y", AsData("2")}};
  work->GetChild(0)->Attachments = {{"Grüße.png", "image/png", AsData("\x89PNG")}};
  SaveModel(*model, notebook, "secret");
}

TEST_F(CliAttach, JsonExportAndImportKeepAttachmentsByteForByte) {
  SaveWithAttachments(Notebook);
  const std::string json = Out.File("notes.json");
  ASSERT_EQ(Run({"export", Notebook, "--json", json}).Status, 0);
  EXPECT_THAT(ReadWholeFile(json),
              HasSubstr("\"attachments\": [\n        {\n          \"name\": \"every.bin\",\n"
                        "          \"type\": \"application/octet-stream\",\n"
                        "          \"data\": \"AAECAwQF"));
  const std::string copy = Dir.File("copy.hushleaf");
  const TCliRun imported = Run({"import", "--json", json, "--output", copy});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  // Both sides are loaded from files, since reading shortens names such as "../../escape". The
  // model built in memory still has the long ones and would not match.
  EXPECT_EQ(AttachmentsText(*LoadModel(copy, "secret")->Root()),
            AttachmentsText(*LoadModel(Notebook, "secret")->Root()));
}

TEST_F(CliAttach, JsonAttachmentsOfTheWrongShapeAreRefused) {
  // One fault per case: a Base64 text of three characters, one with a character outside the
  // alphabet, a missing "data", a missing "name", a name that is a number, elements that are not
  // objects, and an object in place of the array. "AA==" is valid, so where it appears the data is
  // not what is refused.
  const struct {
    std::string Attachments, Message;
  } cases[] = {
      {"[{\"name\": \"a\", \"data\": \"AA=\"}]", "is not Base64"},
      {"[{\"name\": \"a\", \"data\": \"A*==\"}]", "is not Base64"},
      {"[{\"name\": \"a\"}]", "without a \"name\" and \"data\""},
      {"[{\"data\": \"AA==\"}]", "without a \"name\" and \"data\""},
      {"[{\"name\": 1, \"data\": \"AA==\"}]", "\"name\" of an attachment of the entry \"e\""},
      {"[\"AA==\"]", "an attachment is not an object"},
      {"[[]]", "an attachment is not an object"},
      {"{}", "\"attachments\" of the entry \"e\" is an object, not an array"},
  };
  for (const auto &c : cases) {
    const std::string json = "{\"title\": \"r\", \"children\": [{\"title\": \"e\", "
                             "\"attachments\": " +
                             c.Attachments + "}]}";
    const std::string copy = Dir.File("copy.hushleaf");
    const TCliRun run = Run({"import", "--json", "-", "--output", copy}, json);
    EXPECT_EQ(run.Status, 1) << c.Attachments;
    EXPECT_THAT(run.Err, HasSubstr(c.Message)) << c.Attachments;
    EXPECT_FALSE(fs::exists(copy)) << c.Attachments;
  }
}

TEST_F(CliAttach, MarkdownExportWritesAttachmentsBesideTheirEntryAndNowhereElse) {
  SaveWithAttachments(Notebook);
  const std::string folder = Out.File("md");
  ASSERT_EQ(Run({"export", Notebook, "--markdown", folder}).Status, 0);
  std::set<std::string> below;
  for (const auto &item : fs::recursive_directory_iterator(Out.Path()))
    below.insert(fs::relative(item.path(), Out.Path()).string());
  // An attachment's file is its entry's file name without ".md", then a dot and the cleaned name.
  // "..." has nothing usable left and becomes "file", and "notes.md" gains ".attachment" so that
  // import does not take it for an entry. The walk starts at Out and not at md, so a file written
  // beside the folder would show up too.
  const std::set<std::string> expected = {
      "md",
      "md/001-Work.md",
      "md/001-Work.every.bin",
      "md/001-Work.empty",
      "md/001-Work.escape",
      "md/001-Work.passwd",
      "md/001-Work.file",
      "md/001-Work.notes.md.attachment",
      "md/001-Work.a_b",
      "md/001-Work.2-a_b",
      "md/001-Work",
      "md/001-Work/001-Plans.md",
      "md/001-Work/001-Plans.Grüße.png",
      "md/002-Home.md",
      "md/003-Home.md",
  };
  EXPECT_EQ(below, expected);
  EXPECT_EQ(ReadWholeFile(folder + "/001-Work.every.bin"), EveryByte());

  // Import takes them back, under their file names, with types from those names.
  const std::string copy = Dir.File("copy.hushleaf");
  const TCliRun imported = Run({"import", "--markdown", folder, "--output", copy});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(imported.Err, "");
  // The attachments return in file name order, not in the order they were stored. Markdown export
  // does not keep the media types: "empty" was text/plain and, having no extension, comes back as
  // application/octet-stream. The suffix ".attachment" is taken off again, which gives notes.md
  // its type.
  EXPECT_EQ(AttachmentsText(*LoadModel(copy, "secret")->Root()),
            "Work:2-a_b|application/octet-stream=2\n"
            "Work:a_b|application/octet-stream=1\n"
            "Work:empty|application/octet-stream=\n"
            "Work:escape|application/octet-stream=up\n"
            "Work:every.bin|application/octet-stream=" +
                EveryByte() +
                "\n"
                "Work:file|application/octet-stream=dots\n"
                "Work:notes.md|text/markdown=# not an entry\n"
                "Work:passwd|application/octet-stream=root\n"
                "Plans:Grüße.png|image/png=\x89PNG\n");
}

TEST_F(CliAttach, MarkdownExportKeepsEvenUncleanedNamesInsideTheFolder) {
  // Names as no reader hands them over, straight to the export.
  TEntryTreeNode root("root");
  TEntryTreeNode *entry = root.AddChild(std::make_unique<TEntryTreeNode>("e"));
  for (const char *name : {"../../up", "/etc/passwd", "a/../../b", "..", "\\x\\..\\y"})
    entry->Attachments.push_back({name, "x/y", AsData(name)});
  const fs::path folder = Out.Path() / "direct";
  ExportMarkdown(root, folder.string(), false);
  std::set<std::string> below;
  for (const auto &item : fs::recursive_directory_iterator(Out.Path()))
    below.insert(fs::relative(item.path(), Out.Path()).string());
  // Here separators are replaced and not cut at: "../../up" becomes ".._.._up", which after
  // "001-e." gives "001-e..._.._up". Without a separator the dots are part of one plain file name.
  // Backslashes are treated like slashes, and ".." alone becomes "file".
  EXPECT_EQ(below, (std::set<std::string>{"direct", "direct/001-e.md", "direct/001-e..._.._up",
                                          "direct/001-e._etc_passwd", "direct/001-e.a_.._.._b",
                                          "direct/001-e.file", "direct/001-e._x_.._y"}));
}

} // namespace
