#pragma once
// Three-way merge of texts line by line, as diff3 does: each side's changes against the common
// version are found as runs of lines; runs that touch different lines of the common version are
// all taken, runs that touch the same lines (or lie right next to each other, with no unchanged
// line between them) conflict unless both sides made the same change.

#include <string>
#include <string_view>

struct TLineMerge {
  bool Clean = false; // false: the sides changed the same lines differently; Text is then empty
  std::string Text;
};

// The lines are the pieces between line feeds, each with its line feed, so a last line without one
// differs from the same line with one. When a side's changes are too many to pair up line by line
// cheaply, the lines between its first and its last change count as changed as a whole (more
// conflicts, never a lost line).
TLineMerge MergeLines(std::string_view base, std::string_view ours, std::string_view theirs);
