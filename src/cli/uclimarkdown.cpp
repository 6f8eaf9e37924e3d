/*
 * Writes the entry tree as numbered Markdown files and folders, and turns a Markdown import into
 * entries plus a report. Export first works out the path of each entry, so that links can lead to
 * files not written yet, then descends from the target folder, creating everything relative to an
 * open folder descriptor. EntryStem names both the files and the link targets, so the tree must
 * stay unchanged during an export. File and format failures leave as ECliError with an exit
 * status.
 */
#include "cli/uclimarkdown.h"

#include "cli/ucli.h"
#include "cli/uclijson.h"
#include "cli/uclinotebook.h"
#include "core/import/umarkdownvault.h"
#include "core/io/ufileio.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/ulinks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

[[noreturn]] void FileError(const std::string &path, int error) {
  throw ECliError(CliExitFile, path + ": " + std::strerror(error));
}

// Lists through a duplicate, because closedir also closes the descriptor fdopendir took over and
// the caller still needs dirFd.
std::vector<std::string> FolderNames(int dirFd, const std::string &shown) {
  const int copy = dup(dirFd);
  DIR *dir = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!dir) {
    const int error = errno;
    if (copy >= 0)
      close(copy);
    FileError(shown, error);
  }
  // The duplicate shares its read position with dirFd, so the listing has to be set back to the
  // start.
  rewinddir(dir);
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (const dirent *item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  const int error = errno;
  closedir(dir);
  if (error)
    FileError(shown, error);
  return names;
}

// ---- export ----

// Creates name in dirFd without following a link; with force an existing regular file of that
// name is replaced, anything else in the way is an error.
void WriteFileAt(int dirFd, const std::string &name, const std::string &data, bool force,
                 const std::string &shown) {
  // O_EXCL makes the open fail on an existing name, even a link, so data goes only into a newly
  // created file.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dirFd, name.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST && force) {
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
      throw ECliError(CliExitFile, shown + ": something that is not a plain file is in the way");
    // Removing the name instead of truncating the file leaves other hard links to it with their
    // old content. The second open is exclusive too, so a name that reappears in between is an
    // error.
    if (unlinkat(dirFd, name.c_str(), 0) != 0)
      FileError(shown, errno);
    fd = openat(dirFd, name.c_str(), flags, 0600);
  }
  TFileDescriptor file(fd);
  if (!file)
    FileError(shown, errno);
  if (const int error = WriteAll(fd, data))
    FileError(shown, error);
  // Some file systems report a failed write only on close, so its result counts as well.
  if (file.Close() != 0)
    FileError(shown, errno);
}

// Creates the folder name in dirFd (or, with force, uses an existing one) and opens it; a link
// in its place is never followed.
int MakeFolderAt(int dirFd, const std::string &name, bool force, const std::string &shown) {
  if (mkdirat(dirFd, name.c_str(), 0700) != 0 && !(errno == EEXIST && force))
    FileError(shown, errno);
  // The open itself refuses a link or a plain file, which leaves no gap between a check and the
  // use. An existing folder keeps its mode, and the caller owns the returned descriptor.
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR)
      throw ECliError(CliExitFile, shown + ": something that is not a folder is in the way");
    FileError(shown, errno);
  }
  return fd;
}

// Pads with zeros to at least three digits, or to the digits of count, so that names sort in entry
// order: 7 of 12 gives "007", 7 of 1500 gives "0007".
std::string Prefix(int position, int count) {
  std::string number = std::to_string(position);
  const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
  return std::string(width - std::min(width, number.size()), '0') + number;
}

// The file names of entry's attachments beside its file stem + ".md": stem + "." + the name made
// safe, numbered where two names become one; a name that would read as an entry's file gets
// KMarkdownAttachmentGuard appended.
std::vector<std::string> AttachmentFileNames(const TEntryTreeNode &entry, const std::string &stem) {
  // The result keeps the order of Attachments, one name for each; ExportChildren pairs the two by
  // index.
  std::vector<std::string> names;
  for (const TAttachment &attachment : entry.Attachments) {
    std::string safe = SafeFileTitle(attachment.Name);
    if (safe.empty())
      safe = "file";
    std::string name = stem + "." + safe;
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
      name = stem + "." + std::to_string(n) + "-" + safe;
    // A name that already ends in the guard gets another, so taking one guard off gives back the
    // name as it was.
    if (name.ends_with(".md") || name.ends_with(KMarkdownAttachmentGuard))
      name += KMarkdownAttachmentGuard;
    names.push_back(name);
  }
  return names;
}

// An entry's file name without ".md", which is also its children's folder name.
std::string EntryStem(const TEntryTreeNode &parent, int index) {
  // The number alone tells siblings apart, so equal or empty titles do no harm: index 2 of 12
  // children gives "003" plus the title part, if there is one.
  const std::string safe = SafeFileTitle(parent.GetChild(index)->Title);
  return Prefix(index + 1, parent.ChildCount()) + (safe.empty() ? "" : "-" + safe);
}

// Links between entries become relative links between their files: [[Title|shown]] in a/b.md
// leading to c.md becomes [shown](../c.md). A broken link stays as it was written.
class TExportLinks {
public:
  // Records for each entry below root the stems from the top level down to it. The explicit stack
  // keeps deep trees off the call stack. The root gets no path, so Body is only for entries below
  // it.
  explicit TExportLinks(const TEntryTreeNode &root) : FTitles(root) {
    std::vector<std::pair<const TEntryTreeNode *, std::vector<std::string>>> stack{{&root, {}}};
    while (!stack.empty()) {
      // Moved out before the pop, since pushing children may reallocate the stack.
      auto [node, stems] = std::move(stack.back());
      stack.pop_back();
      for (int i = 0; i < node->ChildCount(); ++i) {
        std::vector<std::string> child = stems;
        child.push_back(EntryStem(*node, i));
        if (node->GetChild(i)->ChildCount() > 0)
          stack.emplace_back(node->GetChild(i), child);
        // The move comes last because the stack entry above still copies child.
        FStems.emplace(node->GetChild(i), std::move(child));
      }
    }
  }

  // Copies the content piece by piece, with copied marking the end of what is already in out. An
  // unresolved link leaves copied where it was, so its text goes out unchanged with the next
  // piece. This relies on the links coming in text order without overlap.
  std::string Body(const TEntryTreeNode &entry) const {
    const std::vector<TEntryLink> links = FindEntryLinks(entry.Content);
    if (links.empty())
      return entry.Content;
    std::string out;
    std::size_t copied = 0;
    for (const TEntryLink &link : links) {
      const TEntryTreeNode *target = FTitles.Resolve(link);
      if (!target)
        continue;
      out.append(entry.Content, copied, link.Begin - copied);
      out += "[" + MarkdownText(link.Label()) + "](" +
             UrlPath(RelativeFile(FStems.at(&entry), FStems.at(target))) + ")";
      copied = link.End;
    }
    return out.append(entry.Content, copied, std::string::npos);
  }

private:
  // The path from the folder of the file `from` to the file `to`.
  static std::string RelativeFile(const std::vector<std::string> &from,
                                  const std::vector<std::string> &to) {
    // The last stem is the file's own name and never counts as a shared folder. From A/B/C to A/D
    // one folder is common, one "../" leaves B, and the result is "../D.md"; from A to its child
    // A/B nothing is common, which gives "A/B.md".
    std::size_t common = 0;
    while (common + 1 < from.size() && common + 1 < to.size() && from[common] == to[common])
      ++common;
    std::string path;
    for (std::size_t i = common; i + 1 < from.size(); ++i)
      path += "../";
    for (std::size_t i = common; i < to.size(); ++i)
      path += to[i] + (i + 1 < to.size() ? "/" : ".md");
    return path;
  }
  // Blanks and anything else a link's address may not hold, as %XX.
  static std::string UrlPath(const std::string &path) {
    // Works on bytes, so a blank becomes "%20" and a two-byte UTF-8 letter becomes two escapes.
    // Parentheses are escaped too, as ")" would end the link's address early.
    static const char *const KHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
          std::strchr("-._~/", c))
        out += c;
      else
        out += {'%', KHex[u >> 4], KHex[u & 15]};
    }
    return out;
  }
  // Escapes what could end or unbalance the link's text: "a]b" becomes "a\]b".
  static std::string MarkdownText(const std::string &text) {
    std::string out;
    for (const char c : text) {
      if (c == '\\' || c == '[' || c == ']')
        out += '\\';
      out += c;
    }
    return out;
  }

  TEntryTitleIndex FTitles;
  // Keyed by node address, so the nodes must outlive this object.
  std::unordered_map<const TEntryTreeNode *, std::vector<std::string>> FStems;
};

// Writes an entry's file, then its attachments, then its children, one recursion per tree level.
// Names are resolved against dirFd; shown serves only the messages.
void ExportChildren(int dirFd, const TEntryTreeNode &parent, const TExportLinks &links, bool force,
                    const std::string &shown) {
  for (int i = 0; i < parent.ChildCount(); ++i) {
    const TEntryTreeNode &child = *parent.GetChild(i);
    const std::string stem = EntryStem(parent, i);
    WriteFileAt(dirFd, stem + ".md", MarkdownFileText(child.Title, links.Body(child)), force,
                shown + "/" + stem + ".md");
    const std::vector<std::string> files = AttachmentFileNames(child, stem);
    for (std::size_t k = 0; k < files.size(); ++k) {
      const std::vector<uint8_t> &data = child.Attachments[k].Data;
      WriteFileAt(dirFd, files[k], std::string(data.begin(), data.end()), force,
                  shown + "/" + files[k]);
    }
    if (child.ChildCount() > 0) {
      // This descriptor stays open until the whole subtree is written, so a deep tree holds one
      // per level.
      TFileDescriptor folder(MakeFolderAt(dirFd, stem, force, shown + "/" + stem));
      ExportChildren(folder.Get(), child, links, force, shown + "/" + stem);
    }
  }
}

} // namespace

void ExportMarkdown(const TEntryTreeNode &root, const std::string &dir, bool force) {
  std::error_code error;
  struct stat info {};
  // lstat also finds a dangling link, so no folder is created in its place and the open below
  // fails instead.
  if (lstat(dir.c_str(), &info) != 0) {
    std::filesystem::create_directories(dir, error);
    if (error)
      throw ECliError(CliExitFile, "cannot create " + dir + ": " + error.message());
    // create_directories uses default permissions, so the new folder is narrowed to its owner
    // here; an existing folder keeps its mode.
    chmod(dir.c_str(), 0700);
  }
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    FileError(dir, errno);
  TFileDescriptor folder(fd);
  // Checks the same open folder that is written to. With force, files whose names this export does
  // not produce stay where they are.
  if (!force && !FolderNames(fd, dir).empty())
    throw ECliError(CliExitUsage, dir + " is not empty; give --force to export into it anyway");
  // The temporary TExportLinks lives until the call returns, long enough for the whole recursion.
  ExportChildren(fd, root, TExportLinks(root), force, dir);
}

std::string ImportMarkdown(const std::string &dir, TEntryTreeNode &root, std::ostream &warnings) {
  TMarkdownImportSummary summary;
  try {
    // Trouble with files and trouble with the Markdown itself end in different statuses. Skipped
    // items raise nothing; they are reported only after the import has succeeded.
    summary = ImportMarkdownFolder(dir, root, MarkdownImportLimitsFromSettings());
  } catch (const EFileError &e) {
    throw ECliError(CliExitFile, e.what());
  } catch (const EMarkdownImportError &e) {
    throw ECliError(CliExitData, e.what());
  }
  for (const TMarkdownSkipped &skipped : summary.Skipped) {
    warnings << "hushleaf-cli: skipping " << skipped.Path;
    switch (skipped.Why) {
    case TMarkdownSkip::SymbolicLink:
      warnings << " (a symbolic link)\n";
      break;
    case TMarkdownSkip::NotAFile:
      warnings << " (not a plain file or a folder)\n";
      break;
    case TMarkdownSkip::NotUsed:
      warnings << " (not a .md file, a folder of notes or a file a note uses)\n";
      break;
    case TMarkdownSkip::Unreadable:
      // Error is read as an errno value for this reason only.
      warnings << " (cannot be read: " << std::strerror(skipped.Error) << ")\n";
      break;
    }
  }
  std::ostringstream out;
  out << "Imported " << summary.Entries << (summary.Entries == 1 ? " entry" : " entries") << " and "
      << summary.Attachments << (summary.Attachments == 1 ? " attachment" : " attachments")
      << " from " << dir << ".\n";
  if (const int unreadable = summary.Count(TMarkdownSkip::Unreadable))
    out << unreadable << (unreadable == 1 ? " file" : " files") << " could not be read and "
        << (unreadable == 1 ? "was" : "were") << " skipped.\n";
  return out.str();
}
