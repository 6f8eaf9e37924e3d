/*
 * Turns a title and body into the text of one Markdown file and back, and reads file names as sort
 * keys. MarkdownFileText escapes the title into a single heading line, and ParseMarkdownFile
 * splits at that line and undoes the escapes. SafeFileTitle works one way only, so
 * IsExportedStemOf makes a title safe again and compares the result instead of decoding a name.
 * The functions keep no state between calls.
 */
#include "core/import/umarkdownfile.h"

#include "core/text/uutf8.h"

#include <algorithm>

namespace {

constexpr std::size_t KMaxTitleBytes = 100;

std::string EncodeHeading(const std::string &title) {
  std::string out;
  for (const char c : title) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string DecodeHeading(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Pairs are taken from left to right, so an escaped backslash followed by "n" gives a
    // backslash and an "n", not a line feed. An unknown pair such as "\t", or a backslash at the
    // very end, stays as written.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == 'n' || next == 'r') {
        out += next == '\\' ? '\\' : next == 'n' ? '\n' : '\r';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::size_t NumberDigits(const std::string &stem) {
  std::size_t digits = 0;
  while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9')
    ++digits;
  // Any number of 18 digits fits an unsigned long long, so std::stoull in MarkdownOrderKey cannot
  // overflow. "12-Title" and "12" give 2, "12Title" gives 0.
  const bool numbered =
      digits > 0 && digits <= 18 && (digits == stem.size() || stem[digits] == '-');
  return numbered ? digits : 0;
}

} // namespace

std::string SafeFileTitle(const std::string &title) {
  static const std::string KReserved = "/\\:*?\"<>|";
  std::string out;
  for (std::size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    std::string piece;
    std::size_t length = 1;
    if (c >= 0x80) {
      length = Utf8SequenceLength(title, i);
      piece = length ? title.substr(i, length) : "_";
      // An invalid byte has length 0 and must still move the loop on by one.
      length = std::max<std::size_t>(length, 1);
    } else if (c < 0x20 || c == 0x7F || KReserved.find(static_cast<char>(c)) != std::string::npos) {
      piece = "_";
    } else {
      piece = static_cast<char>(c);
    }
    // Tested before appending, so a character is kept whole or not at all: at 99 bytes a two-byte
    // one ends the title.
    if (out.size() + piece.size() > KMaxTitleBytes)
      break;
    out += piece;
    i += length;
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' '))
    out.pop_back();
  return out;
}

std::string MarkdownFileText(const TEntryTreeNode &entry) {
  return MarkdownFileText(entry.Title, entry.Content);
}

std::string MarkdownFileText(const std::string &title, const std::string &body) {
  return "# " + EncodeHeading(title) + "\n\n" + body;
}

bool ParseMarkdownFile(const std::string &text, std::string &title, std::string &body) {
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const std::size_t lineEnd = std::min(text.find('\n', start), text.size());
  std::string line = text.substr(start, lineEnd - start);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (line != "#" && line.compare(0, 2, "# ") != 0) {
    body = text.substr(start);
    return false;
  }
  title = DecodeHeading(line.size() > 2 ? line.substr(2) : "");
  // Without a line feed lineEnd is text.size(), and the bound keeps rest there, which leaves an
  // empty body.
  std::size_t rest = std::min(lineEnd + 1, text.size());
  // The one empty line after the heading belongs to the format, not to the body.
  if (text.compare(rest, 1, "\n") == 0)
    rest += 1;
  else if (text.compare(rest, 2, "\r\n") == 0)
    rest += 2;
  body = text.substr(rest);
  return true;
}

TMarkdownOrderKey MarkdownOrderKey(const std::string &stem) {
  const std::size_t digits = NumberDigits(stem);
  return {digits == 0, digits ? std::stoull(stem.substr(0, digits)) : 0, stem};
}

bool IsExportedStemOf(const std::string &stem, const std::string &title) {
  const std::size_t digits = NumberDigits(stem);
  if (digits == 0)
    return false;
  const std::string safe = SafeFileTitle(title);
  return stem.compare(digits, std::string::npos, safe.empty() ? "" : "-" + safe) == 0;
}
