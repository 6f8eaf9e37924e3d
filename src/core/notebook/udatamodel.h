#pragma once
// One notebook's entries: the invisible root entry with its tree, and the operations that change
// it. The model knows nothing of windows, and holds no file name or password: the document
// (unotebookdocument.h) holds those, and whoever changes the tree refreshes its own views.

#include "core/notebook/uentrytreenode.h"
#include "core/notebook/ufileidentity.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class TSecret;

class TDataModel {
public:
  // A root titled from "tree.rootnode" with one default entry ("tree.defaultnode" and
  // "tree.defaultcontent").
  TDataModel();
  ~TDataModel();
  TDataModel(const TDataModel &) = delete;
  TDataModel &operator=(const TDataModel &) = delete;

  TEntryTreeNode *Root() const { return FRoot.get(); }

  // Appends a new entry as the last child of parent (of the root when parent is nullptr).
  TEntryTreeNode *AddNode(TEntryTreeNode *parent, const std::string &title);
  // Frees node and its subtree; nullptr or the root changes nothing.
  void DeleteNode(TEntryTreeNode *node);
  void RenameNode(TEntryTreeNode *node, const std::string &title);
  void SetNodeContent(TEntryTreeNode *node, const std::string &content);
  // Takes entry from where it is and puts it at index among newParent's children (the root's when
  // newParent is nullptr), counted once entry has left its old place; MoveToEnd appends. False,
  // and nothing changes, when entry is nullptr or the root, when newParent is entry or lies below
  // it, when either is not in this tree, or when index is out of range. Moving an entry to the
  // place it already has is a move (true).
  static constexpr int MoveToEnd = std::numeric_limits<int>::max();
  bool MoveNode(TEntryTreeNode *entry, TEntryTreeNode *newParent, int index);
  // Whether MoveNode with these arguments would move; changes nothing.
  bool CanMoveNode(const TEntryTreeNode *entry, const TEntryTreeNode *newParent, int index) const;
  // A fresh root without children.
  void Clear();

  // The notebook file: the XML form of the tree, encrypted with password, as armored text.
  // Both raise on failure and leave the file (on save) or the tree (on load) as it was. Loading
  // raises ELoadError (uloaderror.h); saving raises std::system_error or std::runtime_error. When
  // identity is given, it receives the identity of the file as read or as written.
  void SaveToFile(const std::string &fileName, const TSecret &password,
                  TFileIdentity *identity = nullptr);
  void LoadFromFile(const std::string &fileName, const TSecret &password,
                    TFileIdentity *identity = nullptr);
  // The same for a caller that keeps the file's bytes: file receives them as read or as written,
  // without a copy, with the identity of the file whose hash is left for the keeper to take from
  // the bytes if it ever needs it (for a large notebook, hashing costs a good part of a load).
  struct TKeptFile {
    std::string Bytes;      // the encrypted text
    TFileIdentity Identity; // Hash not set
  };
  void SaveToFile(const std::string &fileName, const TSecret &password, TKeptFile &file);
  void LoadFromFile(const std::string &fileName, const TSecret &password, TKeptFile &file);

private:
  void CreateRootNode();
  void AddDefaultNode();
  bool Contains(const TEntryTreeNode *node) const;

  std::unique_ptr<TEntryTreeNode> FRoot;
};

// Writes a notebook file's armored text as it is, with the same safe replacement as SaveToFile
// (read back and compared before the rename) but without the proof that it decrypts: for a locked
// notebook, whose password is not in memory. Raises as SaveToFile.
void SaveArmoredNotebook(const std::string &fileName, const std::string &armored,
                         TFileIdentity *identity = nullptr);

// ---- The notebook's XML form ----

// The XML text of a notebook whose root entry is root, byte for byte as it is stored: the root's
// "entry" holds every entry below it. Control characters other than tab, LF and CR, and the
// noncharacters U+FFFE and U+FFFF, are left out (XML cannot hold them); every ill-formed UTF-8
// sequence becomes U+FFFD, so whatever was saved opens again.
std::string NotebookToXml(const TEntryTreeNode &root);

// The entries below the first "entry" element of a notebook's XML text, as detached top-level
// entries that carry their subtrees; that first element's own title and content are not read.
// An entry's title is the text of its first descendant named "title" in document order, which may
// lie in a child entry when it has none of its own; its content likewise. Character references to
// characters XML does not allow (NUL, other controls, surrogates, U+FFFE, U+FFFF, beyond U+10FFFF)
// are dropped and the text around them kept. Takes linear time at any depth of nesting.
// The text is parsed in place. Raises ELoadError (DamagedStructure) with the parser's message when
// the text is not well-formed XML.
std::vector<std::unique_ptr<TEntryTreeNode>> NotebookFromXml(std::string xml);

// ---- Search ----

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
// as it is, blanks at its ends included.
std::vector<TSearchResult> SearchEntries(TEntryTreeNode *root, const std::string &query);
// The walk behind SearchEntries: appends the hits of node and its subtree; parentPath is the path
// of node's parent (empty for the root).
void SearchNode(TEntryTreeNode *node, const std::string &loweredQuery,
                const std::string &parentPath, std::vector<TSearchResult> &results);
// Whether loweredQuery occurs in the lower-case form of text (an empty query occurs nowhere).
bool TextMatches(const std::string &text, const std::string &loweredQuery);
// Up to 25 characters either side of the first match in content, with "..." where the content goes
// on; line feeds become spaces and carriage returns are dropped. Empty when nothing matches.
std::string MakeSnippet(const std::string &content, const std::string &loweredQuery);
// The Unicode lower-case form of text, character by character without language rules; bytes that
// are not well-formed UTF-8 pass unchanged.
std::string LowerCaseUtf8(const std::string &text);
