/*
 * Finds the references in a note with one pass over each line and keeps no state between calls.
 * FindVaultReferences first asks ReadFrontMatter where the body begins, then hands each line
 * outside a fence, with its byte offset, to ReferencesOfLine. That scanner steps over code spans
 * and escapes and lets ParseWiki or ParseMarkdown try each opening bracket. Positions found within
 * a line are raised by the offset, so a reference holds positions in the whole text; they hold
 * only for the text as it was scanned, and an edit before a reference shifts it. Names and titles
 * are copied into strings, so they outlive the text.
 */
#include "core/import/uvaulttext.h"

#include "core/markdown/ufencedlines.h"
#include "core/text/uhexdigit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Carriage returns go too, so lines of a CRLF file compare equal to "---" and the like. The result
// is a view into the caller's text.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Drops a backslash only before ASCII punctuation: "\]" gives "]", while "a\b" stays as it is. The
// test for '\0' is needed because strchr also finds the string's terminator.
std::string Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\0' &&
        std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", text[i + 1]))
      ++i;
    out += text[i];
  }
  return out;
}

// Past the code span whose backticks start at i; past the backticks alone when nothing closes it.
std::size_t PastCodeSpan(std::string_view line, std::size_t i) {
  std::size_t run = 0;
  while (i + run < line.size() && line[i + run] == '`')
    ++run;
  // Only a run of the same length closes the span: in "``a`b``" the single backtick is stepped
  // over and the result is 7. The result is at least i + 1, so callers always move forward.
  for (std::size_t j = i + run; j < line.size();) {
    if (line[j] != '`') {
      ++j;
      continue;
    }
    std::size_t other = 0;
    while (j + other < line.size() && line[j + other] == '`')
      ++other;
    if (other == run)
      return j + other;
    j += other;
  }
  return i + run;
}

// An address that names something outside the folder or nothing at all: a scheme ("https:",
// "mailto:", "file:"), a host ("//"), or only a fragment.
bool IsLocalAddress(std::string_view address) {
  if (address.empty() || address.front() == '#' || address.starts_with("//"))
    return false;
  std::size_t i = 0;
  while (i < address.size() && i < 33 &&
         (std::isalnum(static_cast<unsigned char>(address[i])) ||
          (i > 0 && std::strchr("+.-", address[i]))))
    ++i;
  // At least two characters must stand before the colon, so "C:" is not taken for a scheme.
  return !(i >= 2 && i < address.size() && address[i] == ':' &&
           std::isalpha(static_cast<unsigned char>(address[0])));
}

// Splits at the first "#": "Note#A#B" gives "Note" and "A#B". Only the target is trimmed.
void SplitFragment(std::string_view written, std::string &target, std::string &fragment) {
  const std::size_t hash = written.find('#');
  target = std::string(Trimmed(written.substr(0, hash)));
  fragment = hash == std::string_view::npos ? std::string() : std::string(written.substr(hash + 1));
}

// "[[...]]" or "![[...]]" starting at pos ("[[" there); false when it is none.
bool ParseWiki(std::string_view line, std::size_t pos, std::size_t offset, bool embed,
               TVaultReference &found) {
  const std::size_t end = line.find("]]", pos + 2);
  if (end == std::string_view::npos)
    return false;
  const std::string_view inner = line.substr(pos + 2, end - pos - 2);
  // With "[[a [[b]]" this refuses the outer opening, and the scan goes on to find "[[b]]".
  if (inner.find('[') != std::string_view::npos || inner.find(']') != std::string_view::npos)
    return false;
  // In a table the bar is written "\|"; either way it ends the target.
  std::size_t bar = inner.find('|');
  // Without a bar this stays npos and substr takes all of inner. In "[[Note\|shown]]" the bar is
  // at 5 and the target ends at 4, leaving the backslash out.
  std::size_t targetEnd = bar;
  if (bar != std::string_view::npos && bar > 0 && inner[bar - 1] == '\\')
    targetEnd = bar - 1;
  const std::string_view written = inner.substr(0, targetEnd);
  TVaultReference reference;
  reference.Kind = embed ? TVaultReferenceKind::WikiEmbed : TVaultReferenceKind::WikiLink;
  SplitFragment(written, reference.Target, reference.Fragment);
  if (reference.Target.empty())
    return false; // "[[#Heading]]" leads into the note itself
  if (bar != std::string_view::npos) {
    reference.HasShown = true;
    reference.Shown = std::string(Trimmed(inner.substr(bar + 1)));
  }
  // Begin takes in the "!" before pos. For "![[a.png|200]]" at offset 10, pos is 1: Begin is 10,
  // the target covers 13 to 18 and End is 24.
  reference.Begin = offset + pos - (embed ? 1 : 0);
  reference.End = offset + end + 2;
  reference.TargetBegin = offset + pos + 2;
  // Measured on the untrimmed text, fragment included, so the range matches the bytes in the note
  // and not the length of Target.
  reference.TargetEnd = reference.TargetBegin + written.size();
  found = std::move(reference);
  return true;
}

// "[text](address)" or "![alt](address)" starting at pos ("[" there). Gives in next where the
// scan goes on; true only for a local address.
bool ParseMarkdown(std::string_view line, std::size_t pos, std::size_t offset, bool image,
                   TVaultReference &found, std::size_t &next) {
  // Until a complete link has been read, a failure resumes just after this bracket, so a link
  // further inside is still found.
  next = pos + 1;
  int depth = 0;
  std::size_t close = std::string_view::npos;
  for (std::size_t i = pos; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '`') {
      // PastCodeSpan gives the next position to look at; the loop's own ++i makes up for the 1
      // taken off.
      i = PastCodeSpan(line, i) - 1;
    } else if (line[i] == '[') {
      // Nested brackets are counted, so "[a [b] c](d.md)" closes at the last "]".
      ++depth;
    } else if (line[i] == ']' && --depth == 0) {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '(')
    return false;
  std::size_t at = close + 2;
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  const std::size_t addressBegin = at;
  std::string_view address;
  if (at < line.size() && line[at] == '<') {
    // The form in angle brackets may hold blanks, as in "<my file.png>", but no further "<".
    const std::size_t end = line.find_first_of("<>", at + 1);
    if (end == std::string_view::npos || line[end] != '>')
      return false;
    address = line.substr(at + 1, end - at - 1);
    at = end + 1;
  } else {
    // Balanced parentheses belong to the address: in "(a(1).md)" the ")" after 1 brings the count
    // back to 0, and the next one, met at 0, ends the address.
    int parens = 0;
    for (; at < line.size() && !IsBlank(line[at]); ++at) {
      if (line[at] == '\\' && at + 1 < line.size())
        ++at;
      else if (line[at] == '(')
        ++parens;
      else if (line[at] == ')' && parens-- == 0)
        break;
    }
    address = line.substr(addressBegin, at - addressBegin);
  }
  // Taken before blanks and a title are skipped, so replacing the range leaves the title in place.
  const std::size_t addressEnd = at;
  while (at < line.size() && IsBlank(line[at]))
    ++at;
  if (at < line.size() && (line[at] == '"' || line[at] == '\'' || line[at] == '(')) {
    const char closing = line[at] == '(' ? ')' : line[at];
    std::size_t end = at + 1;
    // An escaped character cannot close the title. The step of 2 may run past the line's end,
    // which the check below treats as unclosed.
    while (end < line.size() && line[end] != closing)
      end += line[end] == '\\' ? 2 : 1;
    if (end >= line.size())
      return false;
    at = end + 1;
    while (at < line.size() && IsBlank(line[at]))
      ++at;
  }
  if (at >= line.size() || line[at] != ')')
    return false;
  next = at + 1;
  const std::string unescaped = Unescaped(address);
  if (!IsLocalAddress(unescaped))
    return false;
  TVaultReference reference;
  reference.Kind = image ? TVaultReferenceKind::Image : TVaultReferenceKind::Link;
  std::string target;
  SplitFragment(unescaped, target, reference.Fragment);
  // Decoded only after the split, so a "%23" in a file's name does not start a fragment:
  // "a%23b.md" gives the target "a#b.md".
  reference.Target = PercentDecoded(target);
  reference.Fragment = PercentDecoded(reference.Fragment);
  if (reference.Target.empty())
    return false;
  reference.HasShown = true;
  reference.Shown = Unescaped(line.substr(pos + 1, close - pos - 1));
  reference.Begin = offset + pos - (image ? 1 : 0);
  reference.End = offset + at + 1;
  reference.TargetBegin = offset + addressBegin;
  reference.TargetEnd = offset + addressEnd;
  found = std::move(reference);
  return true;
}

void ReferencesOfLine(std::string_view line, std::size_t offset,
                      std::vector<TVaultReference> &references) {
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '`') {
      i = PastCodeSpan(line, i);
    } else if (c == '\\') {
      // May step past the end when the backslash is last; the loop's condition covers that.
      i += 2;
    } else if (c == '[' || (c == '!' && i + 1 < line.size() && line[i + 1] == '[')) {
      const bool image = c == '!';
      const std::size_t at = image ? i + 1 : i;
      TVaultReference reference;
      std::size_t next = at + 1;
      const bool wiki = at + 1 < line.size() && line[at + 1] == '[';
      if (wiki ? ParseWiki(line, at, offset, image, reference)
               : ParseMarkdown(line, at, offset, image, reference, next)) {
        // End counts from the start of the text; the scan needs a position in the line.
        i = reference.End - offset;
        references.push_back(std::move(reference));
      } else {
        // A failed "[[" is tried again from its second bracket, so "[[a](b.md)" still gives the
        // Markdown link.
        i = wiki ? at + 1 : next;
      }
    } else {
      ++i;
    }
  }
}

} // namespace

TFrontMatter ReadFrontMatter(std::string_view text) {
  TFrontMatter matter;
  // A UTF-8 byte order mark may stand before the opening line.
  std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t lineEnd = text.find('\n', start);
  if (lineEnd == std::string_view::npos || Trimmed(text.substr(start, lineEnd - start)) != "---" ||
      text.substr(start, 3) != "---")
    return matter;
  // Kept apart from matter until the closing line is met, so an unclosed block returns nothing of
  // what was read.
  std::string title;
  bool hasTitle = false;
  for (std::size_t from = lineEnd + 1; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(from, end - from);
    const std::string_view trimmed = Trimmed(line);
    // Trimming forgives trailing blanks, but an indented marker does not close the block.
    if ((trimmed == "---" || trimmed == "...") && !line.empty() && !IsBlank(line.front())) {
      matter.Present = true;
      // A closing line without a newline ends at the text's size, and end + 1 would be one too
      // many.
      matter.End = std::min(end + 1, text.size());
      matter.HasTitle = hasTitle;
      matter.Title = std::move(title);
      return matter;
    }
    if (line.starts_with("title:") && !hasTitle) {
      std::string_view value = Trimmed(line.substr(6));
      std::string parsed;
      if (!value.empty() && value.front() == '"') {
        for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
          if (value[i] == '\\' && i + 1 < value.size()) {
            const char escaped = value[++i];
            parsed += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
          } else {
            parsed += value[i];
          }
        }
      } else if (!value.empty() && value.front() == '\'') {
        // A doubled quote stands for one: 'It''s' gives It's. The first is added and stepped over,
        // the loop steps over the second.
        for (std::size_t i = 1; i < value.size(); ++i) {
          if (value[i] == '\'' && i + 1 < value.size() && value[i + 1] == '\'')
            parsed += value[i++];
          else if (value[i] == '\'')
            break;
          else
            parsed += value[i];
        }
      } else if (!value.empty() && value.front() != '|' && value.front() != '>') {
        // A comment needs a blank before its "#": "My note # draft" gives "My note", while "C#
        // notes" stays whole.
        const std::size_t comment = value.find(" #");
        parsed = std::string(Trimmed(value.substr(0, comment)));
      }
      // An empty value leaves this false, so a later "title:" line may still supply one.
      hasTitle = !parsed.empty();
      title = std::move(parsed);
    }
    from = end + 1;
  }
  return matter; // never closed: no front matter
}

std::vector<TVaultReference> FindVaultReferences(std::string_view text) {
  std::vector<TVaultReference> references;
  if (text.find('[') == std::string_view::npos)
    return references;
  const TFrontMatter matter = ReadFrontMatter(text);
  // Starting past the front matter keeps YAML lists such as "[[a]]" from being read as links.
  ForEachLineOutsideFences(text, matter.Present ? matter.End : 0,
                           [&](std::string_view line, std::size_t start) {
                             if (line.find('[') != std::string_view::npos)
                               ReferencesOfLine(line, start, references);
                           });
  return references;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Decodes once only: "%2541" gives "%41". A multibyte UTF-8 character comes back byte by byte.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string PercentEncodedName(std::string_view name) {
  static const char *const KHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    // Unsigned, so that bytes of UTF-8 characters do not compare as negative and fall under 0x20.
    // That test also catches '\0' before strchr could match its terminator. "%" is itself encoded,
    // so PercentDecoded gives the name back: "a (1)" becomes "a%20%281%29".
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || std::strchr("%<>()\\[]#", c))
      out += {'%', KHex[u >> 4], KHex[u & 15]};
    else
      out += c;
  }
  return out;
}
