#pragma once
// The notebook as a folder of Markdown files, one ".md" file per entry. A file holds the heading
// line "# " + title, one empty line, then the body byte for byte, so bodies that start with "# "
// or end without a line break come back exactly. In the heading a backslash is written "\\", a
// line feed "\n" and a carriage return "\r". An entry's children lie in a folder named like its
// file without ".md"; names start with the entry's position ("001-Title.md"), which keeps the
// order and makes every name unique, and the rest is the title made safe for any file system.

#include "core/notebook/uentrytreenode.h"

#include <iosfwd>
#include <string>

// Links between entries ([[Title]]) become relative Markdown links between their files.
// Writes every entry below root into dir, creating dir when it is missing. A non-empty dir is
// refused unless force; even then nothing is written through a symbolic link or outside dir.
void ExportMarkdown(const TEntryTreeNode &root, const std::string &dir, bool force);

// Appends the entries of dir to root: files and folders in the order of their number prefix (then
// by name), a file without a heading titled with its name without ".md". Symbolic links and other
// files are skipped with a warning on warnings.
void ImportMarkdown(const std::string &dir, TEntryTreeNode &root, std::ostream &warnings);

// One entry's file text, and the way back; ParseMarkdownFile returns false when the text does not
// begin with a title heading (title is then untouched and body is the whole text).
std::string MarkdownFileText(const TEntryTreeNode &entry);
std::string MarkdownFileText(const std::string &title, const std::string &body);
bool ParseMarkdownFile(const std::string &text, std::string &title, std::string &body);

// The title part of a file name: no path separators, control or reserved characters, no trailing
// dots or spaces, at most 100 bytes of whole UTF-8 characters; may be empty.
std::string SafeFileTitle(const std::string &title);
