#pragma once
// The three-way merge as a table of cases in the compact tree form (entrytreetext.h), shared by
// the core's merge tests and the tests of hushleaf-cli merge, so both are held to the same results.

#include <ostream>
#include <string>
#include <vector>

struct TMergeCase {
  const char *Name;
  const char *Base, *Ours, *Theirs;
  const char *Expected;
  // "ours N, theirs M" (the changes each side brought), then "; KIND PATH" for each conflict in
  // tree order; PATH is the titles from the top joined by "/", with "#k" where k counts siblings of
  // the same title from 1.
  const char *Report;
};

// GoogleTest names a case by its name instead of its bytes.
inline void PrintTo(const TMergeCase &mergeCase, std::ostream *out) {
  *out << mergeCase.Name;
}

// The title pattern for their side of a conflict: the English text of "merge.conflict.theirs".
extern const char *const KTheirsTitlePattern;

const std::vector<TMergeCase> &MergeCases();
