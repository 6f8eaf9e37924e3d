/*
 * Builds notebook trees and notebook XML out of pseudo-random words, from fixed seeds so that runs
 * repeat. Words turns draws from a TRandom into text, and the two tree builders clear the model,
 * then hang each new entry under the root or a recently added entry. Titles, bodies and parents
 * share one sequence, so adding, dropping or moving a draw changes what is generated after it;
 * identifiers come from a second sequence.
 */
#include "core/notebook/notebookgen.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
class TRandom {
public:
  explicit TRandom(uint64_t seed) : FState(seed) {}
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0, since the remainder would divide by zero.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

private:
  uint64_t FState;
};

// Words picks by index, so changing the order or number of these changes the generated text. Each
// must start with a lowercase ASCII letter, because Words capitalises by subtracting 32.
const std::vector<std::string> kAsciiWords = {
    "the",       "and",     "meeting",  "notes",   "project", "garden", "invoice", "call",
    "review",    "plan",    "draft",    "update",  "server",  "backup", "recipe",  "travel",
    "budget",    "idea",    "todo",     "family",  "weekend", "letter", "account", "schedule",
    "password",  "doctor",  "birthday", "flight",  "hotel",   "ticket", "window",  "kitchen",
    "monday",    "friday",  "morning",  "evening", "email",   "phone",  "address", "office",
    "team",      "release", "version",  "install", "config",  "milk",   "bread",   "coffee",
    "tea",       "book",    "music",    "film",    "car",     "bike",   "train",   "week",
    "month",     "year",    "list",     "check",   "done",    "open",   "later",   "soon",
    "important", "maybe",   "with",     "from",    "for",     "to",     "of",      "in",
    "on",        "at",      "is",       "was",     "will",    "can",    "not",     "all",
    "some",      "new",     "old"};
// Never capitalised by Words: subtracting 32 from the first byte of a UTF-8 sequence would break
// the character.
const std::vector<std::string> kOtherWords = {
    "Grüße",   "Straße", "Äpfel",  "Übersicht", "Mädchen", "Größe",      "schön",  "Brücke",
    "Fußball", "Tür",    "café",   "déjà",      "élève",   "garçon",     "naïve",  "Αθήνα",
    "λόγος",   "ΣΟΦΙΑ",  "Москва", "привет",    "東京",    "会議",       "日本語", "😀",
    "🎉",       "✓",      "a & b",  "<tag>",     "x > y",   "\"quoted\"", "it's",   "ẞ"};

std::string Words(TRandom &random, std::size_t bytes, bool withQuery) {
  std::string text;
  text.reserve(bytes + 64);
  std::size_t sentence = 0;
  const std::size_t queryAt = withQuery ? random.Below(bytes) : bytes + 1;
  bool queryDone = !withQuery;
  while (text.size() < bytes) {
    const bool other = random.Below(100) < 12;
    const std::string &word = other ? kOtherWords[random.Below(kOtherWords.size())]
                                    : kAsciiWords[random.Below(kAsciiWords.size())];
    if (sentence == 0 && !other && !word.empty()) {
      text += static_cast<char>(word[0] - 32);
      text.append(word, 1);
    } else {
      text += word;
    }
    // Tested only after a whole word, so the query cannot split a word or a multi-byte character.
    if (!queryDone && text.size() >= queryAt) {
      text += " Bericht";
      queryDone = true;
    }
    // The limit is drawn again after each word, so a sentence has 6 to 15 words: the sixth ends it
    // only on a draw of 0, the fifteenth on any draw.
    if (++sentence >= 6 + random.Below(10)) {
      sentence = 0;
      const std::size_t end = random.Below(20);
      text += end < 12 ? ". " : end < 17 ? ".\n" : end < 19 ? ".\n\n" : ".\n\t- ";
    } else {
      text += ' ';
    }
  }
  return text;
}

// Identifiers as files the program writes carry them, the same on every run (from their own
// sequence, so the texts stay what they were).
void GiveBenchId(TRandom &ids, TEntryTreeNode &entry) {
  for (std::size_t half = 0; half < 2; ++half) {
    const uint64_t bits = ids.Next();
    // Low byte first by shifting, whatever the machine's byte order: half 1, i 2 puts bits 16 to
    // 23 into Id[10].
    for (std::size_t i = 0; i < 8; ++i)
      entry.Id[8 * half + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

} // namespace

void GenerateLargeNotebook(TDataModel &model, int entries) {
  TRandom random(0x48757368u), ids(0x49647321u);
  model.Clear();
  std::vector<TEntryTreeNode *> recent;
  TEntryTreeNode *deep = nullptr;
  int depth = 0;
  const int branchFrom = entries / 2;
  for (int i = 0; i < entries; ++i) {
    TEntryTreeNode *parent = nullptr;
    // With 10,000 entries the branch is entries 5000 to 5299. The first finds deep still null and
    // goes under the root; each later one goes under the entry before it, without a draw for its
    // parent.
    if (i >= branchFrom && depth < 300) { // one long branch
      parent = deep;
      ++depth;
    } else if (!recent.empty() && random.Below(3) != 0) {
      // One of the last 20 entries; the min keeps the index from wrapping below zero while there
      // are fewer.
      parent = recent[recent.size() - 1 - random.Below(std::min<std::size_t>(recent.size(), 20))];
    }
    const std::string title = Words(random, 8 + random.Below(30), false);
    TEntryTreeNode *entry =
        (parent ? parent : model.Root())->AddChild(std::make_unique<TEntryTreeNode>(title));
    GiveBenchId(ids, *entry);
    // 500 to 9,500 bytes, 5,000 on average: 50 MB over the notebook.
    entry->Content = Words(random, 500 + random.Below(9000), random.Below(50) == 0);
    if (i >= branchFrom && depth <= 300)
      deep = entry;
    recent.push_back(entry);
    if (recent.size() > 200)
      recent.erase(recent.begin());
  }
}

void GenerateKeptNotebook(TDataModel &model, int entries) {
  TRandom random(0x4B657074u), ids(0x49647322u);
  model.Clear();
  std::vector<TEntryTreeNode *> recent;
  constexpr int LongBodies = 30;
  const bool withLong = entries >= 1000;
  // At least 1, because i is divided by it below even in small notebooks.
  const int longEvery = std::max(1, entries / LongBodies);
  for (int i = 0; i < entries; ++i) {
    TEntryTreeNode *parent = nullptr;
    if (!recent.empty() && random.Below(3) != 0)
      parent = recent[recent.size() - 1 - random.Below(std::min<std::size_t>(recent.size(), 20))];
    if (parent && EntryLevel(*parent) >= 6) // folders a few levels deep, as people keep them
      parent = nullptr;
    const std::string title = Words(random, 8 + random.Below(30), false);
    TEntryTreeNode *entry =
        (parent ? parent : model.Root())->AddChild(std::make_unique<TEntryTreeNode>(title));
    GiveBenchId(ids, *entry);
    // For 10,000 entries longEvery is 333, so entries 166, 499 and so on to 9823 are long, 30 in
    // all. Their sizes rise from 1,000,000 to 1,966,666 bytes.
    const bool longOne = withLong && i % longEvery == longEvery / 2;
    // 50 to 650 bytes, or 1 to 2 MB, the long ones evenly spread over that.
    const std::size_t longBytes = 1000000 + std::size_t(i / longEvery) * 1000000 / LongBodies;
    entry->Content = longOne ? Words(random, longBytes, true)
                             : Words(random, 50 + random.Below(600), random.Below(50) == 0);
    recent.push_back(entry);
    if (recent.size() > 200)
      recent.erase(recent.begin());
  }
}

std::string UntitledNotebookXml(int count, bool deep) {
  TRandom random(0x556E7469u);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n  <entries>\n    <entry>\n";
  for (int i = 0; i < count; ++i) {
    xml += "<entry>";
    if (i == count - 1)
      xml += "<title>last</title>";
    xml += "<content type=\"text\">";
    for (const char c : Words(random, 20 + random.Below(40), false))
      xml += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    xml += "</content>";
    if (!deep)
      xml += "</entry>";
  }
  // The deep form left its entries open, so each one's content precedes the entry nested in it;
  // they are all closed here.
  if (deep)
    for (int i = 0; i < count; ++i)
      xml += "</entry>";
  xml += "\n    </entry>\n  </entries>\n</xml>\n";
  return xml;
}
