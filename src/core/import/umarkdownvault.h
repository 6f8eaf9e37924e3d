#pragma once
// A folder of Markdown notes as entries: the folder hushleaf-cli's export writes
// (umarkdownfile.h), an Obsidian vault or Joplin's "Markdown + Front Matter" export.
//
// Every ".md" file is an entry and every folder holding notes is one, with the notes and folders
// inside as its children; a note "X.md" beside a folder "X" is that folder's entry. Siblings go in
// the order of their number prefix, then by name. An entry's title is the heading the export
// wrote, else the front matter's "title:", else the file's name without ".md"; the body is the
// file's text (front matter included) with its references rewritten:
//   - an image or file it shows or links to (![[NAME]], ![[NAME|200]], ![alt](path),
//     [text](file.pdf)) becomes an attachment of the entry and the reference names the
//     attachment; ![[NAME]] looks for NAME anywhere in the folder, a path is taken relative to
//     the note, then to the folder's top, then by its file name;
//   - a link to a note ([[Note]], [[folder/Note#Part|shown]], [text](Note.md)) becomes a link
//     between entries, [[Title]] or [[Parent/Title|shown]], written so that it leads to the
//     imported entry.
// Names starting with "." (.obsidian, .git, .trash) are passed over. Nothing is read outside the
// folder: symbolic links are never followed, a path climbing out of it leads nowhere. Files that
// cannot be read are skipped and counted; sizes past the limits stop the import.

#include "core/notebook/uattachment.h"
#include "core/notebook/uentrytreenode.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct TMarkdownImportLimits {
  std::uint64_t NoteBytes = std::uint64_t{64} << 20; // one .md file
  std::uint64_t FileBytes = std::uint64_t{TAttachmentLimits::DefaultFileMegabytes} << 20;
  std::uint64_t TotalBytes = std::uint64_t{TAttachmentLimits::DefaultNotebookMegabytes} << 20;
  std::size_t Names = 1000000; // files and folders looked at
};
// The limits for attachments the settings give (GetAttachmentLimits), the rest as above.
TMarkdownImportLimits MarkdownImportLimitsFromSettings();

enum class TMarkdownSkip {
  SymbolicLink, // never followed
  NotAFile,     // a FIFO, socket or device
  NotUsed,      // neither a note, nor a folder of notes, nor a file a note uses
  Unreadable,   // could not be opened or read (Error says why)
};

struct TMarkdownSkipped {
  std::string Path; // as given to the import, joined with the names below it
  TMarkdownSkip Why = TMarkdownSkip::NotUsed;
  int Error = 0;
};

struct TMarkdownImportSummary {
  int Entries = 0;
  int Attachments = 0;
  std::vector<TMarkdownSkipped> Skipped; // in the order met
  int Count(TMarkdownSkip why) const;
};

enum class TMarkdownRefusal {
  TooDeep,      // folders nested deeper than entries may be
  NoteTooLarge, // a .md file larger than NoteBytes
  FileTooLarge, // a file a note uses larger than FileBytes
  TooMuch,      // more than TotalBytes in all
  TooMany,      // more than Names files and folders
};

// An import refused as a whole; nothing was added to the tree. what() is English.
class EMarkdownImportError : public std::runtime_error {
public:
  EMarkdownImportError(TMarkdownRefusal refusal, const std::string &path, std::uint64_t limit);
  TMarkdownRefusal Refusal() const { return FRefusal; }
  const std::string &Path() const { return FPath; }
  std::uint64_t Limit() const { return FLimit; }

private:
  TMarkdownRefusal FRefusal;
  std::string FPath;
  std::uint64_t FLimit;
};

// Appends the entries of dir to root's children, each with an identity. Raises EFileError when
// dir itself cannot be read and EMarkdownImportError for the limits; root is then unchanged.
// notebook: when root is to join notebook as its last top-level entry (the window's import), the
// links are written so that they lead to the imported entries past notebook's own.
TMarkdownImportSummary ImportMarkdownFolder(const std::string &dir, TEntryTreeNode &root,
                                            const TMarkdownImportLimits &limits,
                                            const TEntryTreeNode *notebook = nullptr);
