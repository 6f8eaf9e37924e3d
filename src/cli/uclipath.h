#pragma once
// Entry paths on the command line: the titles from the top level down joined by "/". Inside a
// title "\/" stands for a slash and "\\" for a backslash; any other backslash is itself. Siblings
// that share a title are told apart by "\#N" at the end of a component (the N-th of them, from 1).

#include "core/notebook/uentrytreenode.h"

#include <string>
#include <vector>

struct TPathStep {
  std::string Title;
  int Occurrence = 0; // 0: the title alone must name one entry
};

std::vector<TPathStep> ParseEntryPath(const std::string &text);

// The escaped title of node, with "\#N" when siblings share it, so that it names node alone.
std::string PathComponent(const TEntryTreeNode &node);
// The path of node from the top level down; empty for the root.
std::string EntryPath(const TEntryTreeNode &node);

// The entry below root that text names. A missing or ambiguous path raises a usage error whose
// message lists the candidates.
TEntryTreeNode &ResolveEntryPath(TEntryTreeNode &root, const std::string &text);
// The same for a path already parsed; no steps name root itself.
TEntryTreeNode &ResolveEntrySteps(TEntryTreeNode &root, const std::vector<TPathStep> &steps);
