// The line-by-line three-way merge of bodies: a table of cases ("|" stands for a line feed).
#include "core/notebook/ulinemerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Runs MergeLines and DiffLines on small hand-written texts and on larger generated ones, and
// compares the result with the exact text or sequence expected. Table bodies are written with "|"
// and go through Lines before the call; Marked turns line feeds back into "|" afterwards, so a
// diff can be compared as one readable string. A body in a table therefore can't hold a real "|".
// The generated texts add length and mixed changes that a table can't show well.
std::string Lines(std::string text) {
  std::replace(text.begin(), text.end(), '|', '\n');
  return text;
}

// Changes conflict when they touch, not only when they overlap: with base a, b, c, ours changing a
// and theirs changing b leave no unchanged line between them, while changes to a and c merge
// because b separates them. The same change on both sides is taken once. A line feed belongs to
// its line, so gaining one at the end of the text changes the last line and conflicts with another
// edit of it.
TEST(LineMerge, TakesChangesToDifferentLinesAndRefusesChangesToTheSame) {
  const struct {
    const char *Name, *Base, *Ours, *Theirs;
    const char *Expected; // nullptr: a conflict
  } cases[] = {
      {"first and third line", "a|b|c|", "A|b|c|", "a|b|C|", "A|b|C|"},
      {"one side only", "a|b|c|", "a|B|c|", "a|b|c|", "a|B|c|"},
      {"the other side only", "a|b|c|", "a|b|c|", "a|B|c|", "a|B|c|"},
      {"the same change on both", "a|b|c|", "a|B|c|", "a|B|c|", "a|B|c|"},
      {"the same line differently", "a|b|c|", "a|X|c|", "a|Y|c|", nullptr},
      {"neighbouring lines", "a|b|c|", "A|b|c|", "a|B|c|", nullptr},
      {"insertions at both ends", "a|b|c|", "top|a|b|c|", "a|b|c|end|", "top|a|b|c|end|"},
      {"insertions at the same place", "a|b|", "a|x|b|", "a|y|b|", nullptr},
      {"the same insertion at the same place", "a|b|", "a|x|b|", "a|x|b|", "a|x|b|"},
      {"a deletion and a change elsewhere", "a|b|c|d|", "a|c|d|", "a|b|c|D|", "a|c|D|"},
      {"a deletion and a change of that line", "a|b|c|", "a|c|", "a|B|c|", nullptr},
      {"deleted by both", "a|b|c|", "a|c|", "a|c|", "a|c|"},
      {"a last line without a line feed", "a|b|c", "A|b|c", "a|b|c|", "A|b|c|"},
      {"a last line changed on both", "a|b", "a|b|", "a|c", nullptr},
      {"lines that repeat", "x|x|x|x|x|", "y|x|x|x|x|", "x|x|x|x|z|", "y|x|x|x|z|"},
      {"from empty", "", "a|", "b|", nullptr},
      {"emptied by one, changed by the other", "a|b|", "", "a|B|", nullptr},
      {"emptied by one, left by the other", "a|b|", "", "a|b|", ""},
      {"moved block against a change inside", "a|b|c|d|e|", "c|d|a|b|e|", "a|b|c|D|e|", nullptr},
      {"many changes far apart", "1|2|3|4|5|6|7|8|9|10|11|12|", "1|B|3|4|5|F|7|8|9|J|11|12|",
       "1|2|3|D|5|6|7|H|9|10|11|L|", "1|B|3|D|5|F|7|H|9|J|11|L|"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TLineMerge merged = MergeLines(Lines(c.Base), Lines(c.Ours), Lines(c.Theirs));
    // A null Expected demands a conflict, whose text is left unchecked. An empty Expected is a
    // clean merge to nothing, so the pointer is tested and not the length.
    EXPECT_EQ(merged.Clean, c.Expected != nullptr);
    if (c.Expected) {
      EXPECT_EQ(merged.Text, Lines(c.Expected));
    }
  }
}

TEST(LineMerge, LongBodiesWithChangesFarApartMerge) {
  std::string base;
  for (int i = 0; i < 20000; ++i)
    base += "line " + std::to_string(i) + "\n";
  std::string ours = base, theirs = base;
  // The counts 8 and 11 are the lengths of the searched lines with their line feeds, so whole
  // lines are replaced. Between the two changes lie 19979 equal lines.
  ours.replace(ours.find("line 10\n"), 8, "ours 10\n");
  theirs.replace(theirs.find("line 19990\n"), 11, "theirs 19990\n");
  std::string expected = ours;
  expected.replace(expected.find("line 19990\n"), 11, "theirs 19990\n");
  const TLineMerge merged = MergeLines(base, ours, theirs);
  EXPECT_TRUE(merged.Clean);
  EXPECT_EQ(merged.Text, expected);
}

// The differences as one string: each line with its mark ("=" kept, "-" removed, "+" added).
std::string Marked(const std::string &older, const std::string &newer) {
  std::string out;
  for (const TLineChange &change : DiffLines(older, newer)) {
    out += change.Kind == TLineChange::TKind::Same      ? '='
           : change.Kind == TLineChange::TKind::Removed ? '-'
                                                        : '+';
    // The line brings its own line feed if it has one, so nothing is put between entries: "a|b"
    // against "a|b|" gives "=a|-b+b|", the removed b running straight into the added one.
    out += change.Line;
  }
  std::replace(out.begin(), out.end(), '\n', '|');
  return out;
}

TEST(LineDiff, MarksEachLineKeptRemovedOrAdded) {
  const struct {
    const char *Name, *Older, *Newer, *Expected;
  } cases[] = {
      {"unchanged", "a|b|", "a|b|", "=a|=b|"},
      {"both empty", "", "", ""},
      {"from empty", "", "a|b|", "+a|+b|"},
      {"to empty", "a|b|", "", "-a|-b|"},
      {"one line changed", "a|b|c|", "a|B|c|", "=a|-b|+B|=c|"},
      {"a run changed: removed lines first", "a|b|c|d|", "a|X|Y|Z|d|", "=a|-b|-c|+X|+Y|+Z|=d|"},
      {"insertion in the middle", "a|c|", "a|b|c|", "=a|+b|=c|"},
      {"deletion at the start", "a|b|c|", "b|c|", "-a|=b|=c|"},
      {"addition at the end", "a|", "a|b|", "=a|+b|"},
      {"a last line gains its line feed", "a|b", "a|b|", "=a|-b+b|"},
      {"lines that repeat", "x|x|x|", "x|y|x|x|", "=x|+y|=x|=x|"},
      {"a moved line", "a|b|c|", "b|c|a|", "-a|=b|=c|+a|"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Marked(Lines(c.Older), Lines(c.Newer)), c.Expected) << c.Name;
}

TEST(LineDiff, EveryLineOfBothTextsAppearsOnceInOrder) {
  // Rebuilding each text from the kept lines and its own side's lines gives it back exactly.
  std::string older, newer;
  for (int i = 0; i < 300; ++i) {
    older += "line " + std::to_string(i) + "\n";
    // Of the 27 numbers with i % 11 == 5, four (38, 115, 192 and 269) also have i % 7 == 3 and are
    // left out altogether, which leaves the 23 changed lines counted below.
    if (i % 7 != 3)
      newer += (i % 11 == 5 ? "changed " : "line ") + std::to_string(i) + "\n";
    if (i % 13 == 0)
      newer += "new " + std::to_string(i) + "\n";
  }
  std::string olderAgain, newerAgain;
  int same = 0;
  for (const TLineChange &change : DiffLines(older, newer)) {
    if (change.Kind != TLineChange::TKind::Added)
      olderAgain += change.Line;
    if (change.Kind != TLineChange::TKind::Removed)
      newerAgain += change.Line;
    same += change.Kind == TLineChange::TKind::Same;
  }
  EXPECT_EQ(olderAgain, older);
  EXPECT_EQ(newerAgain, newer);
  // 300 lines less the 43 left out and the 23 changed among the rest.
  EXPECT_EQ(same, 300 - 43 - 23);
}

} // namespace
