#pragma once
// The text side of the search (usearch.h), apart so that its tests can hold the fast matcher
// against the plain method of lower-casing every text: whether a text holds a query, and the
// excerpt around the first match. Only the search and its tests include this.

#include <string>

// Whether loweredQuery occurs in the lower-case form of text (an empty query occurs nowhere).
bool TextMatches(const std::string &text, const std::string &loweredQuery);
// Up to 25 characters either side of the first match in content, with "..." where the content goes
// on; line feeds become spaces and carriage returns are dropped. Empty when nothing matches.
std::string MakeSnippet(const std::string &content, const std::string &loweredQuery);
// The Unicode lower-case form of text, character by character without language rules; bytes that
// are not well-formed UTF-8 pass unchanged.
std::string LowerCaseUtf8(const std::string &text);
