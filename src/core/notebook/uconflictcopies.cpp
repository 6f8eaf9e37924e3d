/*
 * Finds the copies that sync programs leave beside a notebook, merges one into it and tells
 * whether two trees are equal. FindConflictCopies lists the folder and passes each name to
 * IsConflictCopyName, which strips the notebook's extension and tries three name patterns, each
 * read from left to right by a TNameReader. The merge and the comparison work on trees already in
 * memory and touch no files.
 */
#include "core/notebook/uconflictcopies.h"

#include "core/notebook/udatamodel.h"

#include <algorithm>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace {

const std::string_view Extension = ".hushleaf";

// Reads a name from its start, one part after the other; any part that does not fit fails it.
class TNameReader {
public:
  // Keeps a view only, so the text must outlive the reader.
  explicit TNameReader(std::string_view text) : FText(text) {}
  // A failure sticks: FOk stays false and later calls neither move nor succeed. That is why the
  // patterns below ignore the single results and ask only AtEnd.
  bool Literal(std::string_view part) {
    // substr shortens itself to what is left, so a name that ends early compares unequal instead
    // of reading past its end.
    if (!FOk || FText.substr(0, part.size()) != part)
      return FOk = false;
    FText.remove_prefix(part.size());
    return true;
  }
  // count characters for which accept holds.
  template <class TAccept> bool Run(std::size_t count, TAccept accept) {
    // The length is tested before begin() + count is formed, which would otherwise point beyond
    // the text.
    if (!FOk || FText.size() < count || !std::all_of(FText.begin(), FText.begin() + count, accept))
      return FOk = false;
    FText.remove_prefix(count);
    return true;
  }
  bool Digits(std::size_t count) {
    return Run(count, [](char c) { return c >= '0' && c <= '9'; });
  }
  // Everything up to (not including) the last occurrence of end, at least one character, none of
  // them in forbidden.
  bool TextBefore(std::string_view end, std::string_view forbidden) {
    // The last occurrence counts, so the text before it may contain end as well. The reader stops
    // in front of end, which the caller still has to read.
    const std::size_t at = FOk ? FText.rfind(end) : std::string_view::npos;
    if (at == std::string_view::npos || at == 0 ||
        FText.substr(0, at).find_first_of(forbidden) != std::string_view::npos)
      return FOk = false;
    FText.remove_prefix(at);
    return true;
  }
  // Text left over is a failure too: a valid copy name followed by ".bak" is refused.
  bool AtEnd() const { return FOk && FText.empty(); }

private:
  std::string_view FText;
  bool FOk = true;
};

// Digits checks the shape, not the calendar, so a month of 99 would pass. The leading stem ties
// the copy to this notebook.
bool IsSyncthingCopy(std::string_view stem, std::string_view name) {
  TNameReader reader(name);
  reader.Literal(stem);
  reader.Literal(".sync-conflict-");
  reader.Digits(8);
  reader.Literal("-");
  reader.Digits(6);
  reader.Literal("-");
  // The short form of a device ID: base32.
  reader.Run(7, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); });
  reader.Literal(Extension);
  return reader.AtEnd();
}

bool IsNextcloudCopy(std::string_view stem, std::string_view name) {
  TNameReader reader(name);
  reader.Literal(stem);
  reader.Literal(" (conflicted copy ");
  reader.Digits(4);
  reader.Literal("-");
  reader.Digits(2);
  reader.Literal("-");
  reader.Digits(2);
  reader.Literal(" ");
  reader.Digits(6);
  reader.Literal(")");
  reader.Literal(Extension);
  return reader.AtEnd();
}

bool IsDropboxCopy(std::string_view stem, std::string_view name) {
  TNameReader reader(name);
  reader.Literal(stem);
  reader.Literal(" (");
  // WHO is a person's or a computer's name and may hold an apostrophe itself ("Ann's laptop").
  reader.TextBefore("'s conflicted copy ", "()/");
  // TextBefore left this marker unread, so it has to be consumed before the date.
  reader.Literal("'s conflicted copy ");
  reader.Digits(4);
  reader.Literal("-");
  reader.Digits(2);
  reader.Literal("-");
  reader.Digits(2);
  reader.Literal(")");
  reader.Literal(Extension);
  return reader.AtEnd();
}

} // namespace

bool IsConflictCopyName(const std::string &notebookName, const std::string &fileName) {
  std::string_view stem = notebookName;
  // Also refuses a name that is nothing but the extension, as its stem would be empty. The length
  // test comes first because the unsigned subtraction would wrap on a shorter name.
  if (stem.size() <= Extension.size() || stem.substr(stem.size() - Extension.size()) != Extension)
    return false;
  stem.remove_suffix(Extension.size());
  return IsSyncthingCopy(stem, fileName) || IsNextcloudCopy(stem, fileName) ||
         IsDropboxCopy(stem, fileName);
}

std::vector<std::string> FindConflictCopies(const std::string &notebookPath) {
  const std::size_t slash = notebookPath.rfind('/');
  // The slash stays on the folder, so a notebook directly under "/" still gives "/" and not an
  // empty path.
  const std::string folder = slash == std::string::npos ? "." : notebookPath.substr(0, slash + 1);
  // Without a folder "." is opened, but the results stay bare names, in the same form as
  // notebookPath.
  const std::string prefix = slash == std::string::npos ? "" : folder;
  const std::string notebookName =
      slash == std::string::npos ? notebookPath : notebookPath.substr(slash + 1);
  std::vector<std::string> copies;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir)
    return copies;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat info {};
    // The name is tested first, which spares a system call for unrelated files. lstat does not
    // follow links, so a link fails S_ISREG; a file that has vanished meanwhile is skipped.
    if (IsConflictCopyName(notebookName, name) && ::lstat((prefix + name).c_str(), &info) == 0 &&
        S_ISREG(info.st_mode))
      copies.push_back(prefix + name);
  }
  ::closedir(dir);
  // readdir promises no order. All paths share one prefix, so this sorts by name.
  std::sort(copies.begin(), copies.end());
  return copies;
}

TMergeResult MergeConflictCopy(const TEntryTreeNode &ours, const TEntryTreeNode &theirs,
                               const std::string &theirsTitle) {
  TDataModel none;
  // A new model already holds a default entry. Without Clear, the merge would take it for part of
  // the common version.
  none.Clear();
  return MergeEntryTrees(*none.Root(), ours, theirs, theirsTitle);
}

bool SameEntryTrees(const TEntryTreeNode &a, const TEntryTreeNode &b) {
  // Without recursion: a deep notebook must not run out of stack.
  std::vector<std::pair<const TEntryTreeNode *, const TEntryTreeNode *>> pending = {{&a, &b}};
  while (!pending.empty()) {
    // Copies the pair, since pop_back destroys the element it came from.
    const auto [x, y] = pending.back();
    pending.pop_back();
    // Equal counts make each index below valid in both nodes. The two roots' own titles and bodies
    // are never compared, only those of the entries under them.
    if (x->ChildCount() != y->ChildCount())
      return false;
    for (int i = 0; i < x->ChildCount(); ++i) {
      const TEntryTreeNode *childX = x->GetChild(i);
      const TEntryTreeNode *childY = y->GetChild(i);
      if (childX->Title != childY->Title || childX->Content != childY->Content)
        return false;
      pending.emplace_back(childX, childY);
    }
  }
  return true;
}
