/*
 * Reads a folder of Markdown notes into a tree of entries, with the files they refer to as
 * attachments and their references rewritten as links between entries. Scan lists the folder,
 * Build creates the entries and reads their texts, PlanReferences resolves what each note refers
 * to, and WriteBody produces the final contents. The order matters: references can only be
 * resolved once the notes are read, and link targets can only be chosen once titles and places in
 * the tree are final. The passes share maps keyed by paths relative to the top folder. An
 * unreadable item is noted in the summary and passed over, while a broken limit throws and ends
 * the import.
 */
#include "core/import/umarkdownvault.h"

#include "core/import/umarkdownfile.h"
#include "core/import/uvaulttext.h"
#include "core/io/ufileio.h"
#include "core/notebook/uentryid.h"
#include "core/notebook/ulinks.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

std::string Join(const std::string &folder, const std::string &name) {
  // An empty folder stands for the top, so paths never gain a leading slash and equal the keys of
  // the path maps.
  return folder.empty() ? name : folder + "/" + name;
}

std::string FolderOf(const std::string &rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

std::string NameOf(const std::string &rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// folder joined with path, "." and ".." taken away; false when it climbs above the top.
bool Normalized(const std::string &folder, const std::string &path, std::string &out) {
  std::vector<std::string> parts;
  // A leading slash means "from the top", so folder is ignored then. Otherwise "../c" written in
  // "a/b" becomes "a/c".
  const std::string joined = path.starts_with("/") ? path.substr(1) : Join(folder, path);
  for (std::size_t start = 0; start <= joined.size();) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos)
      end = joined.size();
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (parts.empty())
        return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  out.clear();
  for (const std::string &part : parts)
    out = Join(out, part);
  // A path that comes down to the top itself, such as ".", names no item and counts as a failure
  // too.
  return !out.empty();
}

bool EndsWithNoCase(const std::string &text, std::string_view suffix) {
  // The length is compared first, because the iterator below would otherwise point before the
  // start of text.
  return text.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool IsNoteName(const std::string &name) {
  // More than three characters, so that cutting off ".md" always leaves a stem.
  return name.size() > 3 && EndsWithNoCase(name, ".md");
}

// One folder as Scan found it, before any note is read. Folders[i] belongs to FolderNames[i], so
// both must be filled together. HoldsNotes lets Build leave out folders without notes; their files
// can still be found by references.
struct TScanFolder {
  std::string Rel; // "" for the top
  std::vector<std::string> Notes, Files, FolderNames;
  std::vector<std::unique_ptr<TScanFolder>> Folders; // beside FolderNames
  bool HoldsNotes = false;                           // here or below
};

struct TNote {
  // Not owned. Notes are written after their entries have moved from the staging node to the real
  // root, so this relies on the nodes keeping their addresses.
  TEntryTreeNode *Entry = nullptr;
  std::string Rel; // of the .md file
  std::string Text;
  bool Exported = false; // the heading was the export's: the body is the text after it
};

// What a reference becomes: a link to an entry (written once every title is known) or text.
struct TReplacement {
  // Byte offsets into the note's Text, End being the first byte after the replaced part. Text must
  // not change between planning and writing.
  std::size_t Begin = 0, End = 0;
  const TEntryTreeNode *Target = nullptr;
  bool HasShown = false;
  std::string Shown;
  std::string Text; // when Target is nullptr
};

class TVaultImport {
public:
  // The text, the limits and the summary are held by reference, and the descriptor is borrowed;
  // the caller keeps them all alive until Run returns.
  TVaultImport(int rootFd, const std::string &shown, const TMarkdownImportLimits &limits,
               TMarkdownImportSummary &summary)
      : FRoot(rootFd), FShown(shown), FLimits(limits), FSummary(summary) {}

  void Run(TEntryTreeNode &root, const TEntryTreeNode *notebook) {
    TScanFolder top;
    Scan(FRoot, top, 0);
    // Entries grow under a node of their own, so a refusal while scanning, reading or attaching
    // throws before root has received anything.
    TEntryTreeNode staging("");
    Build(top, staging);
    for (TNote &note : FNotes)
      PlanReferences(note);
    // Checked after the last note is planned, since a reference in any note makes a file used.
    for (const std::string &rel : FFileOrder)
      if (!FUsed.count(rel))
        Skip(rel, TMarkdownSkip::NotUsed);
    // Links are written once the entries are in the tree they lead in.
    while (staging.ChildCount() > 0)
      root.AddChild(staging.RemoveChild(staging.GetChild(0)));
    // Built after the move and before the first body is written: the titles are final by now, and
    // the index has to see the entries where they stay.
    const TEntryTitleIndex titles(root);
    std::unique_ptr<TEntryTitleIndex> around;
    if (notebook)
      around = std::make_unique<TEntryTitleIndex>(*notebook);
    for (TNote &note : FNotes)
      WriteBody(note, [&](const TEntryTreeNode &target) {
        return LinkTarget(root, titles, around.get(), target);
      });
  }

private:
  std::string Shown(const std::string &rel) const { return FShown + "/" + rel; }

  void Skip(const std::string &rel, TMarkdownSkip why, int error = 0) {
    FSummary.Skipped.push_back({Shown(rel), why, error});
  }

  void Count(const std::string &rel) {
    // Names are counted before their kind is known, so links and other skipped items count as
    // well. Exactly FLimits.Names names are accepted; the next one throws.
    if (++FNames > FLimits.Names)
      throw EMarkdownImportError(TMarkdownRefusal::TooMany, Shown(rel), FLimits.Names);
  }

  // ---- the folder's files ----

  void Scan(int fd, TScanFolder &folder, int depth) {
    // The top has depth 0. This also bounds the recursion of Build, which walks the same folders.
    if (depth >= KMaxEntryDepth)
      throw EMarkdownImportError(TMarkdownRefusal::TooDeep, Shown(folder.Rel), KMaxEntryDepth);
    std::vector<std::string> names;
    {
      // closedir closes the descriptor it was given, but fd belongs to the caller and is needed
      // below for fstatat and openat, so the listing gets a duplicate.
      const int copy = dup(fd);
      // Closed on every way out, a refusal from Count included.
      const std::unique_ptr<DIR, int (*)(DIR *)> dir(copy >= 0 ? fdopendir(copy) : nullptr,
                                                     closedir);
      if (!dir) {
        if (copy >= 0)
          close(copy);
        throw EFileError(errno, TFileOperation::Read, Shown(folder.Rel));
      }
      // readdir returns null both at the end and on an error; only errno tells them apart, so it
      // has to be zero beforehand.
      errno = 0;
      while (const dirent *item = readdir(dir.get())) {
        const std::string name = item->d_name;
        // Dot names: "." and "..", and what programs keep for themselves (.obsidian, .git).
        if (name[0] != '.') {
          names.push_back(name);
          Count(Join(folder.Rel, name));
        }
      }
      const int error = errno;
      if (error)
        throw EFileError(error, TFileOperation::Read, Shown(folder.Rel));
    }
    // readdir promises no order. Sorting makes the order of the skip list and the choice between
    // equally good files the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
      const std::string rel = Join(folder.Rel, name);
      struct stat info {};
      // Describes a link itself and not what it points to, so a link can neither lead out of the
      // folder nor into a loop.
      if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        Skip(rel, TMarkdownSkip::Unreadable, errno);
      } else if (S_ISLNK(info.st_mode)) {
        Skip(rel, TMarkdownSkip::SymbolicLink);
      } else if (S_ISDIR(info.st_mode)) {
        // O_NOFOLLOW repeats the check at the moment of opening: a folder replaced by a link since
        // fstatat fails here and is skipped.
        const TFileDescriptor sub(
            openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub) {
          Skip(rel, TMarkdownSkip::Unreadable, errno);
          continue;
        }
        auto child = std::make_unique<TScanFolder>();
        child->Rel = rel;
        Scan(sub.Get(), *child, depth + 1);
        folder.HoldsNotes = folder.HoldsNotes || child->HoldsNotes;
        folder.FolderNames.push_back(name);
        folder.Folders.push_back(std::move(child));
      } else if (!S_ISREG(info.st_mode)) {
        Skip(rel, TMarkdownSkip::NotAFile);
      } else if (IsNoteName(name)) {
        folder.Notes.push_back(name);
        folder.HoldsNotes = true;
        // The path is known but has no entry yet. ReadNote fills it in; if the note cannot be read
        // it stays null, which FindNote treats as not found.
        FNoteByPath.emplace(rel.substr(0, rel.size() - 3), nullptr);
      } else {
        folder.Files.push_back(name);
        FFileOrder.push_back(rel);
        FFiles.insert(rel);
        FByName[name].push_back(rel);
      }
    }
  }

  // Opens rel below the top, one name at a time, never through a link. -1 and errno on failure.
  int OpenBelow(const std::string &rel) const {
    // Keeps the folder reached so far open, while at is only the number borrowed from it or from
    // FRoot. O_NOFOLLOW guards just the last part of a path, which is why each folder is opened
    // separately.
    TFileDescriptor folder;
    int at = FRoot;
    std::size_t start = 0;
    for (std::size_t slash = rel.find('/'); slash != std::string::npos;
         slash = rel.find('/', start)) {
      TFileDescriptor next(openat(at, rel.substr(start, slash - start).c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next)
        return -1;
      folder = std::move(next);
      at = folder.Get();
      start = slash + 1;
    }
    // Non-blocking, so that a FIFO put in a file's place meanwhile cannot hold the import up.
    return openat(at, rel.substr(start).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }

  // The bytes of the file rel, or false (skipped as unreadable) when it cannot be read.
  bool ReadBelow(const std::string &rel, std::uint64_t limit, TMarkdownRefusal refusal,
                 std::string &data) {
    const TFileDescriptor file(OpenBelow(rel));
    struct stat info {};
    if (!file || fstat(file.Get(), &info) != 0) {
      Skip(rel, TMarkdownSkip::Unreadable, errno);
      return false;
    }
    // Checked on the open descriptor, because the item may have been replaced since Scan saw a
    // regular file.
    if (!S_ISREG(info.st_mode)) {
      Skip(rel, TMarkdownSkip::NotAFile);
      return false;
    }
    // Unlike an unreadable file, one above its limit ends the whole import.
    const auto tooLarge = [&] { throw EMarkdownImportError(refusal, Shown(rel), limit); };
    if (static_cast<std::uint64_t>(info.st_size) > limit)
      tooLarge();
    data.clear();
    // The limit is passed on although the size was checked, since the file may grow between fstat
    // and reading.
    if (const int error = ReadAll(file.Get(), data, limit)) {
      if (error == EFBIG)
        tooLarge();
      Skip(rel, TMarkdownSkip::Unreadable, error);
      return false;
    }
    // Counts bytes per read, so a file attached to two entries counts twice, just as it is stored
    // twice.
    FTotal += data.size();
    if (FTotal > FLimits.TotalBytes)
      throw EMarkdownImportError(TMarkdownRefusal::TooMuch, FShown, FLimits.TotalBytes);
    return true;
  }

  // ---- the entries ----

  struct TItem {
    std::string Stem;
    std::string NoteName; // the .md file's name, "" for a folder alone
    const TScanFolder *Folder = nullptr;
    // File names within the folder, not paths.
    std::vector<std::string> Attachments; // the export's files: stem + "." + name
  };

  void Build(const TScanFolder &folder, TEntryTreeNode &parent) {
    // Keyed by stem, so "Plan.md" and the folder "Plan" meet in one item and become one entry with
    // children. The map's order is the order of the entries: "2-B", "10-A", then "Notes". The key
    // includes the full stem, so "1-A" and "01-A" stay apart.
    std::map<TMarkdownOrderKey, TItem> items;
    auto item = [&](const std::string &stem) -> TItem & {
      TItem &found = items[MarkdownOrderKey(stem)];
      found.Stem = stem;
      return found;
    };
    for (const std::string &name : folder.Notes)
      item(name.substr(0, name.size() - 3)).NoteName = name;
    for (std::size_t i = 0; i < folder.Folders.size(); ++i)
      if (folder.Folders[i]->HoldsNotes)
        item(folder.FolderNames[i]).Folder = folder.Folders[i].get();
    // The export puts an entry's attachments beside its file, named after it; only its own
    // numbered names are read that way (the longest such stem wins).
    for (const std::string &name : folder.Files) {
      // Shortens the name dot by dot from the right: "001-Title.photo.png" is tried as
      // "001-Title.photo", then as "001-Title". A file that matches no note stays available to
      // references.
      for (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0;
           dot = name.rfind('.', dot - 1)) {
        const std::string stem = name.substr(0, dot);
        const auto found = items.find(MarkdownOrderKey(stem));
        if (found != items.end() && !found->second.NoteName.empty() && found->second.Stem == stem &&
            !found->first.Unnumbered) {
          found->second.Attachments.push_back(name);
          break;
        }
      }
    }
    for (auto &[key, entry] : items) {
      // The stem serves as the title for now: ReadNote reads it from there, and it remains when
      // neither a heading nor front matter gives another.
      auto node = std::make_unique<TEntryTreeNode>(entry.Stem);
      TEntryTreeNode *added = parent.AddChild(std::move(node));
      ++FSummary.Entries;
      // A failed note is dropped only when no folder shares its stem; otherwise the entry stays to
      // carry the children. ReadNote records the entry's address on success only, so removing it
      // leaves no stale pointer behind.
      if (!entry.NoteName.empty() && !ReadNote(Join(folder.Rel, entry.NoteName), *added) &&
          !entry.Folder) {
        parent.RemoveChild(added).reset(); // an unreadable note alone is skipped, not kept empty
        --FSummary.Entries;
        continue;
      }
      for (const std::string &file : entry.Attachments)
        AttachExported(Join(folder.Rel, file), entry.Stem, *added);
      if (entry.Folder)
        Build(*entry.Folder, *added);
    }
  }

  bool ReadNote(const std::string &rel, TEntryTreeNode &entry) {
    TNote note;
    note.Entry = &entry;
    note.Rel = rel;
    if (!ReadBelow(rel, FLimits.NoteBytes, TMarkdownRefusal::NoteTooLarge, note.Text))
      return false;
    std::string title, body;
    const std::string stem = entry.Title;
    // Both tests must pass. "001-Plan.md" beginning with "# Plan" loses that line to the title,
    // while "Plan.md" with the same text keeps it in the body, as the heading is then the writer's
    // own.
    if (ParseMarkdownFile(note.Text, title, body) && IsExportedStemOf(stem, title)) {
      entry.Title = title;
      note.Text = std::move(body);
      note.Exported = true;
    } else {
      const TFrontMatter matter = ReadFrontMatter(note.Text);
      if (matter.HasTitle)
        entry.Title = matter.Title;
      // The byte order mark would otherwise end up as the first characters of the body. In the
      // other branch ParseMarkdownFile has already left it out.
      if (note.Text.starts_with("\xEF\xBB\xBF"))
        note.Text.erase(0, 3);
    }
    FNoteByPath[rel.substr(0, rel.size() - 3)] = &entry;
    FNotes.push_back(std::move(note));
    return true;
  }

  void AttachExported(const std::string &rel, const std::string &stem, TEntryTreeNode &entry) {
    std::string data;
    if (!ReadBelow(rel, FLimits.FileBytes, TMarkdownRefusal::FileTooLarge, data))
      return;
    FUsed.insert(rel);
    // Drops the stem and the dot after it: "001-Title.photo.png" gives "photo.png".
    std::string name = NameOf(rel).substr(stem.size() + 1);
    // Undoes the export's guard, "notes.md.attachment" becoming "notes.md", before the name is
    // made unique and its media type is looked up.
    if (name.ends_with(KMarkdownAttachmentGuard))
      name.resize(name.size() - KMarkdownAttachmentGuard.size());
    name = UniqueAttachmentName(entry, CleanAttachmentName(name));
    entry.Attachments.push_back({name, MediaTypeForName(name), {data.begin(), data.end()}});
    ++FSummary.Attachments;
  }

  // The attachment of entry holding the file rel, added on first use; "" when unreadable.
  std::string Attach(TEntryTreeNode &entry, const std::string &rel) {
    // The entry is part of the key: repeated references within one note share an attachment, while
    // another note gets its own copy.
    const auto key = std::make_pair(&entry, rel);
    if (const auto found = FAttached.find(key); found != FAttached.end())
      return found->second;
    std::string data;
    std::string name;
    // Marked even if reading fails, so that the file is not listed as unused on top of being
    // unreadable.
    FUsed.insert(rel);
    if (ReadBelow(rel, FLimits.FileBytes, TMarkdownRefusal::FileTooLarge, data)) {
      name = UniqueAttachmentName(entry, CleanAttachmentName(NameOf(rel)));
      entry.Attachments.push_back({name, MediaTypeForName(name), {data.begin(), data.end()}});
      ++FSummary.Attachments;
    }
    // An empty name is remembered too, so a second reference in the same note does not read and
    // report the file again.
    FAttached.emplace(key, name);
    return name;
  }

  // ---- references ----

  // The note a link names: a path from the note's folder, from the top, or (as Obsidian finds
  // them) the note whose path ends with it, nearest the linking note first.
  TEntryTreeNode *FindNote(const std::string &written, const std::string &from,
                           bool relative) const {
    std::string target = written;
    if (EndsWithNoCase(target, ".md"))
      target.resize(target.size() - 3);
    std::string path;
    if (relative && Normalized(from, target, path))
      if (const auto found = FNoteByPath.find(path); found != FNoteByPath.end() && found->second)
        return found->second;
    // Tried for Markdown links as well, after their own folder. Wiki links start here, since their
    // callers pass relative as false.
    if (Normalized("", target, path))
      if (const auto found = FNoteByPath.find(path); found != FNoteByPath.end() && found->second)
        return found->second;
    TEntryTreeNode *best = nullptr;
    std::size_t bestDepth = 0;
    // The slash makes the match begin at a whole name: "Plan" finds "work/Plan" but not
    // "work/MyPlan".
    const std::string suffix = "/" + target;
    for (const TNote &note : FNotes) {
      const std::string stem = note.Rel.substr(0, note.Rel.size() - 3);
      if (stem != target && !stem.ends_with(suffix))
        continue;
      if (FolderOf(note.Rel) == from)
        return note.Entry;
      // Outside the linking note's folder the path with the fewest slashes wins: "z/Plan" beats
      // "x/y/Plan". On a tie the note read first stays.
      const std::size_t depth = std::count(stem.begin(), stem.end(), '/');
      if (!best || depth < bestDepth) {
        best = note.Entry;
        bestDepth = depth;
      }
    }
    return best;
  }

  // The file (not a note) a reference names, or "".
  std::string FindFile(const std::string &written, const std::string &from, bool relative) const {
    std::string path;
    if (relative && Normalized(from, written, path) && FFiles.count(path))
      return path;
    if (Normalized("", written, path) && FFiles.count(path))
      return path;
    // Looked up by the last name alone; the loop then drops candidates whose folders do not fit
    // the written ones.
    const auto named = FByName.find(NameOf(written));
    if (named == FByName.end())
      return std::string();
    std::string best;
    for (const std::string &rel : named->second) {
      if (rel != written && !rel.ends_with("/" + written) && written.find('/') != std::string::npos)
        continue;
      // As in FindNote, a file in the note's own folder wins at once, then the least nested one,
      // then the one scanned first.
      if (FolderOf(rel) == from)
        return rel;
      if (best.empty() ||
          std::count(rel.begin(), rel.end(), '/') < std::count(best.begin(), best.end(), '/'))
        best = rel;
    }
    return best;
  }

  void PlanReferences(TNote &note) {
    const std::string from = FolderOf(note.Rel);
    // Keyed by the note's address, which holds because FNotes no longer grows once Build is done.
    std::vector<TReplacement> &plan = FPlans[&note];
    for (const TVaultReference &ref : FindVaultReferences(note.Text)) {
      const bool wiki =
          ref.Kind == TVaultReferenceKind::WikiLink || ref.Kind == TVaultReferenceKind::WikiEmbed;
      const bool shows =
          ref.Kind == TVaultReferenceKind::WikiEmbed || ref.Kind == TVaultReferenceKind::Image;
      // An attachment the export wrote beside the note is named as it is.
      if (shows && FindAttachment(*note.Entry, ref.Target))
        continue;
      // Everything except a Markdown image may name a note and is looked up as one first; what
      // finds no note is then tried as a file.
      if (!shows || wiki) {
        if (TEntryTreeNode *target = FindNote(ref.Target, from, !wiki)) {
          TReplacement link{ref.Begin, ref.End, target, ref.HasShown, ref.Shown, {}};
          // The new link leads to the entry as a whole, so the heading survives only in the shown
          // text: target "Plan" with fragment "Goals" shows "Plan > Goals". A text the writer
          // chose is kept instead.
          if (!link.HasShown && !ref.Fragment.empty()) {
            link.HasShown = true;
            link.Shown = ref.Target + " > " + ref.Fragment;
          }
          plan.push_back(std::move(link));
          continue;
        }
      }
      const std::string file = FindFile(ref.Target, from, !wiki);
      // A reference that finds neither note nor file gets no replacement, so it stays in the body
      // exactly as written.
      if (file.empty())
        continue;
      const std::string name = Attach(*note.Entry, file);
      if (name.empty())
        continue;
      // A wiki link to a file is replaced whole by a Markdown link. For the other kinds only the
      // target is exchanged, which keeps the markup around it; a wiki embed takes the plain name,
      // a Markdown target the percent-encoded one.
      if (ref.Kind == TVaultReferenceKind::WikiLink)
        plan.push_back(
            {ref.Begin,
             ref.End,
             nullptr,
             false,
             {},
             "[" + (ref.HasShown ? ref.Shown : name) + "](" + PercentEncodedName(name) + ")"});
      else if (ref.Kind == TVaultReferenceKind::WikiEmbed)
        plan.push_back({ref.TargetBegin, ref.TargetEnd, nullptr, false, {}, name});
      else
        plan.push_back(
            {ref.TargetBegin, ref.TargetEnd, nullptr, false, {}, PercentEncodedName(name)});
    }
  }

  // The shortest written target that leads to target: among root's entries the first match in
  // tree order, and, when root joins a notebook as its last top-level entry, matching none of
  // the notebook's own entries (which come first), else with root's title in front.
  static std::string LinkTarget(const TEntryTreeNode &root, const TEntryTitleIndex &titles,
                                const TEntryTitleIndex *around, const TEntryTreeNode &target) {
    if (!around)
      return titles.TargetFor(target);
    std::vector<std::string> path;
    // Collects the titles from just below root down to the target.
    for (const TEntryTreeNode *at = &target; at && at != &root; at = at->Parent())
      path.insert(path.begin(), at->Title);
    // Starts with the target's own title and adds one parent at a time: for "Work" holding "Plan"
    // first {"Plan"}, then {"Work", "Plan"}. A tail that the notebook resolves as well is refused,
    // since the link would lead to the notebook's entry.
    for (std::size_t count = 1; count <= path.size(); ++count) {
      const std::vector<std::string> tail(path.end() - static_cast<std::ptrdiff_t>(count),
                                          path.end());
      if (titles.Resolve(tail, false) == &target && !around->Resolve(tail, false))
        return LinkTargetText(tail, false);
    }
    path.insert(path.begin(), root.Title);
    return LinkTargetText(path, around->Resolve(path, false) != nullptr);
  }

  template <class TTarget> void WriteBody(TNote &note, const TTarget &targetText) {
    const std::vector<TReplacement> &plan = FPlans[&note];
    std::string body;
    std::size_t copied = 0;
    for (const TReplacement &change : plan) {
      // Copies the text between two replacements. This relies on the plan being in text order
      // without overlaps; otherwise the unsigned difference would wrap around.
      body.append(note.Text, copied, change.Begin - copied);
      copied = change.End;
      if (!change.Target) {
        body += change.Text;
        continue;
      }
      const std::string &title = change.Target->Title;
      if (title.find_first_of("\r\n") != std::string::npos) { // cannot be linked
        body += change.HasShown ? change.Shown : title;
        continue;
      }
      body += "[[" + targetText(*change.Target);
      // A shown text equal to the title adds nothing and is left out.
      if (change.HasShown && change.Shown != title)
        body += "|" + EscapeLinkTitle(change.Shown);
      body += "]]";
    }
    // Appends what follows the last replacement, or the whole text when there was none.
    body.append(note.Text, copied, std::string::npos);
    note.Entry->Content = std::move(body);
  }

  int FRoot;
  const std::string &FShown;
  const TMarkdownImportLimits &FLimits;
  TMarkdownImportSummary &FSummary;
  std::size_t FNames = 0;
  std::uint64_t FTotal = 0;
  std::vector<std::string> FFileOrder; // every file that is not a note, in the order met
  // FFiles holds the scanned paths that are not notes, FUsed those a note has taken; the
  // difference is reported as not used.
  std::unordered_set<std::string> FFiles, FUsed;
  std::unordered_map<std::string, std::vector<std::string>> FByName; // file name: its paths
  std::unordered_map<std::string, TEntryTreeNode *> FNoteByPath;     // path without ".md"
  std::vector<TNote> FNotes;
  // Attachment name by entry and path, "" for a file that could not be read.
  std::map<std::pair<TEntryTreeNode *, std::string>, std::string> FAttached;
  std::unordered_map<const TNote *, std::vector<TReplacement>> FPlans;
};

} // namespace

int TMarkdownImportSummary::Count(TMarkdownSkip why) const {
  return static_cast<int>(std::count_if(Skipped.begin(), Skipped.end(),
                                        [why](const TMarkdownSkipped &s) { return s.Why == why; }));
}

TMarkdownImportLimits MarkdownImportLimitsFromSettings() {
  const TAttachmentLimits attachments = GetAttachmentLimits();
  TMarkdownImportLimits limits;
  // Only these two limits follow the settings; the others keep the defaults of the struct.
  limits.FileBytes = attachments.FileBytes;
  limits.TotalBytes = attachments.NotebookBytes;
  return limits;
}

namespace {

std::string RefusalText(TMarkdownRefusal refusal, const std::string &path, std::uint64_t limit) {
  // Shifting by 20 bits divides by 1048576 and rounds down, so 10485760 bytes read as "10 MiB".
  const auto mib = [limit] { return std::to_string(limit >> 20) + " MiB"; };
  switch (refusal) {
  case TMarkdownRefusal::TooDeep:
    return path + ": folders nested more than " + std::to_string(limit) + " levels deep";
  case TMarkdownRefusal::NoteTooLarge:
    return path + ": a note larger than " + mib();
  case TMarkdownRefusal::FileTooLarge:
    return path + ": a file larger than " + mib() + ", the most one attachment may hold";
  case TMarkdownRefusal::TooMuch:
    return path + ": more than " + mib() + " of notes and files, the most a notebook may hold";
  case TMarkdownRefusal::TooMany:
    // Leaves the switch for the return below it, so that the function ends in a return whatever
    // the value.
    break;
  }
  return path + ": more than " + std::to_string(limit) + " files and folders";
}

} // namespace

EMarkdownImportError::EMarkdownImportError(TMarkdownRefusal refusal, const std::string &path,
                                           std::uint64_t limit)
    : std::runtime_error(RefusalText(refusal, path, limit)), FRefusal(refusal), FPath(path),
      FLimit(limit) {}

TMarkdownImportSummary ImportMarkdownFolder(const std::string &dir, TEntryTreeNode &root,
                                            const TMarkdownImportLimits &limits,
                                            const TEntryTreeNode *notebook) {
  // O_NOFOLLOW is absent here: the folder the caller names may itself be a link, and only links
  // below it are refused.
  const TFileDescriptor folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder)
    throw EFileError(errno, TFileOperation::Read, dir);
  TMarkdownImportSummary summary;
  // Shown adds its own slash, so one at the end of dir is removed: "notes/" gives "notes/a.md" and
  // not "notes//a.md". The root folder "/" stays as it is.
  const std::string shown =
      dir.size() > 1 && dir.ends_with('/') ? dir.substr(0, dir.size() - 1) : dir;
  TVaultImport(folder.Get(), shown, limits, summary).Run(root, notebook);
  // Comes after Run, when the imported entries are all below root.
  GiveMissingEntryIds(root);
  return summary;
}
