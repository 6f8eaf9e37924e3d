/*
 * Turns the one-line text form into an entry tree and back, without recursion in either direction.
 * Reading takes one character at a time and gathers a title and a body until a separator or brace
 * closes the entry, which then goes below the top of a stack of open parents. Writing keeps a
 * similar stack, of nodes paired with the position of their next child.
 */
#include "support/entrytreetext.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

std::string Trimmed(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Takes a trailing "@N" off title and gives entry the identifier it names.
void TakeId(std::string &title, TEntryTreeNode &entry) {
  const std::size_t at = title.rfind('@');
  // Unless digits alone follow the last "@", the title stays whole: "a@b" and "a@" are plain
  // titles.
  if (at == std::string::npos || at + 1 == title.size() ||
      title.find_first_not_of("0123456789", at + 1) != std::string::npos)
    return;
  entry.Id = TestEntryId(std::stoi(title.substr(at + 1)));
  title = Trimmed(title.substr(0, at));
}

} // namespace

TEntryId TestEntryId(int number) {
  TEntryId id{};
  id[0] = 0xAB;
  // Just the low 16 bits count: 258 becomes the bytes 1 and 2, and so does 65794.
  id[14] = static_cast<std::uint8_t>(number >> 8);
  id[15] = static_cast<std::uint8_t>(number);
  return id;
}

std::unique_ptr<TEntryTreeNode> TreeFromText(const std::string &text) {
  auto root = std::make_unique<TEntryTreeNode>("root");
  std::vector<TEntryTreeNode *> parents{root.get()};
  TEntryTreeNode *last = nullptr;
  std::string title, body;
  bool inBody = false;
  const auto finishEntry = [&] {
    // Empty pieces, as after "}" or a final ";", add nothing, while "=x" makes an entry with an
    // empty title.
    if (!Trimmed(title).empty() || inBody) {
      auto entry = std::make_unique<TEntryTreeNode>(Trimmed(title));
      TakeId(entry->Title, *entry);
      entry->Content = Trimmed(body);
      std::replace(entry->Content.begin(), entry->Content.end(), '^', '\n');
      last = entry.get();
      parents.back()->AddChild(std::move(entry));
    }
    title.clear();
    body.clear();
    inBody = false;
  };
  for (const char c : text) {
    if (c == '{') {
      finishEntry();
      if (!last)
        throw std::invalid_argument("\"{\" follows no entry in: " + text);
      parents.push_back(last);
      last = nullptr;
    } else if (c == '}') {
      finishEntry();
      if (parents.size() == 1)
        throw std::invalid_argument("unbalanced \"}\" in: " + text);
      last = parents.back();
      parents.pop_back();
    } else if (c == ';') {
      finishEntry();
      // Forgetting the entry makes "A;{B}" raise instead of putting B below A.
      last = nullptr;
    } else if (c == '=' && !inBody) {
      inBody = true;
    } else {
      (inBody ? body : title) += c;
    }
  }
  finishEntry();
  if (parents.size() != 1)
    throw std::invalid_argument("unbalanced \"{\" in: " + text);
  return root;
}

std::string TreeToText(const TEntryTreeNode &root) {
  std::string text;
  std::vector<std::pair<const TEntryTreeNode *, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    auto &[node, next] = pending.back();
    if (next == node->ChildCount()) {
      pending.pop_back();
      if (!pending.empty())
        text += "}";
      continue;
    }
    const TEntryTreeNode *child = node->GetChild(next);
    // next has to advance before emplace_back below, which can reallocate pending and leave node
    // and next dangling.
    text += next++ ? "; " : "";
    text += child->Title;
    if (!child->Content.empty()) {
      std::string body = child->Content;
      std::replace(body.begin(), body.end(), '\n', '^');
      text += "=" + body;
    }
    if (child->ChildCount() > 0) {
      text += "{";
      pending.emplace_back(child, 0);
    }
  }
  return text;
}
