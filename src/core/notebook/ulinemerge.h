#pragma once
// Three-way merge of texts line by line, as diff3 does: each side's changes against the common
// version are found as runs of lines; runs that touch different lines of the common version are
// all taken, runs that touch the same lines (or lie right next to each other, with no unchanged
// line between them) conflict unless both sides made the same change.

#include <string>
#include <string_view>
#include <vector>

struct TLineMerge {
  bool Clean = false; // false: the sides changed the same lines differently; Text is then empty
  std::string Text;
};

// The lines are the pieces between line feeds, each with its line feed, so a last line without one
// differs from the same line with one. When a side's changes are too many to pair up line by line
// cheaply, the lines between its first and its last change count as changed as a whole (more
// conflicts, never a lost line).
TLineMerge MergeLines(std::string_view base, std::string_view ours, std::string_view theirs);

// One line of the differences between two texts.
struct TLineChange {
  enum class TKind { Same, Removed, Added };
  TKind Kind;
  std::string_view Line; // a view into the text given, with its line feed where it has one
};

// The lines of older and newer in order, each kept, removed from older or added in newer, paired
// as the merge pairs a side with the common version; in each changed run the removed lines come
// before the added ones.
std::vector<TLineChange> DiffLines(std::string_view older, std::string_view newer);
