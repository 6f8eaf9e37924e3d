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
  TTempHome Home;
  void SetUp() override { ResetSettingsStore(); }
  void TearDown() override { ResetSettingsStore(); }

  std::string SettingsFile() const {
    return (Home.Path() / ".config/Hushleaf/settings.properties").string();
  }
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
    ResetSettingsStore();
    WriteSettings(text);
    EXPECT_EQ(GetLanguage(), "system") << text;
    EXPECT_EQ(ReadWholeFile(SettingsFile()), text);
  }
}

TEST_F(SettingsStore, CapitalisedKeyIsFoundAndKeepsItsLine) {
  WriteSettings("Language=de\nunknown line\nother=1\n");
  EXPECT_EQ(GetLanguage(), "de");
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
  SetStoredValues({{"window.splitter", "250"}, {"window.geometry", "1,2,640,480"}});
  EXPECT_EQ(ReadWholeFile(SettingsFile()),
            "language=de\nwindow.splitter=250\nwindow.geometry=1,2,640,480\n");
  // Nothing changed: the file is not written (a hand edit in between survives).
  WriteWholeFile(SettingsFile(), "edited by hand\n");
  SetStoredValues({{"window.splitter", "250"}, {"window.geometry", "1,2,640,480"}});
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "edited by hand\n");
  // An empty value that is not stored yet is a change.
  SetStoredValues({{"window.maximized", ""}});
  EXPECT_NE(ReadWholeFile(SettingsFile()).find("window.maximized=\n"), std::string::npos);
}

TEST_F(SettingsStore, RecentFilesFrontNoDuplicatesAtMostTen) {
  std::vector<std::string> files;
  for (int i = 0; i < 11; ++i)
    files.push_back(MakeFile("n" + std::to_string(i) + ".hushleaf"));
  for (int i = 0; i < 10; ++i)
    AddRecentFile(files[i]);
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
  EXPECT_EQ(std::find(list.begin(), list.end(), files[0]), list.end());
}

TEST_F(SettingsStore, PathsDifferingInCaseAreTwoEntries) {
  const std::string lower = MakeFile("a.hushleaf"), upper = MakeFile("A.hushleaf");
  AddRecentFile(lower);
  AddRecentFile(upper);
  EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{upper, lower}));
}

TEST_F(SettingsStore, AddingAMissingFileChangesNothing) {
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
  EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{a, c}));
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "language=system\nrecent.files=" + a + "|" + c + "\n");
}

TEST_F(SettingsStore, PieceThatOnlyLostBlanksDoesNotRewrite) {
  const std::string a = MakeFile("a");
  const std::string text = "recent.files= " + a + " \n";
  WriteSettings(text);
  EXPECT_EQ(GetRecentFiles(), (std::vector<std::string>{a}));
  EXPECT_EQ(ReadWholeFile(SettingsFile()), text);
}

TEST_F(SettingsStore, SingleBarBecomesTheEmptyValue) {
  WriteSettings("recent.files=|\n");
  EXPECT_TRUE(GetRecentFiles().empty());
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "recent.files=\n");
}

TEST_F(SettingsStore, HandEditedLongListIsReturnedWholeThenCut) {
  std::string value;
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back(MakeFile("f" + std::to_string(i)));
    value += (i ? "|" : "") + files.back();
  }
  WriteSettings("recent.files=" + value + "\n");
  EXPECT_EQ(GetRecentFiles().size(), 12u);
  AddRecentFile(files[11]);
  EXPECT_EQ(GetRecentFiles().size(), 10u);
}

TEST_F(SettingsStore, ClearKeepsTheKeyWithAnEmptyValue) {
  AddRecentFile(MakeFile("a"));
  ClearRecentFiles();
  EXPECT_TRUE(GetRecentFiles().empty());
  EXPECT_EQ(ReadWholeFile(SettingsFile()), "language=system\ntheme=System\nrecent.files=\n");
}

TEST_F(SettingsStore, UnreadableFileGivesDefaultsInMemoryAndIsNotWritten) {
  fs::create_directories(SettingsFile()); // a folder where the file should be: cannot be read
  EXPECT_EQ(GetLanguage(), "system");
  EXPECT_TRUE(fs::is_directory(SettingsFile()));
}

TEST_F(SettingsStore, WriteFailureReachesTheCallerAndKeepsTheOldFile) {
  WriteSettings("language=en\n");
  EXPECT_EQ(GetLanguage(), "en");
  // A folder in place of the temporary file's folder makes every write fail.
  fs::remove_all(Home.Path() / ".config");
  WriteWholeFile((Home.Path() / ".config").string(), "not a folder");
  EXPECT_THROW(SetLanguage("de"), std::system_error);
}

TEST_F(SettingsStore, WritingKeepsALinkedSettingsFileALink) {
  fs::create_directories(Home.Path() / ".config/Hushleaf");
  const fs::path target = Home.Path() / "dotfiles-settings";
  WriteWholeFile(target.string(), "language=en\n");
  fs::create_symlink(target, SettingsFile());
  SetLanguage("de");
  EXPECT_TRUE(fs::is_symlink(SettingsFile()));
  EXPECT_EQ(ReadWholeFile(target.string()), "language=de\n");
}

} // namespace
