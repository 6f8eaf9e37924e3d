/*
 * Checks how catalogue text is parsed and how texts are then looked up, filled in and chosen by
 * count. The first tests parse strings straight into a TMessageList and inspect its entries. The
 * fixture tests write small catalogue files into a temporary folder, load them with
 * LoadLanguageFrom and compare what the Translate functions return. Loading replaces texts that
 * the whole process shares, so the order is always write, load, look up, and the fixture loads
 * English again after each test.
 */
#include "core/i18n/umessages.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace {

struct TLineCase {
  const char *Line;
  const char *Key; // nullptr: the line makes no entry
  const char *Value;
};

// How single catalogue lines are read.
const TLineCase LineCases[] = {
    {"a = b = c", "a", "b = c"},
    {"a:b", nullptr, nullptr},
    {"a\\=b=c", "a\\", "b=c"},
    {"k=", "k", ""},
    {"k=x\\", "k", "x\\"},
    {"   # note", nullptr, nullptr},
    {"! note", nullptr, nullptr},
    {"k=\\u00e9", "k", "\xC3\xA9"},
    {"k=\\u20AC", "k", "\xE2\x82\xAC"},
    {"k=\\uZZZZ", "k", "ZZZZ"},
    {"k=\\u41", "k", "A"},
    {"k=\\q", "k", "q"},
    {"k=\\\\n", "k", "\\n"},
    {"k=a\\nb", "k", "a\nb"},
    {"k=\\ x", "k", " x"},
    {"k=\\r\\t\\:\\=", "k", "\r\t:="},
    {"k=\\u12G4", "k", "12G4"},
    {"k=\\uD83D\\uDE00", "k", "\xED\xA0\xBD\xED\xB8\x80"}, // each half encoded by itself
    {"  key  =  value  ", "key", "value"},
    {"k=\\u0020", "k", " "},
};

TEST(Catalogue, ReadsSingleLines) {
  for (const TLineCase &c : LineCases) {
    // A new list for each case keeps the entry count at 0 or 1, whatever the earlier lines
    // produced.
    TMessageList list;
    ParsePropertiesText(c.Line, list);
    // This has to come before the comparisons, because a std::string must not be compared with a
    // null pointer.
    if (!c.Key) {
      EXPECT_EQ(list.Count(), 0u) << c.Line;
      continue;
    }
    // Stops the test before Entry(0) is asked of an empty list.
    ASSERT_EQ(list.Count(), 1u) << c.Line;
    EXPECT_EQ(list.Entry(0).first, c.Key) << c.Line;
    EXPECT_EQ(list.Entry(0).second, c.Value) << c.Line;
  }
}

TEST(Catalogue, KeysIgnoreCaseAndTheLastValueWinsInPlace) {
  TMessageList list;
  ParsePropertiesText("First=1\r\nsecond=2\nFIRST=3\n", list);
  // Three lines make two entries: "FIRST=3" overwrites the value of "First" at index 0 instead of
  // adding a third entry.
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Entry(0).second, "3");
  ASSERT_NE(list.Find("first"), nullptr);
  EXPECT_EQ(*list.Find("first"), "3");
  EXPECT_EQ(*list.Find("SECOND"), "2"); // the CR before LF is trimmed away
}

class CatalogueFromFolder : public testing::Test {
protected:
  TTempDir Dir;
  // Ends with a slash like the result of the global LangDir, which this member hides inside the
  // fixture's tests.
  std::string LangDir() const { return Dir.Path().string() + "/"; }
  void TearDown() override { LoadLanguage("en"); }
};

TEST_F(CatalogueFromFolder, GermanOverlayOnlyForTheExactCodeDe) {
  WriteWholeFile(Dir.File("Messages.properties"), "both=English\nonly.en=Base\n");
  WriteWholeFile(Dir.File("Messages_de.properties"), "both=Deutsch\n");

  // The German file is laid over the base file: "both" is replaced, while "only.en" keeps its base
  // text.
  LoadLanguageFrom(LangDir(), "de");
  EXPECT_EQ(Translate("both"), "Deutsch");
  EXPECT_EQ(Translate("only.en"), "Base");
  EXPECT_EQ(Translate("nowhere"), "!nowhere!");

  // The German texts are loaded when this loop starts, so the first round also shows that a new
  // load drops the earlier overlay.
  for (const char *code : {"en", "DE", "de_DE", "fr", "system"}) {
    LoadLanguageFrom(LangDir(), code);
    EXPECT_EQ(Translate("both"), "English") << code;
  }
}

TEST_F(CatalogueFromFolder, MissingFilesGiveMarkedKeysWithoutError) {
  LoadLanguageFrom(LangDir(), "de");
  EXPECT_EQ(Translate("menu.file"), "!menu.file!");
  // The marked key has no placeholder, so the value does not appear at all.
  EXPECT_EQ(TranslateFmt("menu.file", {"V"}), "!menu.file!");
}

TEST_F(CatalogueFromFolder, UnreadableBaseFileStillReadsTheOverlay) {
  std::filesystem::create_directory(Dir.Path() / "Messages.properties"); // exists, cannot be read
  WriteWholeFile(Dir.File("Messages_de.properties"), "k=de\n");
  LoadLanguageFrom(LangDir(), "de");
  EXPECT_EQ(Translate("k"), "de");
}

// A key that is present with no text gives "", whereas an unknown key gives its name between
// exclamation marks.
TEST_F(CatalogueFromFolder, EmptyValueIsNotAMissingKey) {
  WriteWholeFile(Dir.File("Messages.properties"), "k=\n");
  LoadLanguageFrom(LangDir(), "en");
  EXPECT_EQ(Translate("k"), "");
}

// Values are filled in by index, one after the other. For "loop", "<{0}>" becomes "<{1}>" with the
// first value and "<x>" with the second. A placeholder without a value stays as written.
TEST_F(CatalogueFromFolder, PlaceholderFilling) {
  WriteWholeFile(Dir.File("Messages.properties"), "f=File {0} and {0} and {1}\nloop=<{0}>\n");
  LoadLanguageFrom(LangDir(), "en");
  EXPECT_EQ(TranslateFmt("f", {"V"}), "File V and V and {1}");
  EXPECT_EQ(TranslateFmt("f", {}), "File {0} and {0} and {1}");
  // Text brought in by an earlier value is searched again for later indexes.
  EXPECT_EQ(TranslateFmt("loop", {"{1}", "x"}), "<x>");
}

TEST_F(CatalogueFromFolder, CountedTextsTakeTheFormOfTheirCount) {
  WriteWholeFile(Dir.File("Messages.properties"),
                 "c[one]={0} conflict\nc[other]={0} conflicts\nonlyother[other]={0} files\n");
  WriteWholeFile(Dir.File("Messages_de.properties"),
                 "c[one]={0} Konflikt\nc[other]={0} Konflikte\n");
  struct TCase {
    const char *Language;
    long long Count;
    const char *Text;
  };
  // Only the count 1 takes the [one] form; 0, -1 and numbers that merely end in 1, such as 21 and
  // 101, take [other].
  const TCase cases[] = {
      {"en", 0, "0 conflicts"},     {"en", 1, "1 conflict"},    {"en", 2, "2 conflicts"},
      {"en", 11, "11 conflicts"},   {"en", 21, "21 conflicts"}, {"en", -1, "-1 conflicts"},
      {"de", 0, "0 Konflikte"},     {"de", 1, "1 Konflikt"},    {"de", 2, "2 Konflikte"},
      {"de", 101, "101 Konflikte"},
  };
  for (const TCase &c : cases) {
    LoadLanguageFrom(LangDir(), c.Language);
    EXPECT_EQ(TranslatePlural("c", c.Count, {std::to_string(c.Count)}), c.Text)
        << c.Language << " " << c.Count;
  }
  // A text with the plural form alone serves every count; one without forms is a marked key.
  LoadLanguageFrom(LangDir(), "en");
  EXPECT_EQ(TranslatePlural("onlyother", 1, {"1"}), "1 files");
  // The marked key names the [other] form, the one that has to exist when there is no [one].
  EXPECT_EQ(TranslatePlural("missing", 1, {"1"}), "!missing[other]!");
}

// /proc/self/exe is the Linux link to the running program, here the test binary, so the expected
// folder does not depend on the working directory.
TEST(Catalogue, LangDirIsBesideTheProgram) {
  const std::string exeDir = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(::LangDir(), exeDir + "/lang/");
}

} // namespace
