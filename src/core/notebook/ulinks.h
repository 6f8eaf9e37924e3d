#pragma once
// Links between entries, written in a body as
//   [[Title]]              the entry titled Title
//   [[Parent/Title]]       the entry titled Title whose parent is titled Parent (any depth of
//                          parents may be given, innermost last)
//   [[/Top/Title]]         the same, with the first title a top-level entry's: the whole path
//   [[Title|shown text]]   any of these, shown as "shown text"
// A backslash takes the next character as it is, so a title holding "/", "|", "[", "]" or "\"
// is written "\/", "\|", "\[", "\]" or "\\" (EscapeLinkTitle). Blanks around the target and the
// shown text are dropped. A title with a line break cannot be linked. "![[NAME]]" is an image,
// not a link, and nothing inside a code span or a fenced code block is a link.
//
// Which entry a link leads to: the first entry, in tree order (the order the tree shows them,
// parents before children), whose title and the titles of its parents match the written path
// from its end; an anchored path must reach a top-level entry. Titles match exactly (case and
// blanks count). A link that matches no entry is broken.

#include "core/notebook/uentrytreenode.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TDataModel;

struct TEntryLink {
  std::size_t Begin = 0, End = 0; // the bytes of "[[...]]" in the body, End one past "]]"
  std::vector<std::string> Path;  // titles, outermost first
  bool Anchored = false;          // written with a leading "/"
  bool HasShown = false;
  std::string Shown;                     // the text after "|", without escapes
  std::size_t ShownAt = 0, ShownEnd = 0; // its bytes as written, kept when a link is rewritten

  // What a reader sees: the shown text, or else the last title.
  const std::string &Label() const { return HasShown ? Shown : Path.back(); }
};

// The links of body in the order they appear.
std::vector<TEntryLink> FindEntryLinks(std::string_view body);
// The link whose "[[...]]" holds byte offset at (from its first "[" to its last "]"), if any.
bool EntryLinkAt(std::string_view body, std::size_t at, TEntryLink &link);

// title with "\", "/", "|", "[" and "]" escaped, as a link writes it.
std::string EscapeLinkTitle(std::string_view title);
// The written target of a path: escaped titles joined by "/", with a leading "/" when anchored.
std::string LinkTargetText(const std::vector<std::string> &path, bool anchored);

// The titles of a tree, for resolving links. Built in one walk; valid until a title or the
// tree's shape changes.
class TEntryTitleIndex {
public:
  explicit TEntryTitleIndex(const TEntryTreeNode &root);

  // The entry the path leads to, or nullptr (a broken link).
  TEntryTreeNode *Resolve(const std::vector<std::string> &path, bool anchored) const;
  TEntryTreeNode *Resolve(const TEntryLink &link) const {
    return Resolve(link.Path, link.Anchored);
  }
  // The shortest written target that leads to entry, using at least minTitles titles: the last
  // titles of its path, then more, then the whole anchored path. Anchored asks for the whole path.
  std::string TargetFor(const TEntryTreeNode &entry, std::size_t minTitles = 1,
                        bool anchored = false) const;

private:
  const TEntryTreeNode *FRoot;
  std::unordered_map<std::string, std::vector<TEntryTreeNode *>> FByTitle; // in tree order
};

// Which entries link to which, for a window that asks often while the user types: a body's links
// are read the first time they are needed and kept until BodyChanged says the body changed; the
// titles are indexed on first need and kept until TreeChanged. Nothing is read while nobody asks.
class TLinkIndex {
public:
  // root: the tree's root as it is now (a window's notebook may be replaced by another).
  explicit TLinkIndex(std::function<const TEntryTreeNode &()> root);
  ~TLinkIndex();

  void BodyChanged(const TEntryTreeNode *entry);
  // A title or the tree's shape changed, or the model was replaced: everything is read afresh.
  void TreeChanged();

  const TEntryTitleIndex &Titles();
  TEntryTreeNode *Resolve(const TEntryLink &link) { return Titles().Resolve(link); }
  // The entries (other than target) whose bodies link to target, in tree order.
  std::vector<TEntryTreeNode *> Backlinks(const TEntryTreeNode &target);
  // The same for target and every entry below it (what deleting target would break); entries
  // inside that subtree are not counted.
  std::vector<TEntryTreeNode *> BacklinksInto(const TEntryTreeNode &subtree);
  // Reads the links of bodies not read yet, in tree order, until about maxBytes of them were
  // read; true once every body has been. The first reading of a large notebook can so be spread
  // over turns of an event loop; the answers above read whatever is still unread themselves.
  bool ReadAhead(std::size_t maxBytes);

private:
  const std::vector<TEntryLink> &LinksOf(const TEntryTreeNode &entry);

  std::function<const TEntryTreeNode &()> FRoot;
  std::unique_ptr<TEntryTitleIndex> FTitles;
  std::unordered_map<const TEntryTreeNode *, std::vector<TEntryLink>> FLinks;
  // ReadAhead's entries still to read, the next one last; listed at its first call after a
  // change of the tree.
  std::vector<const TEntryTreeNode *> FUnread;
  bool FUnreadListed = false;
};

// Keeps links leading where they led across a rename or a move of one entry. Made before the
// change, it notes in one pass over every body the links that lead to the entry or below it
// (and, for a rename, those that name the new title last, which the new title could capture).
// After the change NewBodies writes those links again, each with as many titles as it had or
// more where that no longer leads to its entry; a link that still leads there stays as written.
class TLinkRewrite {
public:
  TLinkRewrite(const TEntryTreeNode &root, const TEntryTreeNode &changed,
               const std::string *newTitle = nullptr);

  bool Empty() const { return FItems.empty(); }
  // Run after the change over the same tree: the bodies that change, each with its new text.
  std::vector<std::pair<TEntryTreeNode *, std::string>> NewBodies(const TEntryTreeNode &root) const;

private:
  struct TItem {
    TEntryTreeNode *Body;
    TEntryLink Link;
    TEntryTreeNode *Target;
  };
  std::vector<TItem> FItems; // grouped by body, in the order of the text
};

// Runs change (renaming entry to *newTitle, or, without one, moving it) and rewrites the links
// that led to entry or below it in every body, as TLinkRewrite says; what the command-line tool
// does. Nothing is rewritten when change returns false; its answer is returned.
bool ChangeKeepingLinks(TDataModel &model, TEntryTreeNode &entry, const std::string *newTitle,
                        const std::function<bool()> &change);
