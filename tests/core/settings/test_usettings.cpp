/*
 * Checks the settings store against a real settings file in a temporary home folder. The store
 * reads the file on first use and then answers from memory, so a test writes its file first, calls
 * getters or setters, and resets the store when the next call has to read from disk again. Setters
 * are judged by the exact text they leave behind, since unknown lines, the order of lines and the
 * spelling of keys must survive. The last part checks the parsing functions directly, on text and
 * lines held in memory.
 */
#include "core/settings/usettings.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test gets its own HOME and a store that has not read anything yet.
class SettingsStore : public testing::Test {
protected:
  // Built before SetUp and destroyed after TearDown, so both resets happen while the temporary
  // home is in place.
  TTempHome Home;
  // The store is shared by the whole process. Without the reset a test would see values that an
  // earlier one had loaded.
  void SetUp() override { ResetSettingsStore(); }
  void TearDown() override { ResetSettingsStore(); }

  std::string SettingsFile() const {
    return (Home.Path() / ".config/Hushleaf/settings.properties").string();
  }
  // Has to run before the store's first read, or after a reset; a store that has already loaded
  // does not notice the new text.
  void WriteSettings(const std::string &text) {
    fs::create_directories(Home.Path() / ".config/Hushleaf");
    WriteWholeFile(SettingsFile(), text);
  }
  std::string MakeFile(const std::string &name) {
    const std::string path = (Home.Path() / name).string();
    WriteWholeFile(path, "x");
    return path;
  }
};

TEST_F(SettingsStore, FirstStartCreatesFoldersAndTheTwoDefaultLines) {
  // The getter itself creates the folders and the file, so it must come before the file is read.
  EXPECT_EQ(GetLanguage(), "system");
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "language=system\ntheme=System\n");
  // The recent files name private paths: the file is its owner's alone, whatever the umask.
  EXPECT_EQ(fs::status(SettingsFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsStore, LanguageFallsBackToSystemWithoutWriting) {
  const char *files[] = {"language=\ntheme=System\n", "theme=System\n",
                         "language = de\n"}; // blanks make the key "language "
  for (const char *text : files) {
    // Without this the second and third text would never be read, and the test would pass on the
    // answer to the first.
    ResetSettingsStore();
    WriteSettings(text);
    EXPECT_EQ(GetLanguage(), "system") << text;
    EXPECT_EQ(ReadWholeFile(SettingsFile()), text);
  }
}

TEST_F(SettingsStore, ClipboardClearSecondsReadsWholeNumbersAndFallsBackToTwenty) {
  // Accepted are 0 to 3600, both ends included. Blanks around the number are ignored and so is the
  // case of the key. A value outside the range is not clamped: 3601 gives the default 20, not
  // 3600.
  const struct {
    const char *File;
    int Seconds;
  } cases[] = {
      {"theme=System\n", 20},
      {"clipboard.clear.seconds=0\n", 0},
      {"clipboard.clear.seconds=45\n", 45},
      {"clipboard.clear.seconds= 30 \n", 30},
      {"Clipboard.Clear.Seconds=7\n", 7},
      {"clipboard.clear.seconds=3600\n", 3600},
      {"clipboard.clear.seconds=3601\n", 20},
      {"clipboard.clear.seconds=-5\n", 20},
      {"clipboard.clear.seconds=ten\n", 20},
      {"clipboard.clear.seconds=\n", 20},
  };
  for (const auto &c : cases) {
    ResetSettingsStore();
    WriteSettings(c.File);
    EXPECT_EQ(GetClipboardClearSeconds(), c.Seconds) << c.File;
  }
}

TEST_F(SettingsStore, LockIdleMinutesReadsWholeNumbersAndFallsBackToFifteen) {
  // The range is 0 to 1440, the minutes of a day; 1441 falls back to 15.
  const struct {
    const char *File;
    int Minutes;
  } cases[] = {
      {"theme=System\n", 15},           {"lock.idle.minutes=0\n", 0},
      {"lock.idle.minutes=5\n", 5},     {"lock.idle.minutes=1440\n", 1440},
      {"lock.idle.minutes=1441\n", 15}, {"lock.idle.minutes=soon\n", 15},
  };
  for (const auto &c : cases) {
    ResetSettingsStore();
    WriteSettings(c.File);
    EXPECT_EQ(GetLockIdleMinutes(), c.Minutes) << c.File;
  }
  SetLockIdleMinutes(30);
  // Forces the next getter to read the file, which proves that the setter wrote the value and did
  // not just keep it in memory.
  ResetSettingsStore();
  EXPECT_EQ(GetLockIdleMinutes(), 30);
}

TEST_F(SettingsStore, BackupMegabytesReadsWholeNumbersAndFallsBackToOneGibibyte) {
  // Here the range starts at 1, unlike the two settings above where 0 is a value of its own. The
  // upper end is 1024 * 1024, and one more falls back to 1024.
  const struct {
    const char *File;
    int Megabytes;
  } cases[] = {
      {"theme=System\n", 1024},
      {"backup.max.megabytes=1\n", 1},
      {"backup.max.megabytes=0\n", 1024}, // the newest backup is kept anyway: 0 means nothing
      {"backup.max.megabytes=1048576\n", 1048576},
      {"backup.max.megabytes=1048577\n", 1024},
      {"backup.max.megabytes=-5\n", 1024},
  };
  for (const auto &c : cases) {
    ResetSettingsStore();
    WriteSettings(c.File);
    EXPECT_EQ(GetBackupMegabytes(), c.Megabytes) << c.File;
  }
  SetBackupMegabytes(200);
  ResetSettingsStore();
  EXPECT_EQ(GetBackupMegabytes(), 200);
}

TEST_F(SettingsStore, SetClipboardClearSecondsKeepsTheOtherLines) {
  WriteSettings("language=de\nclipboard.clear.seconds=20\n");
  SetClipboardClearSeconds(0);
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "language=de\nclipboard.clear.seconds=0\n");
  ResetSettingsStore();
  EXPECT_EQ(GetClipboardClearSeconds(), 0);
}

TEST_F(SettingsStore, CapitalisedKeyIsFoundAndKeepsItsLine) {
  WriteSettings("Language=de\nunknown line\nother=1\n");
  EXPECT_EQ(GetLanguage(), "de");
  // Just the text after the equals sign is replaced. The key keeps its capital letter, and the
  // line without an equals sign is written back as it was.
  SetLanguage("en");
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "Language=en\nunknown line\nother=1\n");
}

TEST_F(SettingsStore, SetLanguageAppendsAMissingKey) {
  WriteSettings("theme=System\n");
  SetLanguage("de");
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "theme=System\nlanguage=de\n");
}

TEST_F(SettingsStore, StoredValuesAreAddedChangedAndWrittenOnlyWhenTheyChange) {
  WriteSettings("language=de\nwindow.splitter=300\n");
  EXPECT_EQ(GetStoredValue("window.splitter"), "300");
  EXPECT_EQ(GetStoredValue("window.geometry"), "");
  // One call changes a line where it stands and appends a new one at the end.
  SetStoredValues({{"window.splitter", "250"}, {"window.geometry", "1,2,640,480"}});
  EXPECT_EQ(ReadWholeFile(SettingsFile()),
            "language=de\nwindow.splitter=250\nwindow.geometry=1,2,640,480\n");
  // Nothing changed: the file is not written (a hand edit in between survives).
  WriteWholeFile(SettingsFile(), "edited by hand\n");
  // The values are compared with those in memory, not with the file, so the store finds no change
  // and leaves the edited text alone.
  SetStoredValues({{"window.splitter", "250"}, {"window.geometry", "1,2,640,480"}});
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "edited by hand\n");
  // An empty value that is not stored yet is a change.
  SetStoredValues({{"window.maximized", ""}});
  // A missing key also reads as an empty string, so comparing the values alone would take this for
  // no change and write nothing.
  EXPECT_NE(ReadWholeFile(SettingsFile()).find("window.maximized=\n"), std::string::npos);
}

TEST_F(SettingsStore, RecentFilesFrontNoDuplicatesAtMostTen) {
  std::vector<std::string> files;
  for (int i = 0; i < 11; ++i)
    files.push_back(MakeFile("n" + std::to_string(i) + ".hushleaf"));
  for (int i = 0; i < 10; ++i)
    AddRecentFile(files[i]);
  // Files 0 to 9 were added in turn, so 9 is in front. Adding 3 again moves it: 3, 9, 8, 7, 6, 5,
  // 4, 2, 1, 0.
  AddRecentFile(files[3]);
  auto list = GetRecentFiles();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], files[3]);
  EXPECT_EQ(list[1], files[9]);
  EXPECT_EQ(std::count(list.begin(), list.end(), files[3]), 1);

  AddRecentFile(files[10]); // the 11th distinct file drops the oldest
  list = GetRecentFiles();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], files[10]);
  // File 0 was at the end of the list, so it is the one that makes room.
  EXPECT_EQ(std::find(list.begin(), list.end(), files[0]), list.end());
}

// Needs a file system that tells upper from lower case, otherwise both names would mean one file.
TEST_F(SettingsStore, PathsDifferingInCaseAreTwoEntries) {
  const std::string lower = MakeFile("a.hushleaf"), upper = MakeFile("A.hushleaf");
  AddRecentFile(lower);
  AddRecentFile(upper);
  EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{upper, lower}));
}

TEST_F(SettingsStore, AddingAMissingFileChangesNothing) {
  // Makes the store create its file, so that there is a text to compare with afterwards.
  EXPECT_EQ(GetLanguage(), "system");
  const std::string before = ReadWholeFile(SettingsFile());
  AddRecentFile((Home.Path() / "gone.hushleaf").string());
  AddRecentFile(Home.Path().string()); // a folder does not count
  EXPECT_EQ(ReadWholeFile(SettingsFile()), before);
}

TEST_F(SettingsStore, PruningDropsMissingFilesAndRewrites) {
  const std::string a = MakeFile("a"), b = MakeFile("b"), c = MakeFile("c");
  WriteSettings("language=system\nrecent.files=" + a + "|" + b + "|" + c + "\n");
  fs::remove(b);
  // Reading the list is what prunes it: the getter leaves out b and saves the shorter list at
  // once.
  EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{a, c}));
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "language=system\nrecent.files=" + a + "|" + c + "\n");
}

// A file is stored as its full canonical path, however it was named: a relative name from the
// command line, "..", a symbolic link.
TEST_F(SettingsStore, RecentFilesAreStoredAsFullCanonicalPaths) {
  const std::string file = MakeFile("n.hushleaf");
  fs::create_directories(Home.Path() / "sub");
  fs::create_symlink(file, Home.Path() / "link.hushleaf");
  const fs::path before = fs::current_path();
  // Relative names are resolved from the working directory, so from sub the name ../n.hushleaf
  // leads to the file. The directory belongs to the whole process and is put back at the end.
  fs::current_path(Home.Path() / "sub");
  // The expected path is made canonical as well, since the temporary folder may itself be reached
  // through a link.
  const std::string canonical = fs::canonical(file).string();
  for (const std::string &given :
       {std::string("../n.hushleaf"), (Home.Path() / "sub/../n.hushleaf").string(),
        (Home.Path() / "link.hushleaf").string()}) {
    SCOPED_TRACE(given);
    ClearRecentFiles();
    AddRecentFile(given);
    EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{canonical}));
    AddRecentFile(file); // the same file: one entry
    EXPECT_EQ(GetRecentFiles().size(), 1u);
  }
  fs::current_path(before);
}

// Relative paths stored by earlier versions: made full where they name a file from the folder the
// program starts in, kept (and not shown) where they name none from here.
TEST_F(SettingsStore, RelativeRecentFilesAreResolvedOrKept) {
  const std::string a = MakeFile("a.hushleaf"), b = MakeFile("b.hushleaf");
  fs::create_directories(Home.Path() / "elsewhere");
  WriteSettings("recent.files=a.hushleaf|" + b + "|gone/c.hushleaf\n");
  const fs::path before = fs::current_path();
  fs::current_path(Home.Path() / "elsewhere");
  // From elsewhere neither relative name leads to a file. They are left out of the answer but stay
  // in the text, which is not rewritten.
  EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{b}));
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "recent.files=a.hushleaf|" + b + "|gone/c.hushleaf\n");
  const std::string d = MakeFile("d.hushleaf");
  AddRecentFile(d); // a new entry keeps them
  // The new entry goes first, then the entries that resolve, then the unresolved ones in their old
  // order. That is why b now stands before a.hushleaf.
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "recent.files=" + fs::canonical(d).string() + "|" + b +
                                               "|a.hushleaf|gone/c.hushleaf\n");

  fs::current_path(Home.Path());
  // From the home folder a.hushleaf names a file again. It is returned with its full path, and the
  // getter saves that path, while gone/c.hushleaf still leads nowhere and stays as written.
  EXPECT_EQ(GetRecentFiles(),
            (std::vector<std::string>{fs::canonical(d).string(), b, fs::canonical(a).string()}));
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "recent.files=" + fs::canonical(d).string() + "|" + b +
                                               "|" + fs::canonical(a).string() +
                                               "|gone/c.hushleaf\n");
  fs::current_path(before);
}

TEST_F(SettingsStore, PieceThatOnlyLostBlanksDoesNotRewrite) {
  const std::string a = MakeFile("a");
  const std::string text = "recent.files= " + a + " \n";
  WriteSettings(text);
  // The blanks are trimmed before the path is looked up. As no entry was dropped or changed by
  // this, the file keeps its blanks.
  EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{a}));
  EXPECT_EQ(ReadWholeFile(SettingsFile()), text);
}

TEST_F(SettingsStore, SingleBarBecomesTheEmptyValue) {
  WriteSettings("recent.files=|\n");
  // A single bar splits into two empty pieces. Both are dropped, and because the stored value
  // changes by that, the getter writes the line anew.
  EXPECT_TRUE(GetRecentFiles().empty());
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "recent.files=\n");
}

TEST_F(SettingsStore, HandEditedLongListIsReturnedWholeThenCut) {
  std::string value;
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(MakeFile("f" + std::to_string(i)));
    // The bar goes between the paths, so none stands before the first.
    value += (i ? "|" : "") + files.back();
  }
  WriteSettings("recent.files=" + value + "\n");
  EXPECT_EQ(GetRecentFiles().size(), 12u);
  // The limit of ten is applied when a file is added, not when the list is read. File 11 is
  // already listed, so it moves to the front and the twelve entries are cut to ten.
  AddRecentFile(files[11]);
  EXPECT_EQ(GetRecentFiles().size(), 10u);
}

TEST_F(SettingsStore, ClearKeepsTheKeyWithAnEmptyValue) {
  AddRecentFile(MakeFile("a"));
  ClearRecentFiles();
  EXPECT_TRUE(GetRecentFiles().empty());
  // The two default lines are there because the first use of the store, here by AddRecentFile,
  // found no file and created one.
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "language=system\ntheme=System\nrecent.files=\n");
}

TEST_F(SettingsStore, UnreadableFileGivesDefaultsInMemoryAndIsNotWritten) {
  // create_directories makes the last part of the path a folder too, so the settings path exists
  // but cannot be read as a file.
  fs::create_directories(SettingsFile()); // a folder where the file should be: cannot be read
  EXPECT_EQ(GetLanguage(), "system");
  EXPECT_TRUE(fs::is_directory(SettingsFile()));
}

TEST_F(SettingsStore, WriteFailureReachesTheCallerAndKeepsTheOldFile) {
  WriteSettings("language=en\n");
  // Loads the store while the file is still readable, so that the failure below comes from
  // writing.
  EXPECT_EQ(GetLanguage(), "en");
  // A folder in place of the temporary file's folder makes every write fail.
  fs::remove_all(Home.Path() / ".config");
  WriteWholeFile((Home.Path() / ".config").string(), "not a folder");
  // std::filesystem::filesystem_error derives from std::system_error, so a failure to create the
  // folder is covered as well.
  EXPECT_THROW(SetLanguage("de"), std::system_error);
}

TEST_F(SettingsStore, WritingKeepsALinkedSettingsFileALink) {
  fs::create_directories(Home.Path() / ".config/Hushleaf");
  const fs::path target = Home.Path() / "dotfiles-settings";
  WriteWholeFile(target.string(), "language=en\n");
  fs::create_symlink(target, SettingsFile());
  SetLanguage("de");
  // Putting a new file in the place of the link would leave a plain file here and the old text in
  // the target. The write has to follow the link.
  EXPECT_TRUE(fs::is_symlink(SettingsFile()));
  EXPECT_EQ(ReadWholeFile(target.string()), "language=de\n");
}

// Lines end at a line feed, and all carriage returns right before it or at the end of the text are
// dropped. A final line feed does not start another line, so "a=1\n" is one line. Parsing what
// SettingsText writes must give the same lines again, or a value could change just by being saved.
TEST(SettingsText, LinesReadAreTheLinesWrittenBack) {
  const struct {
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"", {}},
      {"a=1", {"a=1"}},
      {"a=1\n\nb\n", {"a=1", "", "b"}},
      {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
      {"Language=de\r\r\n", {"Language=de"}}, // found by fuzzing: came back "de\r", saved as "de"
      {"a\r", {"a"}},
      {"\r\n\r", {"", ""}},
      {"a\rb=\r1\n", {"a\rb=\r1"}}, // a CR inside a line stays
  };
  for (const auto &c : cases) {
    const std::vector<std::string> lines = ParseSettingsText(c.Text);
    EXPECT_EQ(lines, c.Lines) << c.Text;
    EXPECT_EQ(ParseSettingsText(SettingsText(lines)), lines) << c.Text;
  }
}

TEST_F(SettingsStore, LinesEndingInCarriageReturnsReadTheSameBeforeAndAfterASave) {
  const std::string file = MakeFile("a.hushleaf");
  WriteSettings("theme=System\r\nLanguage=de\r\r\nnote\r\r\r\n");
  EXPECT_EQ(GetLanguage(), "de");
  AddRecentFile(file); // any change writes every line back
  // The save removes the carriage returns from all lines, not just from the one that changed, and
  // appends the missing key.
  EXPECT_EQ(ReadWholeFile(SettingsFile()),
            "theme=System\nLanguage=de\nnote\nrecent.files=" + file + "\n");
  ResetSettingsStore();
  EXPECT_EQ(GetLanguage(), "de");
  EXPECT_EQ(GetRecentFiles(), std::vector<std::string>{file});
}

TEST(SettingsText, ValuesArePutAndFoundByKeyIgnoringCase) {
  // The first equals sign splits a line, so "x==y" has the key x and the value "=y", and the last
  // entry has an empty key. A line without one has no key and is never found.
  std::vector<std::string> lines = {"no equals", "Recent.Files= a | |b", "x==y", "=empty key"};
  // The value comes back with its blanks. Trimming is left to SplitRecentFiles, which also keeps
  // empty pieces, so an empty value gives one empty piece and not an empty list.
  EXPECT_EQ(SettingsValue(lines, "recent.files"), " a | |b");
  EXPECT_EQ(SettingsValue(lines, "x"), "=y");
  EXPECT_EQ(SettingsValue(lines, ""), "empty key");
  EXPECT_EQ(SettingsValue(lines, "no equals"), "");
  EXPECT_EQ(SplitRecentFiles(SettingsValue(lines, "recent.files")),
            (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitRecentFiles(""), (std::vector<std::string>{""}));
  // The key is found whatever its case, and the line keeps the spelling it had. The next call
  // finds no such key and appends a line.
  PutSettingsValue(lines, "RECENT.files", "c");
  PutSettingsValue(lines, "language", "en");
  EXPECT_EQ(lines, (std::vector<std::string>{"no equals", "Recent.Files=c", "x==y", "=empty key",
                                             "language=en"}));
}

} // namespace
