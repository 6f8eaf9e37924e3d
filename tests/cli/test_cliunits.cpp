// The pieces under the commands: entry paths, the Markdown file format and file names, JSON,
// reading a password line, the argument parser.
#include "clitestsupport.h"

#include "cli/ucli.h"
#include "cli/ucliargs.h"
#include "cli/uclijson.h"
#include "cli/uclimarkdown.h"
#include "cli/uclipassword.h"
#include "cli/uclipath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using testing::HasSubstr;

namespace {

// Runs the action and turns the error it throws into its exit code; no error gives CliExitOk.
// Exceptions of other types are not caught, so they fail the test instead of passing for a
// refusal.
TCliExit StatusOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const ECliError &error) {
    return error.Code();
  }
  return CliExitOk;
}

// Gives the text of the error, or an empty string when nothing was thrown, so a check for some
// expected words also fails if the action went through.
std::string MessageOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const ECliError &error) {
    return error.what();
  }
  return "";
}

// Visits a parent before its children and siblings in order. The node passed in is not visited
// itself, so starting at the root gives just the entries.
void ForEachEntry(TEntryTreeNode &node, const std::function<void(TEntryTreeNode &)> &visit) {
  for (int i = 0; i < node.ChildCount(); ++i) {
    visit(*node.GetChild(i));
    ForEachEntry(*node.GetChild(i), visit);
  }
}

TEST(CliPath, ParsesEscapesAndOccurrences) {
  struct TCase {
    std::string Text;
    std::vector<std::pair<std::string, int>> Steps;
  };
  // An occurrence of 0 means that no number was given. "Same\#2/Same" as typed therefore gives
  // "Same" with 2, then "Same" with 0. A backslash escapes a slash or another backslash and
  // otherwise stands for itself, and empty components are kept: "/" has two of them.
  const TCase cases[] = {
      {"Work/Plans", {{"Work", 0}, {"Plans", 0}}},
      {"a\\/b", {{"a/b", 0}}},
      {"back\\\\/x", {{"back\\", 0}, {"x", 0}}},
      {"C:\\dir", {{"C:\\dir", 0}}}, // a lone backslash is itself
      {"Same\\#2/Same", {{"Same", 2}, {"Same", 0}}},
      {"x\\#2y", {{"x\\#2y", 0}}}, // not at the end of a component: plain text
      {"", {{"", 0}}},
      {"/", {{"", 0}, {"", 0}}},
      {"trailing\\", {{"trailing\\", 0}}},
  };
  for (const TCase &c : cases) {
    std::vector<std::pair<std::string, int>> steps;
    for (const TPathStep &step : ParseEntryPath(c.Text))
      steps.emplace_back(step.Title, step.Occurrence);
    EXPECT_EQ(steps, c.Steps) << c.Text;
  }
  // Occurrences count from 1, because 0 already stands for "no number".
  EXPECT_EQ(StatusOf([] { ParseEntryPath("Same\\#0"); }), CliExitUsage);
}

TEST(CliPath, EveryEntryPathLeadsBackToItsEntry) {
  const auto model = AwkwardModel();
  ForEachEntry(*model->Root(), [&](TEntryTreeNode &entry) {
    // Addresses are compared, not titles: the two entries titled "Same" would look equal by title
    // even if the path led to the wrong one.
    EXPECT_EQ(&ResolveEntryPath(*model->Root(), EntryPath(entry)), &entry) << EntryPath(entry);
  });
  EXPECT_EQ(EntryPath(*model->Root()->GetChild(0)->GetChild(2)), "a\\/b/..\\/..\\/escape");
  // The number appears just where siblings share a title. The inner "Same" is alone under its
  // parent and gets none.
  EXPECT_EQ(EntryPath(*model->Root()->GetChild(2)->GetChild(0)), "Same\\#2/Same");
}

TEST(CliPath, MissingAndAmbiguousPathsListTheCandidates) {
  const auto model = SmallModel();
  TEntryTreeNode &root = *model->Root();
  const std::string ambiguous = MessageOf([&] { ResolveEntryPath(root, "Home"); });
  EXPECT_THAT(ambiguous, HasSubstr("ambiguous"));
  EXPECT_THAT(ambiguous, HasSubstr("\"Home\\#1\", \"Home\\#2\""));
  // The start of a title is not enough: "Plan" does not find "Plans", but the message offers it as
  // a candidate.
  const std::string missing = MessageOf([&] { ResolveEntryPath(root, "Work/Plan"); });
  EXPECT_THAT(missing, HasSubstr("no entry \"Plan\" under \"Work\"; candidates: \"Work/Plans\""));
  // There are two Homes, so the third is missing. The candidates are written as paths that can be
  // typed in again, numbers included.
  EXPECT_THAT(MessageOf([&] { ResolveEntryPath(root, "Home\\#3"); }),
              HasSubstr("candidates: \"Work\", \"Home\\#1\", \"Home\\#2\""));
  EXPECT_THAT(MessageOf([&] { ResolveEntryPath(root, "Work/Plans/x"); }),
              HasSubstr("there are no entries there"));
  EXPECT_EQ(StatusOf([&] { ResolveEntryPath(root, "Nowhere"); }), CliExitUsage);
}

TEST(CliMarkdown, FileTextRoundTripsTitleAndBodyExactly) {
  // These are the bodies and titles where a separator could be mistaken for content: blank lines
  // at the start, a body that looks like a heading, a missing final line break. Line breaks in a
  // title have to fit on the one heading line and still come back as they were.
  const std::pair<std::string, std::string> cases[] = {
      {"Plain", "body\n"},
      {"", ""},
      {"No break", "ends without a line break"},
      {"Heading body", "# looks like a title\n\nmore"},
      {"Leading blank", "\n\nbody after blank lines"},
      {"back\\slash \\n not a break", "x"},
      {"line\nbreak\rand return", "y\r\n"},
      {"  spaced  ", "  "},
      {"#", "#"},
  };
  for (const auto &[title, body] : cases) {
    TEntryTreeNode entry(title);
    entry.Content = body;
    // The title starts as "unset" so that the case with an empty title shows that the parser
    // really wrote to it.
    std::string readTitle = "unset", readBody;
    ASSERT_TRUE(ParseMarkdownFile(MarkdownFileText(entry), readTitle, readBody)) << title;
    EXPECT_EQ(readTitle, title);
    EXPECT_EQ(readBody, body) << title;
  }
  TEntryTreeNode entry("Title");
  entry.Content = "# Body\n";
  EXPECT_EQ(MarkdownFileText(entry), "# Title\n\n# Body\n");
}

TEST(CliMarkdown, ReadsHandWrittenFiles) {
  struct TCase {
    std::string Text;
    bool Heading;
    std::string Title, Body;
  };
  // The result says whether a first-level heading opens the text, which takes a "#" that ends the
  // line or is followed by a space. Without one the title is empty and the body is the whole text.
  // With one, a single blank line after it is dropped, with Windows line endings too, and a byte
  // order mark in front is ignored.
  const TCase cases[] = {
      {"no heading\nat all", false, "", "no heading\nat all"},
      {"## second level\n\nx", false, "", "## second level\n\nx"},
      {"#hashtag\n", false, "", "#hashtag\n"},
      {"# Title\nbody right away", true, "Title", "body right away"},
      {"# Title\r\n\r\nwindows\r\n", true, "Title", "windows\r\n"},
      {"\xEF\xBB\xBF# Marked\n\nx", true, "Marked", "x"},
      {"#\n\nempty title", true, "", "empty title"},
      {"# Only a heading", true, "Only a heading", ""},
      {"", false, "", ""},
  };
  for (const TCase &c : cases) {
    std::string title, body;
    EXPECT_EQ(ParseMarkdownFile(c.Text, title, body), c.Heading) << c.Text;
    EXPECT_EQ(title, c.Title) << c.Text;
    EXPECT_EQ(body, c.Body) << c.Text;
  }
}

TEST(CliMarkdown, FileTitlesAreSafe) {
  // Each unsafe character or invalid byte becomes one underscore, so "a/b\c" gives "a_b_c". Dots
  // and spaces at the end are dropped, which leaves nothing of "..".
  const std::pair<std::string, std::string> cases[] = {
      {"Plain title", "Plain title"},
      {"a/b\\c", "a_b_c"},
      {"..", ""},
      {"../../etc", ".._.._etc"},
      {"what? *now*: <x|y> \"q\"", "what_ _now__ _x_y_ _q_"},
      {"tab\tnew\nline", "tab_new_line"},
      {"trailing dots. . ", "trailing dots"},
      {"Grüße 日本", "Grüße 日本"},
      {"bad \xFF byte", "bad _ byte"},
  };
  for (const auto &[title, safe] : cases)
    EXPECT_EQ(SafeFileTitle(title), safe) << title;
  // Long titles are cut at a whole character.
  std::string longTitle;
  // Each "ä" takes two bytes, so with the "x" the title has 121. The limit of 100 falls in the
  // middle of a character: 1 + 98 bytes are kept, 99 in all, as one more would leave half an "ä".
  for (int i = 0; i < 60; ++i)
    longTitle += "ä";
  const std::string cut = SafeFileTitle("x" + longTitle);
  EXPECT_LE(cut.size(), 100u);
  EXPECT_EQ(cut, "x" + longTitle.substr(0, 98));
}

TEST(CliJson, TreeRoundTripsExactly) {
  const auto model = AwkwardModel();
  model->Root()->Title = "Root \"quoted\"";
  model->AddNode(nullptr, "controls \x01\x1f\t\b\f")->Content = "\r\n\x7f";
  const std::string json = TreeToJson(*model->Root());
  TEntryTreeNode back("");
  JsonToTree(json, back);
  EXPECT_EQ(back.Title, "Root \"quoted\"");
  EXPECT_EQ(TreeText(back), TreeText(*model->Root()));
  EXPECT_THAT(json, HasSubstr("\"title\": \"controls \\u0001\\u001f\\t\\b\\f\""));
  EXPECT_THAT(json, HasSubstr("Grüße, 日本")); // UTF-8 as it is, not escaped
}

TEST(CliJson, ReadsEscapesAndDefaults) {
  TEntryTreeNode root("");
  JsonToTree("\xEF\xBB\xBF {\"title\":\"R\",\"children\":[{\"title\":\"\\u00e4\\ud83d\\ude00\\/\","
             "\"extra\":[1,-2.5e3,true,null]}]}",
             root);
  ASSERT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(root.GetChild(0)->Title, "ä\xF0\x9F\x98\x80/");
  EXPECT_EQ(root.GetChild(0)->Content, "");
}

TEST(CliJson, RefusesMalformedInputAsDamagedData) {
  // Besides broken syntax these are valid JSON of the wrong shape, keys given twice (even inside a
  // value that is otherwise ignored), and 5000 open brackets, which must end in an error and not
  // use up the stack.
  const std::string cases[] = {
      "",
      "[]",
      "{\"title\": 1}",
      "{\"content\": \"no title\"}",
      "{\"title\": \"x\", \"children\": {}}",
      "{\"title\": \"x\", \"children\": [1]}",
      "{\"title\": \"x\"} trailing",
      "{\"title\": \"unterminated}",
      "{\"title\": \"\\ud800 lone\"}",
      "{\"title\": \"bad \xFF utf8\"}",
      "{\"title\": \"raw\nbreak\"}",
      "{\"title\": \"x\",}",
      std::string(5000, '['),
      "{\"title\": \"a\", \"title\": \"b\"}",
      "{\"title\": \"x\", \"extra\": {\"k\": 1, \"k\": 2}}",
  };
  for (const std::string &text : cases) {
    // A new root for each case keeps what a failed read may have left from reaching the next.
    TEntryTreeNode root("");
    EXPECT_EQ(StatusOf([&] { JsonToTree(text, root); }), CliExitData) << text.substr(0, 40);
  }
}

// A refused shape says which key and which entry, so the file can be mended by hand.
TEST(CliJson, ShapeErrorsNameTheKeyAndTheEntry) {
  // An entry is named by its title if that has been read by then, otherwise by its parent, as in
  // "an entry under "R"". In the last case the text has 10 characters, so the end, where a value
  // was expected, is column 11.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"title\": \"a\", \"title\": \"b\"}", "\"title\" appears twice in the entry \"a\""},
      {"{\"title\": \"R\", \"children\": [{\"content\": \"c\", \"content\": \"d\"}]}",
       "\"content\" appears twice in an entry under \"R\""},
      {"{\"title\": \"R\", \"children\": [{\"title\": \"x\", \"content\": 1}]}",
       "\"content\" of the entry \"x\" is a number, not a string"},
      {"{\"title\": [], \"children\": []}", "\"title\" of an entry at the top is an array"},
      {"{\"title\": \"R\", \"children\": {}}",
       "\"children\" of the entry \"R\" is an object, not an array"},
      {"{\"title\": \"R\", \"children\": [{\"content\": \"x\"}]}",
       "an entry without a \"title\" string under \"R\""},
      {"{\"title\": \"R\", \"children\": [\"x\"]}", "an entry is not an object"},
      {"{\"title\": ", "malformed JSON at line 1, column 11"},
  };
  for (const auto &[text, message] : cases) {
    TEntryTreeNode root("");
    EXPECT_THAT(MessageOf([&] { JsonToTree(text, root); }), HasSubstr(message)) << text;
  }
}

TEST(CliJson, InvalidUtf8IsReplacedOnOutput) {
  // \xC3 opens a two-byte character but a space follows, so the byte is replaced by U+FFFD.
  // Reading is stricter and refuses such bytes.
  TEntryTreeNode root("bad \xC3 end");
  EXPECT_THAT(TreeToJson(root), HasSubstr("\"bad \xEF\xBF\xBD end\""));
}

TEST(CliPassword, ReadsOneLineWithoutItsEnding) {
  // Just the line ending is removed, \r\n as a whole; spaces around the password belong to it. An
  // empty first line is an empty password, whatever follows.
  const std::pair<std::string, std::string> cases[] = {
      {"secret\n", "secret"},     {"secret\r\n", "secret"}, {"secret", "secret"},
      {" spaced \n", " spaced "}, {"\nsecond", ""},
  };
  for (const auto &[input, line] : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // The writing end is closed before reading, so that "secret" without a line break ends at the
    // end of the input instead of waiting for more.
    close(fds[1]);
    EXPECT_EQ(ReadLineFromFd(fds[0]), line) << input;
    close(fds[0]);
  }
  // Nothing after the line is consumed, so a second password can follow.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "old\nnew\n", 8), 8);
  close(fds[1]);
  // Two calls on the same descriptor: had the first read ahead, "new" would be lost to the second.
  EXPECT_EQ(ReadLineFromFd(fds[0]), "old");
  EXPECT_EQ(ReadLineFromFd(fds[0]), "new");
  close(fds[0]);
}

TEST(CliArgs, ParsesOptionsAnywhere) {
  // Everything after "--" is positional, even if it looks like an option, and so is a lone "-",
  // which the commands use for standard input or output.
  const TCliArgs args({"a", "--json=x.json", "b", "--force", "--", "--not-an-option", "-"},
                      {{"json", TCliValue::File}, {"force"}});
  EXPECT_EQ(args.Value("json"), "x.json");
  EXPECT_TRUE(args.Has("force"));
  EXPECT_EQ(args.Positionals(), (std::vector<std::string>{"a", "b", "--not-an-option", "-"}));
  // In order: an unknown option, a value that is missing, a value for an option that takes none,
  // an option given twice, and an unknown option with a single dash.
  const std::vector<std::vector<std::string>> bad = {
      {"--unknown"}, {"--json"}, {"--force=yes"}, {"--json", "a", "--json", "b"}, {"-x"}};
  for (const auto &argv : bad)
    EXPECT_EQ(StatusOf([&] {
                // The arguments are parsed in the constructor, so making the object is enough to
                // get the error.
                TCliArgs(argv, {{"json", TCliValue::File}, {"force"}});
              }),
              CliExitUsage)
        << argv[0];
}

} // namespace
