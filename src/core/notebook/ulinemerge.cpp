// Each side is paired with the common version by the longest common subsequence of their lines
// (after the common start and end are taken off, so a body with a few edits costs little); the
// merge then walks the lines that all three share and decides each run between them.
#include "core/notebook/ulinemerge.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using TLines = std::vector<std::string_view>;

TLines SplitLines(std::string_view text) {
  TLines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// The table of the longest common subsequence is kept below this many cells.
constexpr std::size_t KMaxTableCells = std::size_t(1) << 22;

// For each line of base, the index of the line of side it pairs with, or -1.
std::vector<int> PairLines(const TLines &base, const TLines &side) {
  std::vector<int> pairs(base.size(), -1);
  std::size_t head = 0;
  while (head < base.size() && head < side.size() && base[head] == side[head]) {
    pairs[head] = static_cast<int>(head);
    ++head;
  }
  std::size_t tail = 0;
  while (tail < base.size() - head && tail < side.size() - head &&
         base[base.size() - 1 - tail] == side[side.size() - 1 - tail]) {
    pairs[base.size() - 1 - tail] = static_cast<int>(side.size() - 1 - tail);
    ++tail;
  }
  const std::size_t n = base.size() - head - tail, m = side.size() - head - tail;
  if (n == 0 || m == 0 || (n + 1) * (m + 1) > KMaxTableCells)
    return pairs; // the middle counts as changed as a whole
  // length[i][j]: the longest common subsequence of the middle lines from i and j on.
  std::vector<std::uint32_t> length((n + 1) * (m + 1), 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t & {
    return length[i * (m + 1) + j];
  };
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      at(i, j) = base[head + i] == side[head + j] ? at(i + 1, j + 1) + 1
                                                  : std::max(at(i + 1, j), at(i, j + 1));
  std::size_t i = 0, j = 0;
  while (i < n && j < m) {
    if (base[head + i] == side[head + j]) {
      pairs[head + i] = static_cast<int>(head + j);
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return pairs;
}

bool SameRun(const TLines &a, std::size_t aFrom, std::size_t aTo, const TLines &b,
             std::size_t bFrom, std::size_t bTo) {
  return aTo - aFrom == bTo - bFrom && std::equal(a.begin() + static_cast<std::ptrdiff_t>(aFrom),
                                                  a.begin() + static_cast<std::ptrdiff_t>(aTo),
                                                  b.begin() + static_cast<std::ptrdiff_t>(bFrom));
}

void AppendRun(std::string &out, const TLines &lines, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k)
    out += lines[k];
}

} // namespace

TLineMerge MergeLines(std::string_view base, std::string_view ours, std::string_view theirs) {
  if (ours == theirs || theirs == base)
    return {true, std::string(ours)};
  if (ours == base)
    return {true, std::string(theirs)};
  const TLines b = SplitLines(base), o = SplitLines(ours), t = SplitLines(theirs);
  const std::vector<int> toOurs = PairLines(b, o), toTheirs = PairLines(b, t);
  TLineMerge merged;
  std::size_t bi = 0, oi = 0, ti = 0;
  while (bi < b.size() || oi < o.size() || ti < t.size()) {
    // The next line of base that both sides kept, from here on.
    std::size_t next = bi;
    while (next < b.size() && (toOurs[next] < 0 || toTheirs[next] < 0))
      ++next;
    const std::size_t oEnd = next < b.size() ? static_cast<std::size_t>(toOurs[next]) : o.size();
    const std::size_t tEnd = next < b.size() ? static_cast<std::size_t>(toTheirs[next]) : t.size();
    // The run before it: taken from the side that changed it, or once when both changed it alike.
    if (SameRun(o, oi, oEnd, b, bi, next))
      AppendRun(merged.Text, t, ti, tEnd);
    else if (SameRun(t, ti, tEnd, b, bi, next) || SameRun(o, oi, oEnd, t, ti, tEnd))
      AppendRun(merged.Text, o, oi, oEnd);
    else
      return {};
    if (next == b.size())
      break;
    merged.Text += b[next];
    bi = next + 1;
    oi = oEnd + 1;
    ti = tEnd + 1;
  }
  merged.Clean = true;
  return merged;
}

std::vector<TLineChange> DiffLines(std::string_view older, std::string_view newer) {
  const TLines o = SplitLines(older), n = SplitLines(newer);
  const std::vector<int> toNewer = PairLines(o, n);
  std::vector<TLineChange> changes;
  std::size_t ni = 0;
  for (std::size_t oi = 0; oi < o.size(); ++oi) {
    if (toNewer[oi] < 0) {
      changes.push_back({TLineChange::TKind::Removed, o[oi]});
      continue;
    }
    for (const auto paired = static_cast<std::size_t>(toNewer[oi]); ni < paired; ++ni)
      changes.push_back({TLineChange::TKind::Added, n[ni]});
    changes.push_back({TLineChange::TKind::Same, o[oi]});
    ++ni;
  }
  for (; ni < n.size(); ++ni)
    changes.push_back({TLineChange::TKind::Added, n[ni]});
  return changes;
}
