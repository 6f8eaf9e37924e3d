#pragma once
// What a note written by another Markdown program says about other files: its YAML front matter
// (Obsidian, Joplin) and its references to notes and files, as
//   [[Note]], [[folder/Note#Heading|shown]]   a link to a note (Obsidian's wiki links)
//   ![[image.png]], ![[image.png|200]]         a file or note shown in place
//   [text](path/Note.md), ![alt](path%20to.png) Markdown links and images with a local address
// Nothing inside a code span, a fenced code block or the front matter is a reference; addresses
// with a scheme (https:, mailto:) or only a fragment (#part) are not local and are left out.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TFrontMatter {
  bool Present = false;
  std::size_t End = 0;   // the first byte after the closing "---" line
  bool HasTitle = false; // a top-level "title:" key with a value
  std::string Title;     // its value, quotes and escapes removed
};

// The front matter at the very start of text: a line "---", YAML lines, a line "---" or "...".
TFrontMatter ReadFrontMatter(std::string_view text);

enum class TVaultReferenceKind { WikiLink, WikiEmbed, Link, Image };

struct TVaultReference {
  TVaultReferenceKind Kind = TVaultReferenceKind::WikiLink;
  std::size_t Begin = 0, End = 0; // the whole reference's bytes, End one past its last
  // Wiki forms: the bytes of "target#fragment" before "|"; Markdown forms: the address as
  // written, with its "<" ">" when it has them, without a title.
  std::size_t TargetBegin = 0, TargetEnd = 0;
  std::string Target;   // the path: wiki forms as written, addresses percent-decoded
  std::string Fragment; // what followed "#", without it
  bool HasShown = false;
  std::string Shown; // wiki forms: after "|"; Markdown forms: the text in brackets, unescaped
};

// The references of text in the order they appear.
std::vector<TVaultReference> FindVaultReferences(std::string_view text);

// text with "%XX" sequences decoded; a "%" not followed by two hex digits stays.
std::string PercentDecoded(std::string_view text);
// A Markdown link address for a file name: blanks, "%", "<", ">", "(", ")", "[", "]", "#", "\"
// and control characters as %XX, every other byte as it is.
std::string PercentEncodedName(std::string_view name);
