#include "cli/uclimarkdown.h"

#include "cli/ucli.h"
#include "cli/uclijson.h"
#include "cli/uclinotebook.h"
#include "core/io/ufileio.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/ulinks.h"
#include "core/text/uutf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t KMaxTitleBytes = 100;

[[noreturn]] void FileError(const std::string &path, int error) {
  throw ECliError(CliExitFile, path + ": " + std::strerror(error));
}

std::vector<std::string> FolderNames(int dirFd, const std::string &shown) {
  const int copy = dup(dirFd);
  DIR *dir = copy >= 0 ? fdopendir(copy) : nullptr;
  if (!dir) {
    const int error = errno;
    if (copy >= 0)
      close(copy);
    FileError(shown, error);
  }
  rewinddir(dir);
  std::vector<std::string> names;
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

std::string EncodeHeading(const std::string &title) {
  std::string out;
  for (const char c : title) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Creates name in dirFd without following a link; with force an existing regular file of that
// name is replaced, anything else in the way is an error.
void WriteFileAt(int dirFd, const std::string &name, const std::string &data, bool force,
                 const std::string &shown) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dirFd, name.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST && force) {
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
      throw ECliError(CliExitFile, shown + ": something that is not a plain file is in the way");
    if (unlinkat(dirFd, name.c_str(), 0) != 0)
      FileError(shown, errno);
    fd = openat(dirFd, name.c_str(), flags, 0600);
  }
  TFileDescriptor file(fd);
  if (!file)
    FileError(shown, errno);
  if (const int error = WriteAll(fd, data))
    FileError(shown, error);
  if (file.Close() != 0)
    FileError(shown, errno);
}

// Creates the folder name in dirFd (or, with force, uses an existing one) and opens it; a link
// in its place is never followed.
int MakeFolderAt(int dirFd, const std::string &name, bool force, const std::string &shown) {
  if (mkdirat(dirFd, name.c_str(), 0700) != 0 && !(errno == EEXIST && force))
    FileError(shown, errno);
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR)
      throw ECliError(CliExitFile, shown + ": something that is not a folder is in the way");
    FileError(shown, errno);
  }
  return fd;
}

std::string Prefix(int position, int count) {
  std::string number = std::to_string(position);
  const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
  return std::string(width - std::min(width, number.size()), '0') + number;
}

const std::string KMarkdownGuard = ".attachment";

// The file names of entry's attachments beside its file stem + ".md": stem + "." + the name made
// safe, numbered where two names become one; a name that would read as an entry's file gets
// KMarkdownGuard appended.
std::vector<std::string> AttachmentFileNames(const TEntryTreeNode &entry, const std::string &stem) {
  std::vector<std::string> names;
  for (const TAttachment &attachment : entry.Attachments) {
    std::string safe = SafeFileTitle(attachment.Name);
    if (safe.empty())
      safe = "file";
    std::string name = stem + "." + safe;
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
      name = stem + "." + std::to_string(n) + "-" + safe;
    if (name.ends_with(".md") || name.ends_with(KMarkdownGuard))
      name += KMarkdownGuard;
    names.push_back(name);
  }
  return names;
}

// An entry's file name without ".md", which is also its children's folder name.
std::string EntryStem(const TEntryTreeNode &parent, int index) {
  const std::string safe = SafeFileTitle(parent.GetChild(index)->Title);
  return Prefix(index + 1, parent.ChildCount()) + (safe.empty() ? "" : "-" + safe);
}

// Links between entries become relative links between their files: [[Title|shown]] in a/b.md
// leading to c.md becomes [shown](../c.md). A broken link stays as it was written.
class TExportLinks {
public:
  explicit TExportLinks(const TEntryTreeNode &root) : FTitles(root) {
    std::vector<std::pair<const TEntryTreeNode *, std::vector<std::string>>> stack{{&root, {}}};
    while (!stack.empty()) {
      auto [node, stems] = std::move(stack.back());
      stack.pop_back();
      for (int i = 0; i < node->ChildCount(); ++i) {
        std::vector<std::string> child = stems;
        child.push_back(EntryStem(*node, i));
        if (node->GetChild(i)->ChildCount() > 0)
          stack.emplace_back(node->GetChild(i), child);
        FStems.emplace(node->GetChild(i), std::move(child));
      }
    }
  }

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
  std::unordered_map<const TEntryTreeNode *, std::vector<std::string>> FStems;
};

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
      TFileDescriptor folder(MakeFolderAt(dirFd, stem, force, shown + "/" + stem));
      ExportChildren(folder.Get(), child, links, force, shown + "/" + stem);
    }
  }
}

// ---- import ----

std::string DecodeHeading(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == 'n' || next == 'r') {
        out += next == '\\' ? '\\' : next == 'n' ? '\n' : '\r';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ReadFileAt(int dirFd, const std::string &name, const std::string &shown) {
  const TFileDescriptor file(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file)
    FileError(shown, errno);
  std::string data;
  if (const int error = ReadAll(file.Get(), data))
    FileError(shown, error);
  return data;
}

struct TImportItem {
  std::string Stem;
  bool HasFile = false;
  bool HasFolder = false;
  std::vector<std::string> Attachments; // files named stem + "." + the attachment's name
};

// Sort key: a leading number (as written by the export) first, in numeric order; names
// without one after them, by name.
struct TOrderKey {
  bool Unnumbered;
  unsigned long long Number;
  std::string Name;
  bool operator<(const TOrderKey &other) const {
    return std::tie(Unnumbered, Number, Name) <
           std::tie(other.Unnumbered, other.Number, other.Name);
  }
};

TOrderKey OrderKey(const std::string &stem) {
  std::size_t digits = 0;
  while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9')
    ++digits;
  const bool numbered =
      digits > 0 && digits <= 18 && (digits == stem.size() || stem[digits] == '-');
  return {!numbered, numbered ? std::stoull(stem.substr(0, digits)) : 0, stem};
}

void ImportFolder(int dirFd, const std::string &shown, TEntryTreeNode &parent,
                  std::ostream &warnings, int depth) {
  if (depth >= KMaxEntryDepth)
    throw ECliError(CliExitData, shown + ": folders nested more than " +
                                     std::to_string(KMaxEntryDepth) + " levels deep");
  std::map<TOrderKey, TImportItem> items;
  auto item = [&](const std::string &stem) -> TImportItem & {
    TImportItem &found = items[OrderKey(stem)];
    found.Stem = stem;
    return found;
  };
  std::vector<std::string> others; // regular files that may be attachments
  for (const std::string &name : FolderNames(dirFd, shown)) {
    if (name[0] == '.')
      continue; // hidden files: version control, editors' leftovers
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      FileError(shown + "/" + name, errno);
    if (S_ISDIR(info.st_mode))
      item(name).HasFolder = true;
    else if (S_ISREG(info.st_mode) && name.size() > 3 &&
             name.compare(name.size() - 3, 3, ".md") == 0)
      item(name.substr(0, name.size() - 3)).HasFile = true;
    else if (S_ISREG(info.st_mode))
      others.push_back(name);
    else
      warnings << "hushleaf-cli: skipping " << shown << "/" << name
               << (S_ISLNK(info.st_mode) ? " (a symbolic link)\n"
                                         : " (not a .md file or a folder)\n");
  }
  // A file whose name is an entry file's stem, a dot and more is that entry's attachment (the
  // longest such stem wins); they join it in the order of their names.
  std::sort(others.begin(), others.end());
  for (const std::string &name : others) {
    TImportItem *owner = nullptr;
    for (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && !owner;
         dot = name.rfind('.', dot - 1)) {
      const auto found = items.find(OrderKey(name.substr(0, dot)));
      if (found != items.end() && found->second.HasFile &&
          found->second.Stem == name.substr(0, dot))
        owner = &found->second;
    }
    if (owner)
      owner->Attachments.push_back(name);
    else
      warnings << "hushleaf-cli: skipping " << shown << "/" << name
               << " (not a .md file, a folder or an entry's attachment)\n";
  }
  for (const auto &[key, entry] : items) {
    auto node = std::make_unique<TEntryTreeNode>(entry.Stem);
    if (entry.HasFile) {
      const std::string text =
          ReadFileAt(dirFd, entry.Stem + ".md", shown + "/" + entry.Stem + ".md");
      if (!ParseMarkdownFile(text, node->Title, node->Content))
        node->Title = entry.Stem;
    }
    for (const std::string &file : entry.Attachments) {
      const std::string data = ReadFileAt(dirFd, file, shown + "/" + file);
      std::string name = file.substr(entry.Stem.size() + 1);
      if (name.ends_with(KMarkdownGuard))
        name.resize(name.size() - KMarkdownGuard.size());
      name = UniqueAttachmentName(*node, CleanAttachmentName(name));
      node->Attachments.push_back({name, MediaTypeForName(name), {data.begin(), data.end()}});
    }
    TEntryTreeNode &added = *parent.AddChild(std::move(node));
    if (entry.HasFolder) {
      const std::string sub = shown + "/" + entry.Stem;
      const int fd =
          openat(dirFd, entry.Stem.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0)
        FileError(sub, errno);
      TFileDescriptor folder(fd);
      ImportFolder(fd, sub, added, warnings, depth + 1);
    }
  }
}

} // namespace

std::string SafeFileTitle(const std::string &title) {
  static const std::string KReserved = "/\\:*?\"<>|";
  std::string out;
  for (std::size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    std::string piece;
    std::size_t length = 1;
    if (c >= 0x80) {
      length = Utf8SequenceLength(title, i);
      piece = length ? title.substr(i, length) : "_";
      length = std::max<std::size_t>(length, 1);
    } else if (c < 0x20 || c == 0x7F || KReserved.find(static_cast<char>(c)) != std::string::npos) {
      piece = "_";
    } else {
      piece = static_cast<char>(c);
    }
    if (out.size() + piece.size() > KMaxTitleBytes)
      break;
    out += piece;
    i += length;
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' '))
    out.pop_back();
  return out;
}

std::string MarkdownFileText(const TEntryTreeNode &entry) {
  return MarkdownFileText(entry.Title, entry.Content);
}

std::string MarkdownFileText(const std::string &title, const std::string &body) {
  return "# " + EncodeHeading(title) + "\n\n" + body;
}

bool ParseMarkdownFile(const std::string &text, std::string &title, std::string &body) {
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const std::size_t lineEnd = std::min(text.find('\n', start), text.size());
  std::string line = text.substr(start, lineEnd - start);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (line != "#" && line.compare(0, 2, "# ") != 0) {
    body = text.substr(start);
    return false;
  }
  title = DecodeHeading(line.size() > 2 ? line.substr(2) : "");
  std::size_t rest = std::min(lineEnd + 1, text.size());
  // The one empty line after the heading belongs to the format, not to the body.
  if (text.compare(rest, 1, "\n") == 0)
    rest += 1;
  else if (text.compare(rest, 2, "\r\n") == 0)
    rest += 2;
  body = text.substr(rest);
  return true;
}

void ExportMarkdown(const TEntryTreeNode &root, const std::string &dir, bool force) {
  std::error_code error;
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0) {
    std::filesystem::create_directories(dir, error);
    if (error)
      throw ECliError(CliExitFile, "cannot create " + dir + ": " + error.message());
    chmod(dir.c_str(), 0700);
  }
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    FileError(dir, errno);
  TFileDescriptor folder(fd);
  if (!force && !FolderNames(fd, dir).empty())
    throw ECliError(CliExitUsage, dir + " is not empty; give --force to export into it anyway");
  ExportChildren(fd, root, TExportLinks(root), force, dir);
}

void ImportMarkdown(const std::string &dir, TEntryTreeNode &root, std::ostream &warnings) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    FileError(dir, errno);
  TFileDescriptor folder(fd);
  ImportFolder(fd, dir, root, warnings, 0);
  GiveMissingEntryIds(root);
}
