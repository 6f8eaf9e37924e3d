#pragma once
// The notebook as JSON: the invisible root on top, every entry an object
// {"title": ..., "content": ..., "children": [...], "id": "32 hex digits"} in tree order, UTF-8,
// with "attachments": [{"name": ..., "type": ..., "data": Base64}, ...] on an entry that has
// attachments. Written and read by nlohmann-json; the reader is strict about the shape. An entry
// read without a valid "id" (JSON written before identities, or by hand) gets a new identifier.

#include "core/notebook/uentrytreenode.h"

#include <string>

// The tree from root down, indented by two spaces, ending with a line feed. Bytes that are not
// valid UTF-8 become U+FFFD, since JSON text must be UTF-8.
std::string TreeToJson(const TEntryTreeNode &root);

// Parses text and gives root the top object's title and content and its children, appended in
// order. Malformed JSON, invalid UTF-8, a key given twice in one object, a member of the wrong type
// or an entry without a title raises ECliError with status 1 and a message that names it.
void JsonToTree(const std::string &text, TEntryTreeNode &root);
