// The manual page and the bash completion are made from the command table and the help texts;
// these cases prove that what they offer is what the program accepts.
#include "clitestsupport.h"

#include "cli/uclicommands.h"
#include "cli/uclidocs.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

using testing::HasSubstr;

namespace {

// Holds the program's help, its manual page and its bash completion against the table from
// CliCommands(), so that an option missing from one of them fails by the command's name. The help
// is read from an in-process run, the manual page is searched as one string, and the completion
// script is run by a real bash on a made-up command line. OptionsOf and RoffOption turn table
// entries into the spelling expected there. HelpToRoff is also tested alone, on short texts with
// their exact roff.
std::set<std::string> OptionsOf(const TCliCommand &command) {
  // Not an entry of the table's Options, yet the completion is expected to offer it after every
  // command.
  std::set<std::string> names = {"--help"};
  for (const TCliOption &option : command.Options)
    names.insert("--" + option.Name);
  return names;
}

// Puts a backslash before each hyphen, so "--json" becomes "\-\-json"; command names go through it
// as well as options.
std::string RoffOption(const std::string &name) {
  std::string out;
  for (char c : name)
    out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(CliDocs, EveryOptionTheParserAcceptsIsInTheCommandsHelp) {
  for (const TCliCommand &command : CliCommands()) {
    const TCliRun help = RunInProcess({command.Name, "--help"});
    for (const TCliOption &option : command.Options)
      EXPECT_THAT(help.Out, HasSubstr("--" + option.Name)) << command.Name;
    // And the parser takes exactly the table's options: anything else is a usage error.
    EXPECT_EQ(RunInProcess({command.Name, "--no-such-option"}).Status, 2) << command.Name;
  }
}

TEST(CliDocs, HelpTextBecomesParagraphsAndTaggedItems) {
  struct TCase {
    const char *Help, *Roff;
  } cases[] = {
      {"Two lines\nof one paragraph.\n\nAnother.\n",
       ".PP\nTwo lines\nof one paragraph.\n.PP\nAnother.\n"},
      {"  --json FILE  the tree as JSON\n                 and more\nAfter.\n",
       ".TP\n\\fB\\-\\-json\\fR \\fIFILE\\fR\nthe tree as JSON\nand more\n.PP\nAfter.\n"},
      {"  --a PATH, --b N\n", ".TP\n\\fB\\-\\-a\\fR \\fIPATH\\fR, \\fB\\-\\-b\\fR \\fIN\\fR\n"},
      {"  ls        list titles\n", ".TP\n\\fBls\\fR\nlist titles\n"},
      // Backslashes and minus signs are escaped; a leading dot is no request.
      {"write \"\\/\" for a slash\n.md files -x\n",
       ".PP\nwrite \"\\e/\" for a slash\n\\&.md files \\-x\n"},
  };
  // The whole output is compared, so a stray blank line or a missing final newline fails too.
  for (const TCase &c : cases)
    EXPECT_EQ(HelpToRoff(c.Help), c.Roff) << c.Help;
}

TEST(CliDocs, ManualPageNamesEveryCommandAndOption) {
  const std::string page = CliManPage("9.8.7", "2030-01-02");
  EXPECT_THAT(page, testing::StartsWith(".TH HUSHLEAF\\-CLI 1 \"2030-01-02\" \"Hushleaf 9.8.7\""));
  for (const char *section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH DESCRIPTION\n", ".SH COMMANDS\n",
                              ".SH PASSWORDS\n", ".SH SEE ALSO\n"})
    EXPECT_THAT(page, HasSubstr(section));
  for (const TCliCommand &command : CliCommands()) {
    // A name with a hyphen is written as groff prints it as typed.
    EXPECT_THAT(page, HasSubstr(".SS " + RoffOption(command.Name) + "\n"));
    for (const TCliOption &option : command.Options)
      EXPECT_THAT(page, HasSubstr("\\fB" + RoffOption("--" + option.Name) + "\\fR"))
          << command.Name;
  }
  // The password options are explained once, not in every command.
  std::size_t count = 0;
  // Each search resumes one character after the last hit. If the phrase is gone the count is 0,
  // which fails just as a repetition does.
  for (std::size_t at = page.find("never taken from"); at != std::string::npos;
       at = page.find("never taken from", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
}

// What the completion offers for a command line whose last word is being completed.
std::set<std::string> Complete(const std::string &script, const std::vector<std::string> &words,
                               const std::string &folder) {
  // For the words hushleaf-cli, ls and no this gives COMP_WORDS=('hushleaf-cli' 'ls' 'no' ) and
  // COMP_CWORD=2. The quotes keep an empty last word as an element of its own; no word may hold a
  // single quote.
  std::string line = "cd '" + folder + "' && source '" + script + "' && COMP_WORDS=(";
  for (const std::string &word : words)
    line += "'" + word + "' ";
  line += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
          "; _hushleaf_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
  // Written beside the folder, not in it, so that it cannot turn up among the file names being
  // completed.
  const std::string driver = folder + "/../driver.sh";
  WriteWholeFile(driver, line + "\n");
  // Errors from bash are read along with the offers, so a broken script shows up as unexpected
  // words in the failed comparison.
  FILE *pipe = popen(("bash --norc --noprofile '" + driver + "' 2>&1").c_str(), "r");
  std::set<std::string> offered;
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) {
    std::string word = buffer;
    // Drops the newline that fgets keeps. With an empty COMPREPLY printf still prints one blank
    // line, which the next check leaves out.
    word.pop_back();
    if (!word.empty())
      offered.insert(word);
  }
  if (pipe)
    pclose(pipe);
  return offered;
}

TEST(CliDocs, BashCompletionOffersWhatTheCommandTableHolds) {
  TTempDir dir;
  const std::string script = dir.File("completion");
  WriteWholeFile(script, CliBashCompletion());
  const std::string folder = dir.File("work");
  std::filesystem::create_directories(folder + "/sub");
  WriteWholeFile(folder + "/notes.hushleaf", "");

  std::set<std::string> commands = {"help", "--help", "--version"};
  for (const TCliCommand &command : CliCommands())
    commands.insert(command.Name);
  EXPECT_EQ(Complete(script, {"hushleaf-cli", ""}, folder), commands);

  for (const TCliCommand &command : CliCommands()) {
    EXPECT_EQ(Complete(script, {"hushleaf-cli", command.Name, "--"}, folder), OptionsOf(command))
        << command.Name;
    // An option's value: folders, files, or nothing for a descriptor number.
    for (const TCliOption &option : command.Options) {
      // Stays empty for the remaining kinds of value, where offering a file name would be wrong.
      // An option without a value is skipped, since no word of its own follows it.
      std::set<std::string> expected;
      if (option.Value == TCliValue::Folder)
        expected = {"sub"};
      else if (option.Value == TCliValue::File)
        expected = {"sub", "notes.hushleaf"};
      else if (option.Value == TCliValue::None)
        continue;
      EXPECT_EQ(Complete(script, {"hushleaf-cli", command.Name, "--" + option.Name, ""}, folder),
                expected)
          << command.Name << " --" << option.Name;
      // Bash splits words at "=" by default, so "--name=" reaches the completion function as three
      // words: the option, the sign and an empty value.
      EXPECT_EQ(
          Complete(script, {"hushleaf-cli", command.Name, "--" + option.Name, "=", ""}, folder),
          expected)
          << command.Name << " --" << option.Name << "=";
    }
  }
  EXPECT_EQ(Complete(script, {"hushleaf-cli", "help", "ex"}, folder),
            (std::set<std::string>{"export"}));
  // The prefix filters the folder's entries: "sub" does not begin with "no".
  EXPECT_EQ(Complete(script, {"hushleaf-cli", "ls", "no"}, folder),
            (std::set<std::string>{"notes.hushleaf"}));
}

} // namespace
