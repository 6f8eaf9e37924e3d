#pragma once
// The notebook as a folder of Markdown files, one ".md" file per entry, as hushleaf-cli's export
// writes it and the import reads it back. A file holds the heading line "# " + title, one empty
// line, then the body byte for byte, so bodies that start with "# " or end without a line break
// come back exactly. In the heading a backslash is written "\\", a line feed "\n" and a carriage
// return "\r". An entry's children lie in a folder named like its file without ".md"; names start
// with the entry's position ("001-Title.md"), which keeps the order and makes every name unique,
// and the rest is the title made safe for any file system. Each attachment is a file beside its
// entry's: the entry's file name without ".md", a dot and the attachment's name made safe the
// same way ("001-Title.photo.png"); a name ending in ".md" gets KMarkdownAttachmentGuard appended
// so that it never reads as an entry.

#include "core/notebook/uentrytreenode.h"

#include <string>
#include <string_view>
#include <tuple>

inline constexpr std::string_view KMarkdownAttachmentGuard = ".attachment";

// One entry's file text, and the way back; ParseMarkdownFile returns false when the text does not
// begin with a title heading (title is then untouched and body is the whole text).
std::string MarkdownFileText(const TEntryTreeNode &entry);
std::string MarkdownFileText(const std::string &title, const std::string &body);
bool ParseMarkdownFile(const std::string &text, std::string &title, std::string &body);

// The title part of a file name: no path separators, control or reserved characters, no trailing
// dots or spaces, at most 100 bytes of whole UTF-8 characters; may be empty.
std::string SafeFileTitle(const std::string &title);

// Where a file or folder named stem goes among its siblings: a leading number (as the export
// writes it, "12-Title" or "12") first, in numeric order; names without one after them, by name.
struct TMarkdownOrderKey {
  bool Unnumbered = true;
  unsigned long long Number = 0;
  std::string Name;
  bool operator<(const TMarkdownOrderKey &other) const {
    return std::tie(Unnumbered, Number, Name) <
           std::tie(other.Unnumbered, other.Number, other.Name);
  }
};
TMarkdownOrderKey MarkdownOrderKey(const std::string &stem);

// Whether stem is the name the export gives a file whose heading holds title: its number, then
// "-" and the title made safe unless that is empty.
bool IsExportedStemOf(const std::string &stem, const std::string &title);
