#pragma once
// An entry's history: the titles and bodies it had before, each with the time it was saved and a
// hash that tells equal texts apart from different ones without comparing them. A save records
// the text it replaces (RecordHistory); the history is bounded by settings (THistoryLimits) and
// merges as the union of both sides' versions. The texts are as secret as the entry's own and are
// wiped before their memory goes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TEntryTreeNode;

struct TEntryVersion {
  std::int64_t SavedAt = 0; // seconds since the epoch, UTC: when this text was saved
  std::string Title;
  std::string Content;
  std::string Hash; // hex SHA-256 of the title and body, see VersionHash

  TEntryVersion() = default;
  TEntryVersion(std::int64_t savedAt, std::string title, std::string content);
  TEntryVersion(const TEntryVersion &) = default;
  TEntryVersion(TEntryVersion &&) noexcept = default;
  TEntryVersion &operator=(const TEntryVersion &other);
  TEntryVersion &operator=(TEntryVersion &&other) noexcept;
  ~TEntryVersion();

  bool operator==(const TEntryVersion &other) const = default;
};

// 64 lower-case hex digits: SHA-256 over the title's length (8 bytes, little-endian), the title
// and the body, so that no two different pairs of texts run together into one.
std::string VersionHash(std::string_view title, std::string_view content);
// The hash of the entry's own title and body as they are now.
std::string CurrentVersionHash(const TEntryTreeNode &entry);

// How much history a notebook keeps. Settings: history.max.versions (per entry, 0 keeps none),
// history.max.days (versions saved longer ago go) and history.notebook.max.megabytes (the texts
// of all versions of the notebook together; the oldest go first). A value that is absent or not
// a whole number in its range takes its default.
struct THistoryLimits {
  static constexpr int MaxVersionsLimit = 1000;
  static constexpr int MaxDaysLimit = 36500;
  static constexpr int MaxMegabytesLimit = 1 << 20;
  int MaxVersions = 20;
  int MaxDays = 90;
  std::int64_t MaxNotebookBytes = std::int64_t(64) << 20;
};
THistoryLimits GetHistoryLimits();

// The bytes a version counts for against the notebook's cap: its title and body.
std::int64_t VersionBytes(const TEntryVersion &version);
// The bytes of all versions of root and every entry below it.
std::int64_t HistoryBytes(const TEntryTreeNode &root);

// Forget the versions of one entry, or of every entry below root (and root's), wiping the texts.
void ClearHistory(TEntryTreeNode &entry);
void ClearAllHistory(TEntryTreeNode &root);

// Seconds since the epoch, UTC, now.
std::int64_t UnixSecondsNow();

// A copy of the tree below and with root that holds what RecordHistory compares: identifiers,
// titles, bodies and SavedAt (no history, no attachments). Taken before a change, for the record
// of the save after it.
std::unique_ptr<TEntryTreeNode> CopyEntryTexts(const TEntryTreeNode &root);

// The save's record. before is the notebook as it was loaded (or last saved, or before a CLI
// edit), after the one about to be saved. Entries pair by identifier; below paired entries, those
// left without a partner pair by title (the k-th unpaired child titled X with the k-th), which
// covers a notebook read from a file written without identifiers. For each entry of after whose
// title or body differs from its partner's, the partner's text joins after's history, with the
// time it was saved (the partner's SavedAt, or now where that is unknown), unless a version holds
// that text already (a history holds each text once); after's SavedAt becomes now, and so does that
// of an entry without a partner. Unchanged entries keep theirs. Then PruneHistory. Returns how many
// versions were added.
int RecordHistory(const TEntryTreeNode &before, TEntryTreeNode &after, std::int64_t now,
                  const THistoryLimits &limits);

// Bounds the history of root and every entry below it: per entry the newest MaxVersions, none
// saved more than MaxDays before now; then, while the versions of the whole notebook hold more
// than MaxNotebookBytes, the oldest of them all go (the earlier entry in tree order first when
// two are equally old). Versions stay ordered oldest first. Returns how many went.
int PruneHistory(TEntryTreeNode &root, std::int64_t now, const THistoryLimits &limits);

// For a merge: the history of the merged entry, whose text is now mergedTitle and mergedContent,
// made from the two copies it came from: the union by hash of both histories and of each copy's
// own text where that is not the merged one (with its SavedAt, or now where that is unknown),
// oldest first (equal times keep ours first), each text once (at the earliest time it is known
// from), without the merged text. So the texts either side had stay, and a later merge without a
// common file finds them. Nothing is pruned here. No hashing where nothing differs.
std::vector<TEntryVersion> MergedHistory(const TEntryTreeNode &ours, const TEntryTreeNode &theirs,
                                         std::string_view mergedTitle,
                                         std::string_view mergedContent);

// The common version of two copies of one entry that have no common file: the newest text both
// know, each from its current text or its history (matched by hash). Returns false when they
// share none; otherwise fills title and content. Where both current texts are equal that is the
// current text.
bool SharedVersion(const TEntryTreeNode &ours, const TEntryTreeNode &theirs, std::string &title,
                   std::string &content);
