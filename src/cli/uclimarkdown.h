#pragma once
// The notebook as a folder of Markdown files (core/import/umarkdownfile.h tells the format), and
// other programs' Markdown folders read back (core/import/umarkdownvault.h).

#include "core/import/umarkdownfile.h"
#include "core/notebook/uentrytreenode.h"

#include <iosfwd>
#include <string>

// Links between entries ([[Title]]) become relative Markdown links between their files.
// Writes every entry below root into dir, creating dir when it is missing. A non-empty dir is
// refused unless force; even then nothing is written through a symbolic link or outside dir.
void ExportMarkdown(const TEntryTreeNode &root, const std::string &dir, bool force);

// Appends the entries of dir to root (umarkdownvault.h), telling on warnings what was skipped.
// Returns the lines that say how much came in and how many files could not be read.
std::string ImportMarkdown(const std::string &dir, TEntryTreeNode &root, std::ostream &warnings);
