#pragma once
// The notebook's XML form: our own writer, which fixes every byte of the text, and the reader on
// top of pugixml.

#include "core/notebook/uentrytreenode.h"

class TTrash;

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The XML text of a notebook whose root entry is root, byte for byte as it is stored: the root's
// "entry" holds every entry below it. Control characters other than tab, LF and CR, and the
// noncharacters U+FFFE and U+FFFF, are left out (XML cannot hold them); every ill-formed UTF-8
// sequence becomes U+FFFD, so whatever was saved opens again.
//
// An entry's attachments follow its own "title" and "content", before its child entries, under
// names that the format's reading rules skip (they look only at "entry", "title" and "content"),
// so every reader finds the same titles, bodies and order as in a file without them:
//   <attachments>
//     <file name="NAME" type="MEDIA TYPE">the bytes as Base64, in lines of 64</file>
//   </attachments>
// Name and type are attribute values with & < > " escaped; an entry without attachments has no
// such element. The reader takes an "attachments" element only as a direct child of an entry.
//
// An entry's history (uentryhistory.h) follows its attachments, before its child entries, under
// names the reading rules skip just as well; the texts are escaped as titles and bodies are, so
// nothing inside holds markup of its own:
//   <history>
//     <version saved="SECONDS"><t>TITLE</t><b>BODY</b></version>   (oldest first)
//   </history>
// When the entry's own text was saved is the attribute saved="SECONDS" of its "entry" element,
// beside "id" (absent where not known). A version's hash is not stored: the reader takes it from
// the texts it read. The reader takes a "history" element only as a direct child of an entry.
std::string NotebookToXml(const TEntryTreeNode &root);
// The same with the notebook's trash (utrash.h), written after the root entry inside the document
// element; an empty trash writes nothing, so the text is the one above:
//   <trash>
//     <trashed parent="ID" index="N" deleted="SECONDS">ESCAPED ENTRY</trashed>
//   </trash>
// parent: the identifier of the parent the entry had (absent for the top level); index: its place
// among that parent's children; deleted: when, in seconds since 1970 (UTC). ESCAPED ENTRY is the
// trashed entry's own "entry" element with its subtree, exactly as this writer writes entries
// (identifiers and attachments included), stored as character data: every < & > in it escaped.
// So "trash" and "trashed" are the only elements there, neither named "entry", "title" or
// "content", and nothing at any depth inside them is an element at all: the format's reading
// rules, which look only at the first "entry" element's subtree, find the same tree of titles,
// bodies and order as in the file without a trash, and older versions of Hushleaf open it as such.
std::string NotebookToXml(const TEntryTreeNode &root, const TTrash &trash);

// The entries below the first "entry" element of a notebook's XML text, as detached top-level
// entries that carry their subtrees; that first element's own title and content are not read.
// An entry's title is the text of its first descendant named "title" in document order, which may
// lie in a child entry when it has none of its own; its content likewise. Character references to
// characters XML does not allow (NUL, other controls, surrogates, U+FFFE, U+FFFF, beyond U+10FFFF)
// are dropped and the text around them kept. Takes linear time at any depth of nesting.
// Attachments are read as NotebookToXml writes them; a name is cleaned (CleanAttachmentName) and
// numbered where the entry has it already, a missing type follows from the name.
// The text is parsed in place. Raises ELoadError (DamagedStructure) with an EXmlError as its cause
// when the text is not well-formed XML.
std::vector<std::unique_ptr<TEntryTreeNode>> NotebookFromXml(std::string xml);
// The same, and the trash as NotebookToXml writes it into trash (emptied first). The text of each
// "trashed" element is read back as an entry by the same reading of entries, which never looks
// for a trash, so nothing nests; an item whose text is not one well-formed entry is left out. A
// trashed entry whose identifier the tree (or an earlier trashed entry) has already gets a new one.
std::vector<std::unique_ptr<TEntryTreeNode>> NotebookFromXml(std::string xml, TTrash &trash);
// The same with the trash, for a caller that reuses the text's buffer: the text is wiped and left
// empty, its buffer (already in memory) kept for the caller's next use.
std::vector<std::unique_ptr<TEntryTreeNode>> NotebookFromXmlKeepingBuffer(std::string &xml,
                                                                          TTrash &trash);

// What the XML parser found wrong, in the parser's own order of its results.
enum class TXmlFailure {
  None,
  FileNotFound,
  ReadError,
  OutOfMemory,
  InternalError,
  UnrecognizedTag,
  BadDeclaration,
  BadComment,
  BadCdata,
  BadDoctype,
  BadPcdata,
  BadStartElement,
  BadAttribute,
  BadEndElement,
  EndElementMismatch,
  AppendInvalidRoot,
  NoDocumentElement,
};

// Text that is not well-formed XML. what() is "Invalid XML: <the parser's description> (at byte
// <offset>)".
class EXmlError : public std::runtime_error {
public:
  EXmlError(TXmlFailure kind, std::ptrdiff_t offset);
  TXmlFailure Kind() const noexcept { return FKind; }
  std::ptrdiff_t Offset() const noexcept { return FOffset; }

private:
  TXmlFailure FKind;
  std::ptrdiff_t FOffset;
};
