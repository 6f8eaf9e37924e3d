#pragma once
// A compact text form of entry trees, so a test can write a whole tree on one line:
//   "Work=milk{Plans}; Home=first; Home=second"
// Each entry is its title, then "=" and its body when the body is not empty, then its children in
// braces; siblings are separated by ";". Blanks around titles and bodies are dropped, so titles and
// bodies in this form hold none of "=;{}" and do not begin or end with a blank. A "^" in a body
// stands for a line feed. A title may end in "@N" (N a number): the entry then has the identifier
// TestEntryId(N); entries without it have none. TreeToText writes no identifiers.

#include "core/notebook/uentrytreenode.h"

#include <memory>
#include <string>
#include <vector>

TEntryId TestEntryId(int number);
// A root (titled "root", without a body) holding the entries that text describes. Raises
// std::invalid_argument for unbalanced braces or braces that follow no entry.
std::unique_ptr<TEntryTreeNode> TreeFromText(const std::string &text);
// The entries below root in the same form, with "; " between siblings. Walks without recursion.
std::string TreeToText(const TEntryTreeNode &root);
