// The shipped catalogue files: every key the program looks up has a text in both languages.
#include "core/i18n/umessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Collects only the keys that have some text: a line such as "k=" makes an entry with an empty
// value, and that key is left out. The tests below therefore treat an empty text like an absent
// one.
std::set<std::string> KeysOf(const std::string &fileName) {
  TMessageList list;
  ParsePropertiesFile(fileName, list);
  std::set<std::string> keys;
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (!list.Entry(i).second.empty())
      keys.insert(list.Entry(i).first);
  return keys;
}

// Every catalogue key written as a literal in a lookup anywhere in the sources.
std::set<std::string> KeysUsedBySources() {
  // Matches the start of a call up to the closing quote of its key, with the key in the first
  // group. The key may stand on the line after the parenthesis, because \s also takes line breaks.
  // A key put together at run time has no literal here and is not collected. The raw string needs
  // its "re" delimiter, since the pattern itself contains a parenthesis followed by a quote.
  const std::regex lookup(R"re(Translate(?:Fmt|Plural)?Q?\(\s*"([a-z0-9.]+)")re");
  const std::regex counted(R"re(TranslatePluralQ?\(\s*"([a-z0-9.]+)")re");
  std::set<std::string> keys;
  // Walks src alone, so keys that appear only in tests are not demanded from the catalogues.
  for (const auto &entry :
       std::filesystem::recursive_directory_iterator(std::string(HUSHLEAF_SOURCE_DIR) + "/src")) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h")
      continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The regex iterators point into this string, so it has to be a named variable that outlives
    // both loops.
    const std::string s = text.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), lookup); it != std::sregex_iterator();
         ++it)
      keys.insert((*it)[1]);
    // A counted text is looked up by its forms.
    for (auto it = std::sregex_iterator(s.begin(), s.end(), counted); it != std::sregex_iterator();
         ++it) {
      // The first pattern matches counted lookups too and has just added the bare key, for which
      // the catalogue needs no entry. "status.file.merged" gives way to "status.file.merged[one]"
      // and "status.file.merged[other]".
      keys.erase((*it)[1]);
      keys.insert(std::string((*it)[1]) + "[one]");
      keys.insert(std::string((*it)[1]) + "[other]");
    }
  }
  return keys;
}

const std::string LangFolder = std::string(HUSHLEAF_SOURCE_DIR) + "/lang/";

TEST(CatalogueFiles, EveryKeyTheProgramUsesHasATextInBothLanguages) {
  const auto english = KeysOf(LangFolder + "Messages.properties");
  const auto german = KeysOf(LangFolder + "Messages_de.properties");
  const auto used = KeysUsedBySources();
  // With no keys found the loop would run zero times and the test would pass without checking
  // anything.
  ASSERT_FALSE(used.empty());
  for (const std::string &key : used) {
    EXPECT_TRUE(english.count(key)) << key << " has no English text";
    EXPECT_TRUE(german.count(key)) << key << " has no German text";
  }
}

// Comparing whole sets works in both directions and also covers keys that no source file looks up.
TEST(CatalogueFiles, BothLanguagesHaveTheSameKeys) {
  EXPECT_EQ(KeysOf(LangFolder + "Messages.properties"),
            KeysOf(LangFolder + "Messages_de.properties"));
}

// A key without an entry comes back as "!key!", which does not contain VALUE, so a missing text
// fails here just like a text that lost its {0}.
TEST(CatalogueFiles, PlaceholderKeysCarryTheirPlaceholderInBothLanguages) {
  const char *withValue[] = {"menu.help.about",
                             "tooltip.about",
                             "menu.help.checkupdates.notfound",
                             "menu.help.checkupdates.failed",
                             "menu.file.recent.notfound",
                             "dialog.error.load",
                             "dialog.error.save",
                             "dialog.error.autosave",
                             "encryption.error.save",
                             "encryption.error.load",
                             "encryption.error.encrypt",
                             "encryption.error.decrypt",
                             "lock.error",
                             "file.error.toolarge",
                             "file.error.owner",
                             "file.user.number",
                             "merge.conflict.theirs",
                             "about.version",
                             "error.file.read",
                             "error.file.write",
                             "error.file.other",
                             "error.file.createfolder",
                             "error.save.proof",
                             "error.text.notutf8",
                             "error.crypto.version",
                             "error.xml"};
  for (const char *language : {"en", "de"}) {
    LoadLanguage(language);
    for (const char *key : withValue)
      EXPECT_NE(TranslateFmt(key, {"VALUE"}).find("VALUE"), std::string::npos)
          << key << " in " << language;
  }
  // The loaded language is shared by the whole process; without this, later tests would read
  // German texts.
  LoadLanguage("en");
}

// Counted texts show their count in both forms and both languages, and the two forms differ
// (else the text has no plural to choose).
TEST(CatalogueFiles, CountedTextsShowTheirCountInEachForm) {
  const char *counted[] = {"status.file.merged",     "passwordgen.success.copied.clears",
                           "dialog.toodeep.message", "dialog.error.toodeep",
                           "cli.warning.hardlinks",  "cli.error.passwordtoolong",
                           "error.notebook.toodeep", "status.file.merged.password"};
  for (const char *language : {"en", "de"}) {
    LoadLanguage(language);
    for (const char *key : counted) {
      // Both {0} and {1} get the marker, so the count may stand in either place. "#N#" cannot be
      // confused with a digit that belongs to the text.
      const std::string one = TranslatePlural(key, 1, {"#N#", "#N#"});
      const std::string two = TranslatePlural(key, 2, {"#N#", "#N#"});
      EXPECT_NE(one.find("#N#"), std::string::npos) << key << " in " << language;
      EXPECT_NE(two.find("#N#"), std::string::npos) << key << " in " << language;
      // Both calls fill in the same values, so a difference can only come from the wording. A
      // missing [one] form is caught as well: the lookup falls back to [other], and the two
      // results are equal.
      EXPECT_NE(one, two) << key << " in " << language;
    }
  }
  LoadLanguage("en");
}

} // namespace
