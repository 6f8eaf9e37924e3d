/*
 * Finds entry links in bodies, resolves them to entries of the tree, and writes them again when a
 * rename or move would make them lead elsewhere. Text goes from FindEntryLinks through LinksOfLine
 * to ParseLinkAt, which gives byte offsets in the whole body; TEntryTitleIndex then turns a link's
 * titles into an entry. TLinkIndex keeps both results, the links by entry address, so its owner
 * must report body and tree changes before asking again. TLinkRewrite works around a change: it
 * notes links and targets on the old tree, then checks them against the new one.
 */
#include "core/notebook/ulinks.h"

#include "core/markdown/ufencedlines.h"
#include "core/notebook/udatamodel.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size())
      ++i;
    out += text[i];
  }
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  // A blank kept by a backslash stays.
  while (!text.empty() && IsBlank(text.back()) &&
         !(text.size() >= 2 && text[text.size() - 2] == '\\'))
    text.remove_suffix(1);
  return text;
}

// The link starting with "[[" at pos of line, whose bytes lie at offset in the body.
bool ParseLinkAt(std::string_view line, std::size_t pos, std::size_t offset, TEntryLink &link) {
  if (pos > 0 && (line[pos - 1] == '!' || line[pos - 1] == '\\'))
    return false;
  std::size_t bar = std::string_view::npos, end = std::string_view::npos;
  for (std::size_t i = pos + 2; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      // In "[[a [[b]]" the first "[[" fails here, and LinksOfLine goes on to find "[[b]]".
      return false;
    } else if (c == ']') {
      if (i + 1 >= line.size() || line[i + 1] != ']')
        return false;
      end = i;
      break;
    } else if (c == '|' && bar == std::string_view::npos) {
      bar = i;
    }
  }
  if (end == std::string_view::npos)
    return false;
  // npos is the largest value, so min picks end when the link has no bar. Only the first bar
  // splits: "[[a|b|c]]" shows "b|c".
  std::string_view target = Trimmed(line.substr(pos + 2, std::min(bar, end) - pos - 2));
  TEntryLink found;
  found.Anchored = !target.empty() && target.front() == '/';
  if (found.Anchored)
    target.remove_prefix(1);
  std::size_t start = 0;
  // The loop runs one step past the last character so that the final title is stored too: for
  // "a/b" the slash at 1 stores "a", and i == 3 stores "b".
  for (std::size_t i = 0; i <= target.size(); ++i) {
    if (i < target.size() && target[i] == '\\') {
      ++i;
      continue;
    }
    if (i == target.size() || target[i] == '/') {
      if (i == start)
        return false; // "[[]]", "[[a//b]]", "[[a/]]"
      found.Path.push_back(Unescape(target.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (bar != std::string_view::npos) {
    found.HasShown = true;
    found.ShownAt = offset + bar + 1;
    found.ShownEnd = offset + end;
    found.Shown = Unescape(Trimmed(line.substr(bar + 1, end - bar - 1)));
  }
  found.Begin = offset + pos;
  found.End = offset + end + 2;
  link = std::move(found);
  return true;
}

// The links of one line outside a fenced block, skipping code spans.
void LinksOfLine(std::string_view line, std::size_t offset, std::vector<TEntryLink> &links) {
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '`') {
      std::size_t run = 0;
      while (i + run < line.size() && line[i + run] == '`')
        ++run;
      // The span ends at the next run of exactly as many backticks; without one they are text.
      std::size_t j = i + run;
      std::size_t close = std::string_view::npos;
      // Backslashes have no meaning in here. In "``a`b``" the single backtick is passed over and
      // the last two close the span, so i goes to 7.
      while (j < line.size()) {
        if (line[j] != '`') {
          ++j;
          continue;
        }
        std::size_t other = 0;
        while (j + other < line.size() && line[j + other] == '`')
          ++other;
        if (other == run) {
          close = j + other;
          break;
        }
        j += other;
      }
      i = close != std::string_view::npos ? close : i + run;
    } else if (c == '[' && i + 1 < line.size() && line[i + 1] == '[') {
      TEntryLink link;
      if (ParseLinkAt(line, i, offset, link)) {
        i = link.End - offset;
        links.push_back(std::move(link));
      } else {
        // Only one step, so "[[[a]]" is tried again at its second bracket and gives the link
        // "[[a]]".
        ++i;
      }
    } else if (c == '\\') {
      i += 2;
    } else {
      ++i;
    }
  }
}

// The entries below root in tree order, the root left out.
template <typename TVisit> void WalkTree(const TEntryTreeNode &root, TVisit visit) {
  std::vector<std::pair<const TEntryTreeNode *, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto &[node, next] = stack.back();
    if (next == node->ChildCount()) {
      stack.pop_back();
      continue;
    }
    // next refers into the stack, so it has to advance before emplace_back below, which can move
    // the elements and leave both references dangling.
    TEntryTreeNode *child = node->GetChild(next++);
    if (!visit(child))
      continue; // its subtree is skipped
    stack.emplace_back(child, 0);
  }
}

// entry may be null, as Resolve returns for a broken link; the answer is then false. top counts as
// part of its own subtree.
bool IsInSubtree(const TEntryTreeNode *entry, const TEntryTreeNode &top) {
  for (; entry; entry = entry->Parent())
    if (entry == &top)
      return true;
  return false;
}

} // namespace

std::vector<TEntryLink> FindEntryLinks(std::string_view body) {
  std::vector<TEntryLink> links;
  // Most bodies hold no link at all: one fast look decides.
  if (body.size() < 5 || !memmem(body.data(), body.size(), "[[", 2))
    return links;
  ForEachLineOutsideFences(body, 0, [&](std::string_view line, std::size_t start) {
    if (line.find("[[") != std::string_view::npos)
      LinksOfLine(line, start, links);
  });
  return links;
}

bool EntryLinkAt(std::string_view body, std::size_t at, TEntryLink &link) {
  for (TEntryLink &found : FindEntryLinks(body))
    if (found.Begin <= at && at < found.End) {
      link = std::move(found);
      return true;
    }
  return false;
}

std::string EscapeLinkTitle(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  for (const char c : title) {
    if (c == '\\' || c == '/' || c == '|' || c == '[' || c == ']')
      out += '\\';
    out += c;
  }
  return out;
}

std::string LinkTargetText(const std::vector<std::string> &path, bool anchored) {
  std::string out = anchored ? "/" : "";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0)
      out += '/';
    out += EscapeLinkTitle(path[i]);
  }
  // Blanks at either end would be dropped when read back: a backslash keeps them.
  if (!out.empty() && IsBlank(out.back()))
    out.insert(out.size() - 1, 1, '\\');
  if (!out.empty() && IsBlank(out.front()))
    out.insert(0, 1, '\\');
  return out;
}

// ---- TEntryTitleIndex ----

TEntryTitleIndex::TEntryTitleIndex(const TEntryTreeNode &root) : FRoot(&root) {
  WalkTree(root, [this](TEntryTreeNode *entry) {
    FByTitle[entry->Title].push_back(entry);
    return true;
  });
}

TEntryTreeNode *TEntryTitleIndex::Resolve(const std::vector<std::string> &path,
                                          bool anchored) const {
  if (path.empty())
    return nullptr;
  const auto found = FByTitle.find(path.back());
  if (found == FByTitle.end())
    return nullptr;
  for (TEntryTreeNode *candidate : found->second) {
    const TEntryTreeNode *above = candidate;
    bool matches = true;
    // For {"A", "B"} each entry titled B is a candidate, and its parent must be titled A. Stopping
    // at FRoot keeps the root's own title out of paths. After a full match, above is the entry for
    // path[0], which an anchored path needs directly below the root.
    for (std::size_t i = path.size() - 1; i > 0 && matches; --i) {
      above = above->Parent();
      matches = above && above != FRoot && above->Title == path[i - 1];
    }
    if (matches && (!anchored || above->Parent() == FRoot))
      return candidate;
  }
  return nullptr;
}

// entry must lie below FRoot: for the root itself titles would be empty and clamp would get a
// lower bound above its upper one. For Top/A/B the loop tries "B", then "A/B", then "Top/A/B",
// until Resolve comes back to entry.
std::string TEntryTitleIndex::TargetFor(const TEntryTreeNode &entry, std::size_t minTitles,
                                        bool anchored) const {
  std::vector<std::string> titles;
  for (const TEntryTreeNode *at = &entry; at && at != FRoot; at = at->Parent())
    titles.push_back(at->Title);
  std::reverse(titles.begin(), titles.end());
  if (!anchored)
    for (std::size_t count = std::clamp<std::size_t>(minTitles, 1, titles.size());
         count <= titles.size(); ++count) {
      std::vector<std::string> path(titles.end() - static_cast<std::ptrdiff_t>(count),
                                    titles.end());
      if (Resolve(path, false) == &entry)
        return LinkTargetText(path, false);
    }
  return LinkTargetText(titles, true);
}

// ---- TLinkIndex ----

TLinkIndex::TLinkIndex(std::function<const TEntryTreeNode &()> root) : FRoot(std::move(root)) {}

TLinkIndex::~TLinkIndex() = default;

void TLinkIndex::BodyChanged(const TEntryTreeNode *entry) {
  FLinks.erase(entry);
}

void TLinkIndex::TreeChanged() {
  // Entries may have gone, and their addresses may come back for new ones: nothing kept is sure.
  FTitles.reset();
  FLinks.clear();
  FUnread.clear();
  FUnreadListed = false;
}

const TEntryTitleIndex &TLinkIndex::Titles() {
  if (!FTitles)
    FTitles = std::make_unique<TEntryTitleIndex>(FRoot());
  return *FTitles;
}

// References to an unordered_map's elements survive later insertions, so a caller can loop over
// the result while others are added; BodyChanged for this entry or TreeChanged ends its life.
const std::vector<TEntryLink> &TLinkIndex::LinksOf(const TEntryTreeNode &entry) {
  auto found = FLinks.find(&entry);
  if (found == FLinks.end())
    found = FLinks.emplace(&entry, FindEntryLinks(entry.Content)).first;
  return found->second;
}

std::vector<TEntryTreeNode *> TLinkIndex::Backlinks(const TEntryTreeNode &target) {
  std::vector<TEntryTreeNode *> sources;
  const TEntryTitleIndex &titles = Titles();
  WalkTree(FRoot(), [&](TEntryTreeNode *entry) {
    if (entry != &target)
      for (const TEntryLink &link : LinksOf(*entry))
        if (titles.Resolve(link) == &target) {
          sources.push_back(entry);
          break;
        }
    return true;
  });
  return sources;
}

bool TLinkIndex::ReadAhead(std::size_t maxBytes) {
  if (!FUnreadListed) {
    WalkTree(FRoot(), [this](TEntryTreeNode *entry) {
      FUnread.push_back(entry);
      return true;
    });
    std::reverse(FUnread.begin(), FUnread.end());
    FUnreadListed = true;
  }
  Titles();
  std::size_t read = 0;
  // The limit is tested before each body, so the last may overrun it: with maxBytes 100 and bodies
  // of 60 and 500 bytes, read goes to 61, then 562. The extra 1 makes empty bodies count, so a
  // long row of them still ends the turn.
  while (!FUnread.empty() && read < maxBytes) {
    const TEntryTreeNode *entry = FUnread.back();
    FUnread.pop_back();
    LinksOf(*entry);
    read += entry->Content.size() + 1;
  }
  return FUnread.empty();
}

std::vector<TEntryTreeNode *> TLinkIndex::BacklinksInto(const TEntryTreeNode &subtree) {
  std::vector<TEntryTreeNode *> sources;
  const TEntryTitleIndex &titles = Titles();
  WalkTree(FRoot(), [&](TEntryTreeNode *entry) {
    if (entry == &subtree)
      return false;
    for (const TEntryLink &link : LinksOf(*entry))
      if (IsInSubtree(titles.Resolve(link), subtree)) {
        sources.push_back(entry);
        break;
      }
    return true;
  });
  return sources;
}

// ---- TLinkRewrite ----

TLinkRewrite::TLinkRewrite(const TEntryTreeNode &root, const TEntryTreeNode &changed,
                           const std::string *newTitle) {
  // The last titles a link could name to reach into the changed subtree after the change.
  std::unordered_set<std::string> titles{newTitle ? *newTitle : changed.Title};
  // Renaming P to Q can make "[[Q/Kid]]" lead to this entry's Kid instead of another Q's, so the
  // titles below count as well. A move can do the same by changing which match comes first in tree
  // order.
  WalkTree(changed, [&](TEntryTreeNode *entry) {
    titles.insert(entry->Title);
    return true;
  });
  const TEntryTitleIndex index(root);
  WalkTree(root, [&](TEntryTreeNode *entry) {
    for (TEntryLink &link : FindEntryLinks(entry->Content)) {
      TEntryTreeNode *target = index.Resolve(link);
      if (target && (IsInSubtree(target, changed) || titles.count(link.Path.back())))
        FItems.push_back({entry, std::move(link), target});
    }
    return true;
  });
}

// The noted pointers and byte offsets must still hold: no noted entry may be deleted, and no noted
// body edited, between the constructor and this call.
std::vector<std::pair<TEntryTreeNode *, std::string>>
TLinkRewrite::NewBodies(const TEntryTreeNode &root) const {
  std::vector<std::pair<TEntryTreeNode *, std::string>> bodies;
  const TEntryTitleIndex index(root);
  for (std::size_t i = 0; i < FItems.size();) {
    TEntryTreeNode *body = FItems[i].Body;
    const std::string &text = body->Content;
    std::string out;
    std::size_t copied = 0;
    bool changed = false;
    for (; i < FItems.size() && FItems[i].Body == body; ++i) {
      const TItem &item = FItems[i];
      // copied is left alone here, so the link's old bytes go out with the next append.
      if (index.Resolve(item.Link) == item.Target)
        continue;
      if (!changed)
        out.reserve(text.size() + 64);
      changed = true;
      // For "see [[Old]] now", with Begin 4 and End 11, this adds "see ", the new link follows,
      // and copied becomes 11, so " now" comes from the final append.
      out.append(text, copied, item.Link.Begin - copied);
      out += "[[";
      out += index.TargetFor(*item.Target, item.Link.Path.size(), item.Link.Anchored);
      if (item.Link.HasShown) {
        out += '|';
        out.append(text, item.Link.ShownAt, item.Link.ShownEnd - item.Link.ShownAt);
      }
      out += "]]";
      copied = item.Link.End;
    }
    if (changed) {
      out.append(text, copied, std::string::npos);
      bodies.emplace_back(body, std::move(out));
    }
  }
  return bodies;
}

bool ChangeKeepingLinks(TDataModel &model, TEntryTreeNode &entry, const std::string *newTitle,
                        const std::function<bool()> &change) {
  // Has to come before change, since afterwards the old links may no longer lead to their targets.
  // newTitle only tells it which links to note; change does the renaming itself.
  const TLinkRewrite rewrite(*model.Root(), entry, newTitle);
  if (!change())
    return false;
  // NewBodies returns its whole list before the first body is stored, so storing cannot disturb
  // the offsets it works from.
  for (auto &[body, text] : rewrite.NewBodies(*model.Root()))
    model.SetNodeContent(body, text);
  return true;
}
