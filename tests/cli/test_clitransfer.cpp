// Export and import: round trips on awkward titles and bodies, and an export that stays inside
// its folder.
#include "clitestsupport.h"

#include "core/notebook/udatamodel.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

// Paths come back relative to the folder and in a set, so the order in which the file system hands
// them out has no effect on a comparison. The folder itself is not in the result, and an empty
// folder gives an empty set.
std::set<std::string> FilesBelow(const fs::path &folder) {
  std::set<std::string> names;
  // Folders get a trailing slash, so "001-a_b/" and "001-a_b.md" are told apart by more than their
  // names. is_directory() follows links, so the symlink test is needed to keep a link to a folder
  // from being listed as a real one; the iterator does not descend into such links by default.
  for (const auto &item : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(item.path(), folder).string() +
                 (item.is_directory() && !item.is_symlink() ? "/" : ""));
  return names;
}

// Each test gets a new fixture with two separate folders: Dir for notebooks and the password file,
// Out for exports. That separation lets a test list everything in Out and find nothing but what
// the export wrote.
class CliTransfer : public testing::Test {
protected:
  // Every test starts from the awkward tree. Tests that need another one save it over the same
  // Notebook path, with the same password, so that Run keeps working.
  void SetUp() override { SaveModel(*AwkwardModel(), Notebook, "secret"); }

  // The arguments are taken by value, so the password option is added to a copy and a caller's
  // list stays as it was. It goes last, after the positional arguments, which the parser allows.
  // The input is what a command reads when it is given "-" as its source.
  TCliRun Run(std::vector<std::string> args, const std::string &input = "") {
    args.insert(args.end(), {"--password-file", Password});
    return RunInProcess(args, input);
  }

  TTempDir Dir;
  TTempDir Out; // the only place exports may write to
  // Members are initialised in the order they are declared: Dir has to stand above Notebook and
  // Password, which are built from its path.
  const std::string Notebook = Dir.File("awkward.hushleaf");
  const std::string Password = PasswordFile(Dir.Path(), "pw", "secret");
};

// The tree goes out to a folder and comes back into a second notebook, and both are then compared
// as text. The empty error output matters as much as the status: skipped files are reported there
// while the command still ends with 0.
TEST_F(CliTransfer, MarkdownExportThenImportGivesBackTheSameTree) {
  const std::string folder = Out.File("md");
  const TCliRun exported = Run({"export", Notebook, "--markdown", folder});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  const std::string copy = Dir.File("copy.hushleaf");
  const TCliRun imported = Run({"import", "--markdown", folder, "--output", copy});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(imported.Err, "");
  EXPECT_EQ(TreeText(*LoadModel(copy, "secret")->Root()),
            TreeText(*LoadModel(Notebook, "secret")->Root()));
}

// Each name is a three-digit position among its siblings, then the title made safe; children go
// into a folder named like their parent's file. So "../../escape", the third child of the first
// entry "a/b", becomes "001-a_b/003-.._.._escape.md". A title with nothing usable left leaves the
// bare number, as in "005.md".
TEST_F(CliTransfer, MarkdownFilesAreNumberedSafeAndStayInsideTheFolder) {
  const std::string folder = Out.File("md");
  ASSERT_EQ(Run({"export", Notebook, "--markdown", folder}).Status, 0);
  // The two top-level entries titled "Same" show why the number is needed: without it both would
  // claim "Same.md" and one would be lost.
  const std::set<std::string> expected = {
      "001-a_b.md",
      "001-a_b/",
      "001-a_b/001.md",
      "001-a_b/002.md",
      "001-a_b/003-.._.._escape.md",
      "002-Same.md",
      "003-Same.md",
      "003-Same/",
      "003-Same/001-Same.md",
      "004-Grüße, 日本.md",
      "005.md",
      "006-back_slash_.md",
      "007-_.md",
      "008-# Title _&_ _quoted_.md",
  };
  EXPECT_EQ(FilesBelow(folder), expected);
  std::set<std::string> everything = {"md/"}; // nothing beside the folder, nothing above it
  for (const std::string &name : expected)
    everything.insert("md/" + name);
  EXPECT_EQ(FilesBelow(Out.Path()), everything);
  // The title is written as a heading of its own above the body, even where the body starts with
  // something that looks like one. Import takes the first heading as the title, so the second
  // stays in the body. No line break is added at the end, as that would change the body on the way
  // back.
  EXPECT_EQ(ReadWholeFile(folder + "/001-a_b.md"),
            "# a/b\n\n# starts like a heading\nand ends without a line break");
  struct stat info {};
  ASSERT_EQ(stat((folder + "/005.md").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u); // plaintext is for the owner only
}

// Links between entries become relative links between the exported files, across branches and
// through names that had to be made safe; a broken link stays as written.
TEST_F(CliTransfer, MarkdownExportTurnsEntryLinksIntoRelativeLinks) {
  TDataModel model;
  model.Clear();
  // A null parent puts the entry at the top level; the inner call makes "Work" there and the outer
  // one hangs "Plans" below it. The order of these calls decides the numbers in the file names:
  // Work is 001, Home 002 and "a/b?" 003.
  TEntryTreeNode *plans = model.AddNode(model.AddNode(nullptr, "Work"), "Plans");
  // One body holds the different cases: a path from the top with a label, a title whose slash is
  // escaped, a link to no entry, and a link inside backticks, which is code and has to stay as
  // typed.
  model.AddNode(plans, "2027 & beyond")->Content =
      "see [[/Home/Grüße, 日本|home]], [[a\\/b?]] and [[Missing]]\n`[[a\\/b?]]`\n";
  model.AddNode(model.AddNode(nullptr, "Home"), "Grüße, 日本")->Content =
      "back to [[Plans/2027 & beyond]]";
  // The label has escaped square brackets. They must still be escaped in the exported link, or
  // they would end its text early.
  model.AddNode(nullptr, "a/b?")->Content = "[[Work|the \\[work\\]]]";
  SaveModel(model, Notebook, "secret");
  const std::string folder = Out.File("md");
  ASSERT_EQ(Run({"export", Notebook, "--markdown", folder}).Status, 0);
  // "2027 & beyond" lies two folders deep, so its links climb with "../../" before going down
  // again. The target is the file name in percent-encoded UTF-8: "ü" turns into %C3%BC, a comma
  // into %2C and a space into %20. Without a label the title of the entry becomes the link text,
  // so [[Plans/2027 & beyond]] shows "2027 & beyond"; that link also shows that a path need not
  // start at the top level.
  const struct {
    const char *File, *Text;
  } files[] = {
      {"001-Work/001-Plans/001-2027 & beyond.md",
       "# 2027 & beyond\n\nsee "
       "[home](../../002-Home/001-Gr%C3%BC%C3%9Fe%2C%20%E6%97%A5%E6%9C%AC.md), "
       "[a/b?](../../003-a_b_.md) and [[Missing]]\n`[[a\\/b?]]`\n"},
      {"002-Home/001-Grüße, 日本.md", "# Grüße, 日本\n\nback to [2027 & "
                                      "beyond](../001-Work/001-Plans/001-2027%20%26%20beyond.md)"},
      {"003-a_b_.md", "# a/b?\n\n[the \\[work\\]](001-Work.md)"},
  };
  for (const auto &file : files)
    EXPECT_EQ(ReadWholeFile(folder + "/" + file.File), file.Text) << file.File;
}

// The same text is compared along several ways: written to a file, written to standard output,
// exported again from the imported copy, and read from standard input.
TEST_F(CliTransfer, JsonExportThenImportGivesBackTheSameTree) {
  const std::string json = Out.File("notes.json");
  ASSERT_EQ(Run({"export", Notebook, "--json", json}).Status, 0);
  const std::string text = ReadWholeFile(json);
  // The outer object is the root of the tree, with the top-level entries as its children. The
  // exact line breaks and the two-space indent are fixed here, so a change of layout fails this
  // test.
  EXPECT_THAT(text, testing::StartsWith("{\n  \"title\": \"Notebook\",\n  \"content\": \"\",\n"
                                        "  \"children\": [\n    {\n      \"title\": \"a/b\",\n"));
  // "-" stands for standard output, and what arrives there must be the same bytes as in the file,
  // with no message mixed in.
  EXPECT_EQ(Run({"export", Notebook, "--json", "-"}).Out, text);

  const std::string copy = Dir.File("copy.hushleaf");
  ASSERT_EQ(Run({"import", "--json", json, "--output", copy}).Status, 0);
  EXPECT_EQ(TreeText(*LoadModel(copy, "secret")->Root()),
            TreeText(*LoadModel(Notebook, "secret")->Root()));
  EXPECT_THAT(text, HasSubstr("\"id\": \""));
  EXPECT_EQ(Run({"export", copy, "--json", "-"}).Out, text); // the identifiers came along
  const std::string fromStdin = Dir.File("stdin.hushleaf");
  const TCliRun piped = Run({"import", "--json", "-", "--output", fromStdin}, text);
  ASSERT_EQ(piped.Status, 0) << piped.Err;
  EXPECT_EQ(TreeText(*LoadModel(fromStdin, "secret")->Root()),
            TreeText(*LoadModel(Notebook, "secret")->Root()));
}

TEST_F(CliTransfer, HtmlExportWritesTheNotebookOrOneBranchAsOnePage) {
  // The small tree replaces the awkward one: Work with Plans below it, then two entries titled
  // Home.
  SaveModel(*SmallModel(), Notebook, "secret");
  const std::string page = Out.File("notes.html");
  const TCliRun whole = Run({"export", "--html", page, Notebook});
  ASSERT_EQ(whole.Status, 0) << whole.Err;
  const std::string html = ReadWholeFile(page);
  // For a whole notebook the page is named after its file without the extension, here "awkward";
  // for a branch, further down, it takes the title of the entry.
  EXPECT_THAT(html, HasSubstr("<title>awkward</title>"));
  // The heading level is the depth within what is exported, and the ids count the entries in page
  // order. Work is e1, Plans e2 and the two Homes e3 and e4. When Plans is exported alone it
  // becomes an h1 with the id e1.
  EXPECT_THAT(html, HasSubstr("<h2 id=\"e2\">Plans</h2>\n<p>nothing about dairy</p>"));
  EXPECT_THAT(html, HasSubstr("<h1 id=\"e4\">Home</h1>\n<p>second home</p>"));
  struct stat info {};
  ASSERT_EQ(stat(page.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const TCliRun branch = Run({"export", "--html", "-", Notebook, "Work/Plans"});
  ASSERT_EQ(branch.Status, 0) << branch.Err;
  EXPECT_THAT(branch.Out, HasSubstr("<title>Plans</title>"));
  EXPECT_THAT(branch.Out, HasSubstr("<h1 id=\"e1\">Plans</h1>"));
  // The name of the parent must not show up anywhere in the page, neither in a heading nor as a
  // path.
  EXPECT_THAT(branch.Out, Not(HasSubstr("Work")));

  // The same page in pages, painted by the module the command loads.
  const std::string pdf = Out.File("notes.pdf");
  const TCliRun printed = Run({"export", "--pdf", pdf, Notebook, "Work"});
  ASSERT_EQ(printed.Status, 0) << printed.Err;
  EXPECT_EQ(printed.Err, "");
  // rfind with a start position of 0 can match at the very beginning or not at all, so a result of
  // 0 means "starts with".
  EXPECT_EQ(ReadWholeFile(pdf).rfind("%PDF-", 0), 0u);

  // The first row relies on the page written above, which is now an existing file in the way. The
  // others are two formats at once, a branch given to the JSON export, which takes the whole
  // notebook, and a path that leads to no entry. Each ends with 2, and its Message has to be in
  // the error text.
  const struct {
    std::vector<std::string> Args;
    const char *Message;
  } refused[] = {
      {{"export", Notebook, "--html", page}, "--force"},
      {{"export", Notebook, "--html", "-", "--json", "-"}, "give one of"},
      {{"export", Notebook, "--json", "-", "Work"}, "usage"},
      {{"export", Notebook, "--html", "-", "Nowhere"}, "Nowhere"},
  };
  for (const auto &run : refused) {
    const TCliRun result = Run(run.Args);
    EXPECT_EQ(result.Status, 2) << run.Message;
    EXPECT_THAT(result.Err, HasSubstr(run.Message));
  }
}

// "keep" marks a file that was there before. Each export is run twice, first without --force,
// where the mark must survive, then with it, where the mark must be gone.
TEST_F(CliTransfer, NothingIsWrittenOverExistingFilesWithoutForce) {
  const std::string json = Out.File("notes.json");
  WriteWholeFile(json, "keep");
  const TCliRun refused = Run({"export", Notebook, "--json", json});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_THAT(refused.Err, HasSubstr("--force"));
  EXPECT_EQ(ReadWholeFile(json), "keep");
  EXPECT_EQ(Run({"export", Notebook, "--json", json, "--force"}).Status, 0);
  EXPECT_NE(ReadWholeFile(json), "keep");

  const std::string folder = Out.File("md");
  fs::create_directory(folder);
  // This is the name the export gives to the first entry, so the two are sure to collide.
  WriteWholeFile(folder + "/001-a_b.md", "keep");
  EXPECT_EQ(Run({"export", Notebook, "--markdown", folder}).Status, 2);
  EXPECT_EQ(ReadWholeFile(folder + "/001-a_b.md"), "keep");
  EXPECT_EQ(Run({"export", Notebook, "--markdown", folder, "--force"}).Status, 0);
  EXPECT_NE(ReadWholeFile(folder + "/001-a_b.md"), "keep");

  const std::string before = ReadWholeFile(Notebook);
  // By now the JSON file holds a good export from the forced run, so the refusal comes from the
  // existing output and not from the input. The notebook is compared byte by byte, since even
  // saving the same tree again would be a change.
  const TCliRun import = Run({"import", "--json", json, "--output", Notebook});
  EXPECT_EQ(import.Status, 2);
  EXPECT_EQ(ReadWholeFile(Notebook), before);
}

// Both exports run with --force, so what stops them is the link and not the check for existing
// files. The status tells these apart: 3 here, where an existing file without --force gives 2.
TEST_F(CliTransfer, ExportNeverFollowsALinkPlantedInTheFolder) {
  TTempDir elsewhere;
  const std::string victim = elsewhere.File("victim");
  WriteWholeFile(victim, "untouched");
  const std::string folder = Out.File("md");
  fs::create_directory(folder);
  // The link has the name that the second top-level entry is going to get; writing through it
  // would change the victim in the other folder.
  fs::create_symlink(victim, folder + "/002-Same.md");
  const TCliRun fileLink = Run({"export", Notebook, "--markdown", folder, "--force"});
  EXPECT_EQ(fileLink.Status, 3);
  EXPECT_THAT(fileLink.Err, HasSubstr("002-Same.md"));
  EXPECT_EQ(ReadWholeFile(victim), "untouched");

  // A link in place of a child folder.
  const std::string second = Out.File("md2");
  fs::create_directory(second);
  // "001-a_b" is where the children of the first entry go. If the link were followed, their files
  // would turn up beside the victim.
  fs::create_directory_symlink(elsewhere.Path(), second + "/001-a_b");
  const TCliRun folderLink = Run({"export", Notebook, "--markdown", second, "--force"});
  EXPECT_EQ(folderLink.Status, 3);
  EXPECT_EQ(FilesBelow(elsewhere.Path()), std::set<std::string>{"victim"});
}

// The JSON export is the plain text of a notebook: never through a link planted at its name, and
// for its owner only, also where it replaces a file that others could read.
TEST_F(CliTransfer, JsonExportRefusesLinksAndIsForTheOwnerOnly) {
  TTempDir elsewhere;
  const std::string victim = elsewhere.File("victim");
  WriteWholeFile(victim, "untouched");
  chmod(victim.c_str(), 0644);
  const std::string link = Out.File("link.json");
  fs::create_symlink(victim, link);
  const TCliRun refused = Run({"export", Notebook, "--json", link, "--force"});
  EXPECT_EQ(refused.Status, 3);
  EXPECT_THAT(refused.Err,
              HasSubstr("link.json: something that is not a plain file is in the way"));
  EXPECT_EQ(ReadWholeFile(victim), "untouched");
  // The link has to be left in place as well: it is neither followed nor replaced by a regular
  // file.
  EXPECT_TRUE(fs::is_symlink(link));

  const std::string fresh = Out.File("fresh.json"), shared = Out.File("shared.json");
  WriteWholeFile(shared, "readable by all");
  chmod(shared.c_str(), 0644);
  ASSERT_EQ(Run({"export", Notebook, "--json", fresh}).Status, 0);
  ASSERT_EQ(Run({"export", Notebook, "--json", shared, "--force"}).Status, 0);
  // Both files must end up with exactly 0600, the new one and the one that was 0644 before.
  // Comparing each with the fresh export shows that nothing of the old text is left in the
  // replaced file.
  for (const std::string &file : {fresh, shared}) {
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << file;
    EXPECT_EQ(ReadWholeFile(file), ReadWholeFile(fresh));
  }
}

TEST_F(CliTransfer, ImportReadsHandWrittenFolders) {
  const std::string folder = Out.File("hand");
  // A folder holds the children of the note with the same name, so "idea.md" in here becomes a
  // child of "2-Projects.md".
  fs::create_directories(folder + "/2-Projects");
  WriteWholeFile(folder + "/10-Later.md", "# Later\n\nten");
  WriteWholeFile(folder + "/2-Projects.md", "# Projects\n\ntwo");
  // Without a heading the title comes from the file name, and the whole text is kept as the body.
  WriteWholeFile(folder + "/2-Projects/idea.md", "no heading here\n");
  WriteWholeFile(folder + "/1-First.md", "# First\n\none");
  WriteWholeFile(folder + "/notes.txt", "not Markdown");
  WriteWholeFile(folder + "/.hidden.md", "# Hidden\n");
  // The link ends in .md and its target exists, so being a link is the one reason to skip it.
  fs::create_symlink(Notebook, folder + "/3-link.md");
  const std::string copy = Dir.File("hand.hushleaf");
  const TCliRun run = Run({"import", "--markdown", folder, "--output", copy});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Err, HasSubstr("skipping " + folder + "/notes.txt"));
  EXPECT_THAT(run.Err, HasSubstr("skipping " + folder + "/3-link.md (a symbolic link)"));

  const auto model = LoadModel(copy, "secret");
  const TEntryTreeNode &root = *model->Root();
  // Three entries remain at the top: the text file, the hidden file and the link add none.
  ASSERT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.GetChild(0)->Title, "First");
  EXPECT_EQ(root.GetChild(1)->Title, "Projects");
  EXPECT_EQ(root.GetChild(2)->Title, "Later"); // 10 after 2: numbers, not letters
  ASSERT_EQ(root.GetChild(1)->ChildCount(), 1);
  EXPECT_EQ(root.GetChild(1)->GetChild(0)->Title, "idea");
  EXPECT_EQ(root.GetChild(1)->GetChild(0)->Content, "no heading here\n");
}

// Links between entries go out as links between files and come back as links to the same
// entries; the bodies around them and attachments shown in place come back as they were.
TEST_F(CliTransfer, MarkdownRoundTripKeepsLinksLeadingToTheSameEntries) {
  TDataModel model;
  model.Clear();
  TEntryTreeNode *plans = model.AddNode(model.AddNode(nullptr, "Work"), "Plans");
  plans->Content = "see [[/Home/Grüße, 日本|home]] and [[Missing]] ![[chart.png]]\n";
  // The bytes are no real picture. They need only come back unchanged, with the name and the type.
  plans->Attachments.push_back({"chart.png", "image/png", {'P', 'N', 'G'}});
  model.AddNode(model.AddNode(nullptr, "Home"), "Grüße, 日本")->Content = "back to [[Plans]]";
  // A second entry titled "Plans" makes that title stand for two entries, so the link [[Plans]]
  // has to survive the trip without leading to the other one.
  model.AddNode(nullptr, "Plans")->Content = "a second Plans";
  SaveModel(model, Notebook, "secret");
  const std::string folder = Out.File("md");
  ASSERT_EQ(Run({"export", Notebook, "--markdown", folder}).Status, 0);
  const std::string copy = Dir.File("copy.hushleaf");
  const TCliRun imported = Run({"import", "--markdown", folder, "--output", copy});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(imported.Err, "");
  // The five entries are Work, its Plans, Home, "Grüße, 日本" and the second Plans; the root is not
  // counted.
  EXPECT_EQ(imported.Out, "Imported 5 entries and 1 attachment from " + folder + ".\n");
  const auto back = LoadModel(copy, "secret");
  const TEntryTreeNode &root = *back->Root();
  // The link comes back with a shorter path than it was written with: one entry has this title, so
  // the title alone leads there. The label is kept, and so are the broken link and the picture.
  EXPECT_EQ(root.GetChild(0)->GetChild(0)->Content,
            "see [[Grüße, 日本|home]] and [[Missing]] ![[chart.png]]\n");
  EXPECT_EQ(root.GetChild(0)->GetChild(0)->Attachments, plans->Attachments);
  EXPECT_EQ(root.GetChild(1)->GetChild(0)->Content, "back to [[Plans]]");
  EXPECT_EQ(root.GetChild(2)->Content, "a second Plans");
}

TEST_F(CliTransfer, ImportReadsAnObsidianVaultAndSaysWhatItSkipped) {
  const std::string vault = HUSHLEAF_CLI_TEST_DATA "/../import/obsidian";
  const std::string copy = Dir.File("vault.hushleaf");
  const TCliRun run = Run({"import", "--markdown", vault, "--output", copy});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "Imported 6 entries and 5 attachments from " + vault + ".\n");
  // The whole error text is compared, so the unused file has to be the one thing reported.
  EXPECT_EQ(run.Err, "hushleaf-cli: skipping " + vault +
                         "/attachments/unused.txt (not a .md file, a folder of notes or a file "
                         "a note uses)\n");
  const auto model = LoadModel(copy, "secret");
  EXPECT_EQ(TreeText(*model->Root()).find(".obsidian"), std::string::npos);
  EXPECT_EQ(model->Root()->GetChild(1)->Title, "Projects");

  // The notebook from the first import is still there, so --force is given to leave the missing
  // folder as the reason for the failure.
  const TCliRun missing =
      Run({"import", "--markdown", Dir.File("missing"), "--output", copy, "--force"});
  EXPECT_EQ(missing.Status, 3);
  EXPECT_THAT(missing.Err, HasSubstr("missing"));
}

TEST_F(CliTransfer, CherryTreeImportMakesANotebookAndSaysWhatCameIn) {
  const std::string data = HUSHLEAF_CLI_TEST_DATA "/../import/cherrytree/";
  // Both files must give the same result. The copy is named after its source, so the second import
  // does not run into the first one's notebook.
  for (const char *name : {"sample.ctd", "sample.ctb"}) {
    const std::string copy = Dir.File(std::string(name) + ".hushleaf");
    const TCliRun run = Run({"import", "--cherrytree", data + name, "--output", copy});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "Imported " + data + name + ": 5 entries, 1 attachment, 0 elements skipped.\n");
    const auto model = LoadModel(copy, "secret");
    const TEntryTreeNode &root = *model->Root();
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(root.GetChild(0)->Title, "Formatting");
    EXPECT_EQ(root.GetChild(0)->ChildCount(), 2);
    EXPECT_EQ(root.GetChild(0)->Attachments.size(), 1u);
    // Code arrives as a fenced block that names its language.
    EXPECT_THAT(root.GetChild(1)->Content, HasSubstr("```python\n"));
  }
  // Encrypted: the way out, and nothing written.
  const std::string copy = Dir.File("locked.hushleaf");
  const TCliRun locked = Run({"import", "--cherrytree", data + "sample.ctz", "--output", copy});
  EXPECT_EQ(locked.Status, 2);
  EXPECT_THAT(locked.Err, HasSubstr("sample.ctz: this CherryTree document is protected"));
  EXPECT_THAT(locked.Err, HasSubstr("File > Save As"));
  EXPECT_FALSE(fs::exists(copy));
  // One source at a time.
  EXPECT_EQ(
      Run({"import", "--cherrytree", data + "sample.ctd", "--json", "x", "--output", copy}).Status,
      2);
}

// The input breaks off after the first key. That counts as damaged data, status 1, and no output
// file may be left behind.
TEST_F(CliTransfer, ImportOfBrokenJsonWritesNothing) {
  const std::string copy = Dir.File("broken.hushleaf");
  const TCliRun run = Run({"import", "--json", "-", "--output", copy}, "{\"title\": ");
  EXPECT_EQ(run.Status, 1);
  EXPECT_THAT(run.Err, HasSubstr("malformed JSON"));
  EXPECT_FALSE(fs::exists(copy));
}

} // namespace

namespace {

// Builds a tree with one entry on each level: the parent starts as null, so "level 1" is at the
// top, and each new entry becomes the parent of the next. Chain(3) gives "level 1/level 2/level
// 3"; a depth of 0 gives an empty tree. The caller must keep the model while it uses the nodes.
std::unique_ptr<TDataModel> Chain(int depth) {
  auto model = std::make_unique<TDataModel>();
  model->Clear();
  TEntryTreeNode *parent = nullptr;
  for (int i = 0; i < depth; ++i)
    parent = model->AddNode(parent, "level " + std::to_string(i + 1));
  return model;
}

// Tests both sides of the limit: 1000 levels go through export and import unharmed, and one more
// is refused.
TEST_F(CliTransfer, DeepTreesRoundTripUpToTheLimitAndAreRefusedBeyondIt) {
  const std::string deep = Dir.File("deep.hushleaf");
  SaveModel(*Chain(1000), deep, "secret");
  const std::string json = Out.File("deep.json");
  ASSERT_EQ(Run({"export", deep, "--json", json}).Status, 0);
  const std::string copy = Dir.File("deep-copy.hushleaf");
  const TCliRun imported = Run({"import", "--json", json, "--output", copy});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(TreeText(*LoadModel(copy, "secret")->Root()), TreeText(*Chain(1000)->Root()));

  SaveModel(*Chain(1001), deep, "secret");
  // Saving the deeper tree works; it is listing it that has to stop with an error message instead
  // of recursing further.
  const TCliRun tooDeep = Run({"ls", deep});
  EXPECT_EQ(tooDeep.Status, 1);
  EXPECT_THAT(tooDeep.Err, HasSubstr("nested more than 1000 levels"));
  EXPECT_EQ(Run({"verify", deep}).Status, 0); // it opens; only the walks stop short
}

} // namespace
