#pragma once
// The search over all entries' titles and bodies, as the search window and hushleaf-cli use it.

#include "core/notebook/uentrytreenode.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One hit of SearchEntries. Node is not owned.
class TSearchResult {
public:
  static constexpr int32_t MatchTitle = 0;   // only the title matched
  static constexpr int32_t MatchContent = 1; // only the content matched
  static constexpr int32_t MatchBoth = 2;

  TSearchResult(TEntryTreeNode *node, int32_t matchKind, std::string snippet, std::string path)
      : Node(node), MatchKind(matchKind), Snippet(std::move(snippet)), Path(std::move(path)) {}

  TEntryTreeNode *Node;
  int32_t MatchKind;
  std::string Snippet; // excerpt around the first match in the content; empty for a title hit
  std::string Path;    // the titles from the root down to Node, joined by " > "
};

// Every entry of the tree below root (root included) whose title or content holds query, ignoring
// letter case, in tree order (an entry before its descendants). A query that is empty once
// characters of code 0 to 32 are trimmed from its ends finds nothing; otherwise the query is used
// as it is, blanks at its ends included. When cancel is given and becomes true, the search stops
// after the entry it is in and returns the hits found so far.
std::vector<TSearchResult> SearchEntries(TEntryTreeNode *root, const std::string &query,
                                         const std::atomic<bool> *cancel = nullptr);
