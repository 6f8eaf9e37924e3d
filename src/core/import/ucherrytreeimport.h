#pragma once
// CherryTree documents brought in as entries: its unencrypted XML form (".ctd") and its SQLite
// form (".ctb"). Each CherryTree node becomes an entry with the node's name as title, in the
// document's order and nesting. Rich text becomes Markdown where Markdown has the same thing:
// bold, italic (underline too, as emphasis), headings, list bullets, links, monospace; a code node
// becomes one fenced block in its language, an embedded code box another; an embedded image
// becomes an image attachment shown in place ("![](image-1.png)"), an embedded file an
// attachment; a table a Markdown table. What has no counterpart (anchors, LaTeX boxes, unknown
// elements and attributes of elements) is left out and counted.
//
// The source is only read: the XML like the notebook reader reads, without a DTD or entities and
// with a bound on depth and size; the SQLite file opened read-only and immutable.

#include "core/notebook/uentrytreenode.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TCherryTreeImport {
  // The top-level nodes as detached entries that carry their subtrees.
  std::vector<std::unique_ptr<TEntryTreeNode>> Entries;
  int EntryCount = 0;      // every entry, at any depth
  int AttachmentCount = 0; // images and files
  int SkippedCount = 0;    // elements and embedded objects left out
};

enum class TCherryTreeFailure {
  // A password-protected document (".ctx", ".ctz", or any 7-Zip archive).
  Encrypted,
  // Neither CherryTree's XML nor its SQLite tables.
  NotCherryTree,
  // XML that is not well-formed, or a database that cannot be read.
  Damaged,
  // A document type declaration (and with it entities), which CherryTree never writes.
  Doctype,
  // Nodes nested deeper than the program works with (KMaxEntryDepth).
  TooDeep,
};

// Why a document could not be read; what() is an English message, for the terminal.
class ECherryTreeError : public std::runtime_error {
public:
  ECherryTreeError(TCherryTreeFailure kind, const std::string &message)
      : std::runtime_error(message), FKind(kind) {}
  TCherryTreeFailure Kind() const noexcept { return FKind; }

private:
  TCherryTreeFailure FKind;
};

// The document in the file fileName, by its first bytes (XML, SQLite, 7-Zip) and, for the
// encrypted kinds, by its name. Raises ECherryTreeError, or EFileError when it cannot be read.
TCherryTreeImport ImportCherryTreeFile(const std::string &fileName);
// The XML form in memory.
TCherryTreeImport CherryTreeFromXml(std::string xml);
// The SQLite form in memory (an image of the database file); never written back.
TCherryTreeImport CherryTreeFromSqliteBytes(std::string_view bytes);

// The English texts of the summary and of the encrypted case, which the CLI prints; the window
// takes its own from the catalogue.
std::string CherryTreeEncryptedText();
