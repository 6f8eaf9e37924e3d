#pragma once
// The notebook as JSON: the invisible root on top, every entry an object
// {"title": ..., "content": ..., "children": [...]} in tree order, UTF-8. A small writer and a
// strict parser of our own; nothing else in the program needs JSON.

#include "core/notebook/uentrytreenode.h"

#include <string>

// The tree from root down, indented by two spaces, ending with a line feed. Bytes that are not
// valid UTF-8 become U+FFFD, since JSON text must be UTF-8.
std::string TreeToJson(const TEntryTreeNode &root);

// Parses text and gives root the top object's title and content and its children, appended in
// order. Malformed JSON, a wrong shape or invalid UTF-8 raises ECliError with status 1.
void JsonToTree(const std::string &text, TEntryTreeNode &root);

// Helpers shared with the other exporters.
// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(const std::string &s, std::size_t i);
