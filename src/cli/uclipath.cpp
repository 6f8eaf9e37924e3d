/*
 * Translates between entries and the text paths users type, such as "Trips/Rome". Parsing splits
 * the text into steps, and resolving follows them from the root, one level of children per step.
 * EntryPath goes the other way, with the escapes the parser undoes, so the paths in error messages
 * can be typed back in. An Occurrence of 0 means that no number was given; given numbers count
 * from 1.
 */
#include "cli/uclipath.h"

#include "cli/ucli.h"

namespace {

// "#" needs no escape of its own: a title holding "\#2" is written "\\#2", which parses back as a
// backslash followed by plain "#2".
std::string EscapeTitle(const std::string &title) {
  std::string out;
  for (const char c : title) {
    if (c == '/' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

std::string CandidateList(const TEntryTreeNode &parent) {
  if (parent.ChildCount() == 0)
    return "there are no entries there";
  std::string list = "candidates: ";
  for (int i = 0; i < parent.ChildCount(); ++i)
    list += (i ? ", \"" : "\"") + EntryPath(*parent.GetChild(i)) + "\"";
  return list;
}

// Only the root has no parent, and its children are the top level.
std::string Where(const TEntryTreeNode &parent) {
  return parent.Parent() ? "under \"" + EntryPath(parent) + "\"" : "at the top level";
}

} // namespace

std::vector<TPathStep> ParseEntryPath(const std::string &text) {
  // There is at least one step: empty text gives a single empty title, and "a//b" has an empty
  // title in the middle. Such steps match entries without a title.
  std::vector<TPathStep> steps(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/') {
      steps.emplace_back();
      continue;
    }
    // A backslash that starts no known escape, or ends the text, falls through and stays part of
    // the title.
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '/' || next == '\\') {
        steps.back().Title += next;
        ++i;
        continue;
      }
      if (next == '#') {
        std::size_t j = i + 2;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
          ++j;
        // The number counts only with a digit and at the end of a component: "Trip\#2/Day" asks
        // for the second "Trip", while "Trip\#2x" is a plain title.
        if (j > i + 2 && (j == text.size() || text[j] == '/')) {
          const std::string digits = text.substr(i + 2, j - i - 2);
          // More than six digits become 0 and are refused below like "\#0", which also keeps stoi
          // from overflowing.
          const int n = digits.size() > 6 ? 0 : std::stoi(digits);
          if (n < 1)
            throw ECliError(CliExitUsage, "\"\\#" + digits + "\" in a path must count from 1");
          steps.back().Occurrence = n;
          // The loop's own increment then lands on the "/" or the end of the text.
          i = j - 1;
          continue;
        }
      }
    }
    steps.back().Title += c;
  }
  return steps;
}

std::string PathComponent(const TEntryTreeNode &node) {
  std::string component = EscapeTitle(node.Title);
  const TEntryTreeNode *parent = node.Parent();
  if (!parent)
    return component;
  // One pass counts the siblings of equal title and notes the count on reaching node itself. Among
  // "A", "B", "A" the last gives same 2 and position 2, so "A\#2"; a title without a twin gets no
  // number.
  int same = 0, position = 0;
  for (int i = 0; i < parent->ChildCount(); ++i) {
    const TEntryTreeNode *sibling = parent->GetChild(i);
    if (sibling->Title == node.Title) {
      ++same;
      if (sibling == &node)
        position = same;
    }
  }
  if (same > 1)
    component += "\\#" + std::to_string(position);
  return component;
}

std::string EntryPath(const TEntryTreeNode &node) {
  // Upwards in a loop: merge reports entries at any depth.
  std::vector<std::string> components;
  // Stops before the root, which is not part of a path; for the root itself the result is empty.
  for (const TEntryTreeNode *entry = &node; entry->Parent(); entry = entry->Parent())
    components.push_back(PathComponent(*entry));
  std::string path;
  for (auto component = components.rbegin(); component != components.rend(); ++component) {
    if (component != components.rbegin())
      path += '/';
    path += *component;
  }
  return path;
}

TEntryTreeNode &ResolveEntryPath(TEntryTreeNode &root, const std::string &text) {
  return ResolveEntrySteps(root, ParseEntryPath(text));
}

TEntryTreeNode &ResolveEntrySteps(TEntryTreeNode &root, const std::vector<TPathStep> &steps) {
  // With no steps at all the root itself is returned.
  TEntryTreeNode *current = &root;
  for (const TPathStep &step : steps) {
    std::vector<TEntryTreeNode *> matches;
    for (int i = 0; i < current->ChildCount(); ++i)
      if (current->GetChild(i)->Title == step.Title)
        matches.push_back(current->GetChild(i));
    // The test for no matches covers steps without a number, where 0 > 0 would let them pass.
    if (step.Occurrence > static_cast<int>(matches.size()) || matches.empty())
      throw ECliError(CliExitUsage, "no entry \"" + step.Title +
                                        (step.Occurrence ? "\\#" + std::to_string(step.Occurrence)
                                                         : std::string()) +
                                        "\" " + Where(*current) + "; " + CandidateList(*current));
    // Equal titles without a number are refused rather than settled by taking the first, since the
    // command could act on the wrong entry.
    if (step.Occurrence == 0 && matches.size() > 1) {
      std::string list;
      for (const TEntryTreeNode *match : matches)
        list += (list.empty() ? "\"" : ", \"") + EntryPath(*match) + "\"";
      throw ECliError(CliExitUsage, "\"" + step.Title + "\" " + Where(*current) +
                                        " is ambiguous; candidates: " + list);
    }
    // Occurrence counts from 1 and the vector from 0; without a number exactly one match is left
    // here.
    current = matches[step.Occurrence ? step.Occurrence - 1 : 0];
  }
  return *current;
}
