/*
 * Records the texts that a save replaces, holds these histories within their limits and combines
 * them in a merge. RecordHistory pairs the entries of two trees, puts each replaced text into its
 * entry's History and ends in PruneHistory; the tree it compares with can come from
 * CopyEntryTexts, which then has to run before the edit. Inserting and pruning both count on
 * History lying oldest first, and MergedHistory returns it in that order. Texts are matched by
 * their hash, so Title, Content and Hash of a version must change together. Nothing is remembered
 * here between calls: the histories live in the trees passed in.
 */
#include "core/notebook/uentryhistory.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/notebook/uentrytreenode.h"
#include "core/security/uwipe.h"
#include "core/settings/usettings.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

void WipeVersion(TEntryVersion &version) noexcept {
  WipeStringBeforeFree(version.Title);
  WipeStringBeforeFree(version.Content);
}

std::int64_t WholeSetting(const char *key, std::int64_t fallback, std::int64_t low,
                          std::int64_t high) {
  const std::string value = GetStoredValue(key);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Parsing stops without an error at the first character that is no digit, so only the comparison
  // with the end rejects "30d"; a leading space or plus sign is an error already.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < low ||
      number > high)
    return fallback;
  return number;
}

// Every entry of the tree below and with root, without recursion.
template <typename TNode, typename TVisit> void ForEachEntry(TNode &root, TVisit visit) {
  // A stack on the heap, so the depth of the tree is no limit. An entry is visited before its
  // children are pushed, hence a parent comes before its subtree.
  std::vector<TNode *> pending{&root};
  while (!pending.empty()) {
    TNode *entry = pending.back();
    pending.pop_back();
    visit(*entry);
    // Pushed last to first, so that the first child is popped next and the walk follows tree
    // order.
    for (int i = entry->ChildCount(); i-- > 0;)
      pending.push_back(entry->GetChild(i));
  }
}

bool HasVersion(const std::vector<TEntryVersion> &history, std::string_view hash) {
  return std::any_of(history.begin(), history.end(),
                     [&](const TEntryVersion &version) { return version.Hash == hash; });
}

// Per entry: the newest maxVersions, none older than the age limit.
int PruneEntry(TEntryTreeNode &entry, std::int64_t oldest, const THistoryLimits &limits) {
  std::vector<TEntryVersion> &history = entry.History;
  const std::size_t before = history.size();
  // A version saved exactly at oldest stays.
  const auto tooOld = [&](const TEntryVersion &version) { return version.SavedAt < oldest; };
  history.erase(std::remove_if(history.begin(), history.end(), tooOld), history.end());
  // A negative limit counts as 0; cast directly to an unsigned type it would become a huge number
  // and keep everything. As the oldest lie in front, 23 versions with a limit of 20 lose their
  // first three.
  const std::size_t keep = static_cast<std::size_t>(std::max(0, limits.MaxVersions));
  if (history.size() > keep)
    history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(keep));
  return static_cast<int>(before - history.size());
}

} // namespace

// Hash is declared after Title and Content and so is initialised last, from the members: the
// parameters have been moved from by then.
TEntryVersion::TEntryVersion(std::int64_t savedAt, std::string title, std::string content)
    : SavedAt(savedAt), Title(std::move(title)), Content(std::move(content)),
      Hash(VersionHash(Title, Content)) {}

// The old texts are wiped first, because assigning to a string may free its buffer or overwrite
// only part of it. Without the test for self-assignment the wipe would destroy the source.
TEntryVersion &TEntryVersion::operator=(const TEntryVersion &other) {
  if (this != &other) {
    WipeVersion(*this);
    SavedAt = other.SavedAt;
    Title = other.Title;
    Content = other.Content;
    Hash = other.Hash;
  }
  return *this;
}

// Erasing from or inserting into the middle of a history shifts its versions by move assignment,
// so the text being overwritten has to be wiped here too.
TEntryVersion &TEntryVersion::operator=(TEntryVersion &&other) noexcept {
  if (this != &other) {
    WipeVersion(*this);
    SavedAt = other.SavedAt;
    Title = std::move(other.Title);
    Content = std::move(other.Content);
    Hash = std::move(other.Hash);
  }
  return *this;
}

TEntryVersion::~TEntryVersion() {
  WipeVersion(*this);
}

std::string VersionHash(std::string_view title, std::string_view content) {
  TSHA256Context context;
  SHA256_Init(context);
  std::uint8_t length[8];
  // Lowest byte first: a length of 300 gives 44, 1 and six zeros. Without the length, "ab" with
  // "c" and "a" with "bc" would both feed in "abc" and get one hash.
  for (int i = 0; i < 8; ++i)
    length[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(title.size()) >> (8 * i));
  SHA256_Update(context, length, sizeof length);
  SHA256_Update(context, title.data(), title.size());
  SHA256_Update(context, content.data(), content.size());
  TSHA256Digest digest{};
  SHA256_Final(context, digest);
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

std::string CurrentVersionHash(const TEntryTreeNode &entry) {
  return VersionHash(entry.Title, entry.Content);
}

THistoryLimits GetHistoryLimits() {
  THistoryLimits limits;
  // The defaults in limits serve as the fallbacks, and the range check keeps each result small
  // enough for the cast to int.
  limits.MaxVersions = static_cast<int>(WholeSetting("history.max.versions", limits.MaxVersions, 0,
                                                     THistoryLimits::MaxVersionsLimit));
  limits.MaxDays = static_cast<int>(
      WholeSetting("history.max.days", limits.MaxDays, 1, THistoryLimits::MaxDaysLimit));
  // The setting counts megabytes, the field bytes: the default goes in as 64, and a stored 5
  // becomes 5242880. With 0, pruning removes every version that holds any text.
  limits.MaxNotebookBytes =
      WholeSetting("history.notebook.max.megabytes", limits.MaxNotebookBytes >> 20, 0,
                   THistoryLimits::MaxMegabytesLimit)
      << 20;
  return limits;
}

std::int64_t VersionBytes(const TEntryVersion &version) {
  return static_cast<std::int64_t>(version.Title.size() + version.Content.size());
}

std::int64_t HistoryBytes(const TEntryTreeNode &root) {
  std::int64_t bytes = 0;
  ForEachEntry(root, [&](const TEntryTreeNode &entry) {
    for (const TEntryVersion &version : entry.History)
      bytes += VersionBytes(version);
  });
  return bytes;
}

void ClearHistory(TEntryTreeNode &entry) {
  // The destructor of each version wipes its texts.
  entry.History.clear();
  // clear keeps the vector's capacity; this asks for that memory to be given back as well.
  entry.History.shrink_to_fit();
}

void ClearAllHistory(TEntryTreeNode &root) {
  ForEachEntry(root, [](TEntryTreeNode &entry) { ClearHistory(entry); });
}

std::int64_t UnixSecondsNow() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::unique_ptr<TEntryTreeNode> CopyEntryTexts(const TEntryTreeNode &root) {
  const auto copyOf = [](const TEntryTreeNode &entry) {
    auto copy = std::make_unique<TEntryTreeNode>(entry.Title);
    copy->Content = entry.Content;
    copy->Id = entry.Id;
    copy->SavedAt = entry.SavedAt;
    return copy;
  };
  auto top = copyOf(root);
  // Without recursion: pairs of an original and its copy whose children are still to be copied.
  std::vector<std::pair<const TEntryTreeNode *, TEntryTreeNode *>> pending{{&root, top.get()}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    // AddChild appends, so siblings keep their order, which the pairing by title in RecordHistory
    // counts on.
    for (int i = 0; i < from->ChildCount(); ++i) {
      const TEntryTreeNode *child = from->GetChild(i);
      pending.emplace_back(child, to->AddChild(copyOf(*child)));
    }
  }
  return top;
}

int RecordHistory(const TEntryTreeNode &before, TEntryTreeNode &after, std::int64_t now,
                  const THistoryLimits &limits) {
  std::unordered_map<TEntryId, const TEntryTreeNode *, TEntryIdHash> byId;
  // Entries without an identifier stay out, or they would all meet under the zero one. Of several
  // with the same identifier the first in tree order is kept. The map points into before, which
  // must stay unchanged during the call.
  ForEachEntry(before, [&](const TEntryTreeNode &entry) {
    if (HasEntryId(entry.Id))
      byId.try_emplace(entry.Id, &entry);
  });
  int added = 0;
  const auto record = [&](TEntryTreeNode &entry, const TEntryTreeNode *partner) {
    // A new entry gets the time only if it has none: one that arrives with a SavedAt keeps it.
    if (!partner) {
      if (entry.SavedAt == 0 && entry.Parent())
        entry.SavedAt = now;
      return;
    }
    if (entry.Title == partner->Title && entry.Content == partner->Content)
      return;
    // With a limit of 0 no version is made, yet SavedAt below still moves to now.
    if (limits.MaxVersions > 0) {
      TEntryVersion version(partner->SavedAt ? partner->SavedAt : now, partner->Title,
                            partner->Content);
      // A text already held keeps its older time. If A saved at 10 becomes B at 20, A again at 30
      // and C at 40, the history is A at 10 and B at 20: the last save adds nothing.
      if (!HasVersion(entry.History, version.Hash)) {
        // Kept in order of time: a partner saved before the newest version (a merge brought
        // that one in) goes into its place.
        auto at = entry.History.end();
        while (at != entry.History.begin() && std::prev(at)->SavedAt > version.SavedAt)
          --at;
        entry.History.insert(at, std::move(version));
        ++added;
      }
    }
    entry.SavedAt = now;
  };
  std::unordered_map<const TEntryTreeNode *, const TEntryTreeNode *> partnerOf;
  std::unordered_set<const TEntryTreeNode *> taken;
  // The roots pair whatever their identifiers, which lets top-level entries pair by title. The
  // root itself gets no record.
  partnerOf[&after] = &before;
  ForEachEntry(after, [&](const TEntryTreeNode &entry) {
    const auto found = HasEntryId(entry.Id) ? byId.find(entry.Id) : byId.end();
    if (&entry != &after && found != byId.end()) {
      partnerOf[&entry] = found->second;
      // An entry matched by identifier can no longer be given away by title further down.
      taken.insert(found->second);
    }
  });
  // Top-down, so each entry's parent is paired before its children are looked at: an entry
  // without a partner by identifier pairs by title below a paired parent.
  std::vector<TEntryTreeNode *> pending{&after};
  while (!pending.empty()) {
    TEntryTreeNode *parent = pending.back();
    pending.pop_back();
    std::vector<TEntryTreeNode *> unpaired;
    for (int i = 0; i < parent->ChildCount(); ++i) {
      TEntryTreeNode *child = parent->GetChild(i);
      if (!partnerOf.count(child))
        unpaired.push_back(child);
      // Pushed even if it has no partner yet: its own pairing below is finished before it is
      // popped. Children of an unpaired parent are still visited, since entries deeper down may
      // have partners by identifier.
      pending.push_back(child);
    }
    const auto parentPartner = partnerOf.find(parent);
    if (unpaired.empty() || parentPartner == partnerOf.end())
      continue;
    std::unordered_map<std::string_view, std::vector<const TEntryTreeNode *>> byTitle;
    const TEntryTreeNode *other = parentPartner->second;
    // Collected backwards, so that taking from the back hands out the first candidate first. With
    // two free entries titled X in before and three unpaired in after, the first two pair in order
    // and the third counts as new.
    for (int i = other->ChildCount(); i-- > 0;)
      if (const TEntryTreeNode *candidate = other->GetChild(i); !taken.count(candidate))
        byTitle[candidate->Title].push_back(candidate);
    for (TEntryTreeNode *child : unpaired)
      if (auto found = byTitle.find(child->Title);
          found != byTitle.end() && !found->second.empty()) {
        partnerOf[child] = found->second.back();
        taken.insert(found->second.back());
        found->second.pop_back();
      }
  }
  // Recording waits until all pairs are known.
  ForEachEntry(after, [&](TEntryTreeNode &entry) {
    if (&entry == &after)
      return;
    const auto found = partnerOf.find(&entry);
    record(entry, found == partnerOf.end() ? nullptr : found->second);
  });
  // Runs even if nothing was added, since versions age. It may remove versions just recorded;
  // added still counts them.
  PruneHistory(after, now, limits);
  return added;
}

int PruneHistory(TEntryTreeNode &root, std::int64_t now, const THistoryLimits &limits) {
  // Widened before multiplying: the highest limit, 36500 days, is 3153600000 seconds, too much for
  // a 32-bit int.
  const std::int64_t oldest = now - std::int64_t(limits.MaxDays) * 86400;
  int pruned = 0;
  std::int64_t bytes = 0;
  // The entries with history, in tree order.
  std::vector<TEntryTreeNode *> holders;
  ForEachEntry(root, [&](TEntryTreeNode &entry) {
    if (entry.History.empty())
      return;
    pruned += PruneEntry(entry, oldest, limits);
    for (const TEntryVersion &version : entry.History)
      bytes += VersionBytes(version);
    // Only entries that still have versions are listed, so front() below has something to return.
    if (!entry.History.empty())
      holders.push_back(&entry);
  });
  if (bytes <= limits.MaxNotebookBytes)
    return pruned;
  // The oldest versions of all go first: each entry's are oldest first, so the oldest of all is
  // always at the front of one of them.
  struct TFront {
    std::int64_t SavedAt;
    std::size_t Holder;
  };
  // How many versions to drop from the front of each holder's history. They are only counted in
  // the loop and erased together at the end, which spares shifting a vector for each one.
  std::vector<std::size_t> dropped(holders.size(), 0);
  std::vector<TFront> fronts;
  for (std::size_t h = 0; h < holders.size(); ++h)
    fronts.push_back({holders[h]->History.front().SavedAt, h});
  // The standard heap keeps its greatest element on top, so the comparison is reversed to bring up
  // the oldest.
  const auto later = [](const TFront &a, const TFront &b) {
    return a.SavedAt != b.SavedAt ? a.SavedAt > b.SavedAt : a.Holder > b.Holder;
  };
  std::make_heap(fronts.begin(), fronts.end(), later);
  // Each holder has at most one version in the heap, its oldest not yet dropped. Say the cap is 80
  // and holder 0 has 60 bytes from time 10 and 40 from time 30, holder 1 has 50 from time 20. The
  // total of 150 falls to 90, then to 40, and only the version from time 30 stays.
  while (bytes > limits.MaxNotebookBytes && !fronts.empty()) {
    std::pop_heap(fronts.begin(), fronts.end(), later);
    const std::size_t h = fronts.back().Holder;
    fronts.pop_back();
    const std::vector<TEntryVersion> &history = holders[h]->History;
    bytes -= VersionBytes(history[dropped[h]]);
    ++dropped[h];
    ++pruned;
    if (dropped[h] < history.size()) {
      fronts.push_back({history[dropped[h]].SavedAt, h});
      std::push_heap(fronts.begin(), fronts.end(), later);
    }
  }
  for (std::size_t h = 0; h < holders.size(); ++h) {
    std::vector<TEntryVersion> &history = holders[h]->History;
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(dropped[h]));
  }
  return pruned;
}

std::vector<TEntryVersion> MergedHistory(const TEntryTreeNode &ours, const TEntryTreeNode &theirs,
                                         std::string_view mergedTitle,
                                         std::string_view mergedContent) {
  std::vector<TEntryVersion> all;
  std::int64_t now = 0;
  for (const TEntryTreeNode *side : {&ours, &theirs}) {
    all.insert(all.end(), side->History.begin(), side->History.end());
    if (side->Title != mergedTitle || side->Content != mergedContent) {
      // The clock is read once at most, so two copies of unknown time get equal times and ours
      // stays first.
      if (!side->SavedAt && !now)
        now = UnixSecondsNow();
      all.emplace_back(side->SavedAt ? side->SavedAt : now, side->Title, side->Content);
    }
  }
  if (all.empty())
    return all;
  // Stable: equal times keep ours first, and of equal texts the earliest stays.
  std::stable_sort(all.begin(), all.end(), [](const TEntryVersion &a, const TEntryVersion &b) {
    return a.SavedAt < b.SavedAt;
  });
  // If ours is B from 20 with A from 10 in its history, and theirs is the merged text C with A
  // from 15, the sorted list is A 10, A 15, B 20 and the result A 10, B 20.
  const std::string mergedHash = VersionHash(mergedTitle, mergedContent);
  std::vector<TEntryVersion> merged;
  merged.reserve(all.size()); // the set looks at the hashes where they lie
  // Starting with the merged text's hash keeps that text out of the result.
  std::unordered_set<std::string_view> seen{mergedHash};
  for (TEntryVersion &version : all)
    if (!seen.count(version.Hash)) {
      merged.push_back(std::move(version));
      // Taken from the stored element, since version has just been moved from. The view stays
      // valid because merged never outgrows its reserved space.
      seen.insert(merged.back().Hash);
    }
  return merged;
}

bool SharedVersion(const TEntryTreeNode &ours, const TEntryTreeNode &theirs, std::string &title,
                   std::string &content) {
  struct TKnown {
    std::int64_t SavedAt;
    const std::string *Title, *Content;
  };
  // Our texts by hash; the current one counts as newer than any version.
  constexpr std::int64_t current = INT64_MAX;
  std::unordered_map<std::string, TKnown> oursKnown;
  for (const TEntryVersion &version : ours.History)
    oursKnown.emplace(version.Hash, TKnown{version.SavedAt, &version.Title, &version.Content});
  // Assigned, not emplaced: if the current text also lies in the history, it must count with the
  // newest time.
  oursKnown[CurrentVersionHash(ours)] = {current, &ours.Title, &ours.Content};
  const TKnown *best = nullptr;
  std::int64_t bestTime = INT64_MIN;
  const auto consider = [&](const std::string &hash, std::int64_t theirTime) {
    const auto found = oursKnown.find(hash);
    if (found == oursKnown.end())
      return;
    // The newer of the two sides' times: a text one side still holds is as new as can be there.
    const std::int64_t time = std::max(found->second.SavedAt, theirTime);
    // Of equal times the later in their history is the newer (saved within one second).
    if (!best || time >= bestTime) {
      // The pointer stays good, as nothing is added to oursKnown after this search begins. If
      // their history has our A from 10 at 50 and our B from 20 at 25, A wins with 50 against 25.
      best = &found->second;
      bestTime = time;
    }
  };
  for (const TEntryVersion &version : theirs.History)
    consider(version.Hash, version.SavedAt);
  // Considered last, so it wins a tie: if each side's current text is in the other's history, both
  // count as current and theirs is chosen.
  consider(CurrentVersionHash(theirs), current);
  if (!best)
    return false;
  title = *best->Title;
  content = *best->Content;
  return true;
}
