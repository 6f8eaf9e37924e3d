#include "support/entrytreetext.h"

#include <stdexcept>
#include <utility>

namespace {

std::string Trimmed(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::unique_ptr<TEntryTreeNode> TreeFromText(const std::string &text) {
  auto root = std::make_unique<TEntryTreeNode>("root");
  std::vector<TEntryTreeNode *> parents{root.get()};
  TEntryTreeNode *last = nullptr;
  std::string title, body;
  bool inBody = false;
  const auto finishEntry = [&] {
    if (!Trimmed(title).empty() || inBody) {
      auto entry = std::make_unique<TEntryTreeNode>(Trimmed(title));
      entry->Content = Trimmed(body);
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
    text += next++ ? "; " : "";
    text += child->Title;
    if (!child->Content.empty())
      text += "=" + child->Content;
    if (child->ChildCount() > 0) {
      text += "{";
      pending.emplace_back(child, 0);
    }
  }
  return text;
}
