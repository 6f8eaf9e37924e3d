#include "core/markdown/usynhighlightermarkdown.h"
#include "core/security/uwipe.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr TSynColor Navy{0, 0, 128};
constexpr TSynColor Maroon{128, 0, 0};
constexpr TSynColor Grey{128, 128, 128};
constexpr TSynColor LightGrey{232, 232, 232};
constexpr TSynColor Green{0, 128, 0};
constexpr TSynColor Blue{0, 0, 255};

// The dark ground's set, one for each colour above.
constexpr TSynColor SkyBlue{0x8c, 0xb4, 0xff};
constexpr TSynColor Salmon{0xf0, 0xa0, 0x8c};
constexpr TSynColor Silver{0xb4, 0xb4, 0xb4};
constexpr TSynColor CodeGrey{0x3a, 0x3a, 0x3a};
constexpr TSynColor PaleGreen{0x8f, 0xd1, 0x8f};
constexpr TSynColor LinkBlue{0x7f, 0xbf, 0xff};
// A link to no entry.
constexpr TSynColor BrokenRed{0xc4, 0x1a, 0x1a};
constexpr TSynColor BrokenPink{0xff, 0x96, 0x8c};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAlnum(char c) {
  return IsAlpha(c) || IsDigit(c);
}

// Bytes that always end a text token.
bool IsMarkup(char c) {
  return c == '*' || c == '_' || c == '`';
}
// Bytes where a text token may end: markup, and where a link may begin ("[", "<", and the ":" of
// a bare address, whose scheme lies before it).
bool IsTextStop(char c) {
  return IsMarkup(c) || c == '[' || c == '<' || c == ':';
}

// First byte in [p, end) where a text token may end, or end. Text is most of a note, so this runs
// sixteen bytes at a time where the CPU allows.
const char *FindTextStop(const char *p, const char *end) {
#ifdef __SSE2__
  const __m128i star = _mm_set1_epi8('*'), underscore = _mm_set1_epi8('_'),
                backtick = _mm_set1_epi8('`'), bracket = _mm_set1_epi8('['),
                angle = _mm_set1_epi8('<'), colon = _mm_set1_epi8(':');
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i markup =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, star), _mm_cmpeq_epi8(chunk, underscore)),
                     _mm_cmpeq_epi8(chunk, backtick));
    const __m128i links =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, bracket), _mm_cmpeq_epi8(chunk, angle)),
                     _mm_cmpeq_epi8(chunk, colon));
    const int mask = _mm_movemask_epi8(_mm_or_si128(markup, links));
    if (mask)
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && !IsTextStop(*p))
    ++p;
  return p;
}

// Position of the first `c` at or after `from`, or `length` when there is none.
int FindByte(const std::string &line, int from, char c) {
  const void *hit = std::memchr(line.data() + from, c, line.size() - from);
  return hit ? static_cast<int>(static_cast<const char *>(hit) - line.data())
             : static_cast<int>(line.size());
}

// Links, each giving the end (one past its last byte) of the link that starts at pos, or -1.

// The "]" that closes the bracket at pos, with no "[" between them, or -1.
int LabelEnd(const std::string &line, int pos) {
  const int length = static_cast<int>(line.size());
  int i = pos + 1;
  while (i < length && line[i] != ']' && line[i] != '[')
    ++i;
  return i < length && line[i] == ']' ? i : -1;
}

// [text](destination), from the "[" to the ")", or a reference link [text][ref] (or [text][]).
// The text holds no "["; the destination may hold balanced parentheses. Either search stops at the
// next "[", where the next link may start, so a line full of brackets is still scanned in linear
// time.
int InlineLinkEnd(const std::string &line, int pos) {
  const int length = static_cast<int>(line.size());
  int i = LabelEnd(line, pos);
  if (i < 0 || i + 1 >= length)
    return -1;
  if (line[i + 1] == '[') {
    const int ref = LabelEnd(line, i + 1);
    return ref < 0 ? -1 : ref + 1;
  }
  if (line[i + 1] != '(')
    return -1;
  int depth = 0;
  for (i += 2; i < length && line[i] != '['; ++i) {
    if (line[i] == '(')
      ++depth;
    else if (line[i] == ')' && depth-- == 0)
      return i + 1;
  }
  return -1;
}

// [[target]] or [[target|shown]] on one line, not after "!" (an image) or a backslash; a
// backslash inside takes the next byte as it is, and a "[" inside ends the search.
int EntryLinkEnd(const std::string &line, int pos) {
  const int length = static_cast<int>(line.size());
  if (pos + 1 >= length || line[pos + 1] != '[' ||
      (pos > 0 && (line[pos - 1] == '!' || line[pos - 1] == '\\')))
    return -1;
  for (int i = pos + 2; i < length; ++i) {
    if (line[i] == '\\')
      ++i;
    else if (line[i] == '[')
      return -1;
    else if (line[i] == ']')
      return i + 1 < length && line[i + 1] == ']' && i > pos + 2 ? i + 2 : -1;
  }
  return -1;
}

// <scheme:address> as CommonMark has it: a scheme of 2 to 32 letters, digits, "+", "." or "-"
// that starts with a letter, then no blank, control character or "<" up to the ">".
int AutolinkEnd(const std::string &line, int pos) {
  const int length = static_cast<int>(line.size());
  int i = pos + 1;
  if (i >= length || !IsAlpha(line[i]))
    return -1;
  while (i < length && (IsAlnum(line[i]) || line[i] == '+' || line[i] == '.' || line[i] == '-'))
    ++i;
  const int scheme = i - pos - 1;
  if (scheme < 2 || scheme > 32 || i >= length || line[i] != ':')
    return -1;
  for (++i; i < length; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '>')
      return i + 1;
    if (c == '<' || c <= ' ')
      return -1;
  }
  return -1;
}

// A bare address as GitHub's Markdown links it: "http://" or "https://" not inside a word, up to
// the next blank or "<", without the punctuation that ends a sentence (and a ")" only when the
// address holds its "(").
int BareUrlEnd(const std::string &line, int pos) {
  if (pos > 0 && IsAlnum(line[pos - 1]))
    return -1;
  int i;
  if (line.compare(pos, 8, "https://") == 0)
    i = pos + 8;
  else if (line.compare(pos, 7, "http://") == 0)
    i = pos + 7;
  else
    return -1;
  const int length = static_cast<int>(line.size()), rest = i;
  int opened = 0, closed = 0;
  for (; i < length && !IsBlank(line[i]) && line[i] != '<'; ++i) {
    opened += line[i] == '(';
    closed += line[i] == ')';
  }
  for (; i > rest; --i) {
    const char c = line[i - 1];
    if (c == ')' && closed > opened)
      --closed;
    else if (!(c == '.' || c == ',' || c == ':' || c == ';' || c == '!' || c == '?' || c == '*' ||
               c == '_' || c == '~' || c == '\'' || c == '"'))
      break;
  }
  return i > rest ? i : -1;
}

int LinkEnd(const std::string &line, int pos) {
  switch (line[pos]) {
  case '[':
    if (const int end = EntryLinkEnd(line, pos); end >= 0)
      return end;
    return InlineLinkEnd(line, pos);
  case '<':
    return AutolinkEnd(line, pos);
  case 'h':
    return BareUrlEnd(line, pos);
  default:
    return -1;
  }
}

// The start of the bare address whose scheme ends at the ":" at colon, or -1.
int BareUrlStart(const std::string &line, int colon) {
  for (const int scheme : {5, 4}) { // "https", "http"
    const int start = colon - scheme;
    if (start >= 0 && BareUrlEnd(line, start) >= 0)
      return start;
  }
  return -1;
}

} // namespace

TSynMarkdownSyn::TSynMarkdownSyn() {
  FHeaderAttri = AddAttribute("Header", "Header");
  FBoldAttri = AddAttribute("Bold", "Bold");
  FItalicAttri = AddAttribute("Italic", "Italic");
  FCodeAttri = AddAttribute("Code", "Code");
  FCodeFenceAttri = AddAttribute("CodeFence", "CodeFence");
  FBlockquoteAttri = AddAttribute("Blockquote", "Blockquote");
  FListMarkerAttri = AddAttribute("ListMarker", "ListMarker");
  FTextAttri = AddAttribute("Text", "Text");
  FSpaceAttri = AddAttribute("Space", "Space");
  FCodeBlockAttri = AddAttribute("CodeBlock", "CodeBlock");
  FLinkAttri = AddAttribute("Link", "Link");
  FEntryLinkAttri = AddAttribute("EntryLink", "EntryLink");
  FBrokenLinkAttri = AddAttribute("BrokenLink", "BrokenLink");

  FHeaderAttri->SetStyle(fsBold);
  FBoldAttri->SetStyle(fsBold);
  FItalicAttri->SetStyle(fsItalic);
  FBlockquoteAttri->SetStyle(fsItalic);
  FListMarkerAttri->SetStyle(fsBold);
  FLinkAttri->SetStyle(fsUnderline);
  FEntryLinkAttri->SetStyle(fsUnderline);
  FBrokenLinkAttri->SetStyle(fsUnderline);
  FDarkGround = true; // so that the light set below is taken
  SetDarkGround(false);

  SetDefaultFilter("Markdown files (*.md,*.markdown)|*.md;*.markdown");
}

void TSynMarkdownSyn::SetDarkGround(bool dark) {
  if (dark == FDarkGround)
    return;
  FDarkGround = dark;
  BeginUpdate();
  const TSynColor codeGround = dark ? CodeGrey : LightGrey;
  FHeaderAttri->SetForeground(dark ? SkyBlue : Navy);
  FCodeAttri->SetForeground(dark ? Salmon : Maroon);
  FCodeAttri->SetBackground(codeGround);
  FCodeFenceAttri->SetForeground(dark ? Silver : Grey);
  FCodeFenceAttri->SetBackground(codeGround);
  FBlockquoteAttri->SetForeground(dark ? PaleGreen : Green);
  FListMarkerAttri->SetForeground(dark ? SkyBlue : Navy);
  // Code between fences and indented code look like inline code.
  FCodeBlockAttri->SetForeground(dark ? Salmon : Maroon);
  FCodeBlockAttri->SetBackground(codeGround);
  FLinkAttri->SetForeground(dark ? LinkBlue : Blue);
  FEntryLinkAttri->SetForeground(dark ? LinkBlue : Blue);
  FBrokenLinkAttri->SetForeground(dark ? BrokenPink : BrokenRed);
  EndUpdate();
}

void TSynMarkdownSyn::SetLine(std::string_view line, int lineNumber) {
  TSynCustomHighlighter::SetLine(line, lineNumber);
  // The line is the user's text: a shorter one must not leave the end of the last in the buffer.
  if (line.size() < FLine.size())
    SecureWipe(FLine.data() + line.size(), FLine.size() - line.size());
  FLine.assign(line);
  FRun = 0;
  FLineNumber = lineNumber;
  // An empty line has no token to scan, but it ends a paragraph.
  if (FLine.empty() && (FRange & 0xFFFF) == 0)
    NoteLineKind(true, false, false, 0);
  Next();
}

void TSynMarkdownSyn::Next() {
  FTokenPos = FRun;
  const int length = static_cast<int>(FLine.size());
  if (FRun >= length) {
    FTokenKind = tkEol;
    return;
  }
  if (FRun == 0 && ScanLineStart())
    return;
  switch (FLine[FRun]) {
  case ' ':
  case '\t':
    FTokenKind = tkSpace;
    while (FRun < length && IsBlank(FLine[FRun]))
      ++FRun;
    break;
  case '*':
  case '_':
    ScanEmphasis(FLine[FRun]);
    break;
  case '`':
    ScanInlineCode();
    break;
  case '[':
    if (const int end = EntryLinkEnd(FLine, FRun); end >= 0) {
      FTokenKind = tkEntryLink;
      FRun = end;
      break;
    }
    [[fallthrough]];
  case '<':
  case 'h':
    if (const int end = LinkEnd(FLine, FRun); end >= 0) {
      FTokenKind = tkLink;
      FRun = end;
    } else {
      ScanText();
    }
    break;
  default:
    ScanText();
  }
}

// Block constructs are recognised only from the line's start; they take the whole line, except
// list markers, after which the line is scanned as usual.
bool TSynMarkdownSyn::ScanLineStart() {
  if ((FRange & 0xFFFF) > 0)
    return ScanFenceLine((FRange & RangeTildeFence) ? '~' : '`');
  if (FLine.starts_with("```") || FLine.starts_with("~~~"))
    return ScanFenceLine(FLine[0]);
  const int length = static_cast<int>(FLine.size());
  // The indentation in columns (a tab goes on to the next multiple of four).
  int indent = 0, blanks = 0;
  for (; blanks < length && IsBlank(FLine[blanks]); ++blanks)
    indent = FLine[blanks] == '\t' ? (indent / 4 + 1) * 4 : indent + 1;
  if (blanks == length) {
    NoteLineKind(true, false, false, indent);
    return false;
  }
  if (ScanIndentedCode() || ScanLinkDefinition())
    return true;
  const char first = FLine[0];
  if (first == '#' || first == '>') {
    NoteLineKind(false, first == '>', false, indent);
    FTokenKind = first == '#' ? tkHeader : tkBlockquote;
    FRun = length;
    return true;
  }
  if ((first == '*' || first == '+' || first == '-') && length >= 2 && FLine[1] == ' ') {
    NoteLineKind(false, true, true, indent);
    FTokenKind = tkListMarker;
    FRun = 2;
    return true;
  }
  int digits = 0;
  while (digits < length && IsDigit(FLine[digits]))
    ++digits;
  if (digits > 0 && digits + 1 < length && FLine[digits] == '.' && FLine[digits + 1] == ' ') {
    NoteLineKind(false, true, true, indent);
    FTokenKind = tkListMarker;
    FRun = digits + 2;
    return true;
  }
  NoteLineKind(false, true, false, indent);
  return false;
}

void TSynMarkdownSyn::NoteLineKind(bool blank, bool text, bool listItem, int indent) {
  int range = 0;
  if (text)
    range |= RangeAfterText;
  // A list goes on over blank lines and lines indented under its items; anything else ends it.
  if (listItem || ((FRange & RangeInList) && (blank || indent >= 2)))
    range |= RangeInList;
  FRange = range;
}

// Four columns of indentation make a line code where no paragraph goes on (after a blank line, a
// header, a fence or other code); inside a list, where indented lines continue the item, it takes
// eight. The whole line is one token.
bool TSynMarkdownSyn::ScanIndentedCode() {
  if (FRange & RangeAfterText)
    return false;
  const int length = static_cast<int>(FLine.size());
  const int needed = (FRange & RangeInList) ? 8 : 4;
  int indent = 0;
  for (int i = 0; i < length && IsBlank(FLine[i]) && indent < needed; ++i)
    indent = FLine[i] == '\t' ? (indent / 4 + 1) * 4 : indent + 1;
  if (indent < needed)
    return false;
  FTokenKind = tkCodeBlock;
  FRun = length;
  FRange &= RangeInList; // code goes on after code, and a list stays open around it
  return true;
}

// A link reference definition, "[ref]: destination" after at most three blanks, is one link
// token over the whole line. It ends any paragraph, as the definition cannot continue one.
bool TSynMarkdownSyn::ScanLinkDefinition() {
  const int length = static_cast<int>(FLine.size());
  int i = 0;
  while (i < 3 && i < length && FLine[i] == ' ')
    ++i;
  if (i >= length || FLine[i] != '[' || (FRange & RangeAfterText))
    return false;
  const int close = LabelEnd(FLine, i);
  if (close <= i + 1 || close + 1 >= length || FLine[close + 1] != ':')
    return false;
  int dest = close + 2;
  while (dest < length && IsBlank(FLine[dest]))
    ++dest;
  if (dest == length)
    return false;
  FTokenKind = tkLink;
  FRun = length;
  FRange &= RangeInList;
  return true;
}

// A line that starts with three backticks or three tildes is a fence, whatever follows. A backtick
// fence opens a code block unless what follows holds a backtick (then it is no fence to CommonMark
// either); a tilde fence always does. Inside the block a fence of at least as many of the same
// character with nothing but blanks after them closes it; every other line is code, scanned as one
// token.
bool TSynMarkdownSyn::ScanFenceLine(char fence) {
  const int length = static_cast<int>(FLine.size());
  int run = 0;
  while (run < length && FLine[run] == fence)
    ++run;
  FRun = length;
  const int open = FRange & 0xFFFF;
  if (open == 0) {
    FTokenKind = tkCodeFence;
    FRange &= RangeInList;
    if (fence == '~' || FLine.find('`', run) == std::string::npos)
      FRange |= std::min(run, 0xFFFF) | (fence == '~' ? RangeTildeFence : 0);
    return true;
  }
  bool closes = run >= open;
  for (int i = run; closes && i < length; ++i)
    closes = IsBlank(FLine[i]);
  FTokenKind = closes ? tkCodeFence : tkCodeBlock;
  if (closes)
    FRange &= RangeInList;
  return true;
}

void TSynMarkdownSyn::ScanEmphasis(char marker) {
  const int length = static_cast<int>(FLine.size());
  const bool isDouble = FRun + 1 < length && FLine[FRun + 1] == marker;
  FTokenKind = isDouble ? tkBold : tkItalic;
  FRun += isDouble ? 2 : 1;
  for (;;) {
    FRun = FindByte(FLine, FRun, marker);
    if (FRun >= length)
      return; // no closing marker: the token runs to the end of the line
    if (!isDouble) {
      ++FRun;
      return;
    }
    if (FRun + 1 < length && FLine[FRun + 1] == marker) {
      FRun += 2;
      return;
    }
    ++FRun;
  }
}

void TSynMarkdownSyn::ScanInlineCode() {
  const int length = static_cast<int>(FLine.size());
  FTokenKind = tkCode;
  FRun = FindByte(FLine, FRun + 1, '`');
  if (FRun < length)
    ++FRun;
}

// Text runs up to markup or the start of a link; a "[", "<" or ":" that starts none is text.
void TSynMarkdownSyn::ScanText() {
  FTokenKind = tkText;
  const char *begin = FLine.data(), *end = begin + FLine.size();
  const char *p = begin + FRun + 1;
  for (;; ++p) {
    p = FindTextStop(p, end);
    if (p == end || IsMarkup(*p))
      break;
    const int at = static_cast<int>(p - begin);
    if (*p != ':') {
      if (LinkEnd(FLine, at) >= 0)
        break;
    } else if (const int start = BareUrlStart(FLine, at); start > FTokenPos) {
      p = begin + start;
      break;
    }
  }
  FRun = static_cast<int>(p - begin);
}

void TSynMarkdownSyn::GetTokenEx(const char *&tokenStart, int &tokenLength) const {
  tokenStart = FLine.data() + FTokenPos;
  tokenLength = FRun - FTokenPos;
}

std::string TSynMarkdownSyn::GetToken() const {
  return FLine.substr(FTokenPos, FRun - FTokenPos);
}

TSynHighlighterAttributes *TSynMarkdownSyn::GetTokenAttribute() const {
  switch (FTokenKind) {
  case tkHeader:
    return FHeaderAttri;
  case tkBold:
    return FBoldAttri;
  case tkItalic:
    return FItalicAttri;
  case tkCode:
    return FCodeAttri;
  case tkCodeFence:
    return FCodeFenceAttri;
  case tkBlockquote:
    return FBlockquoteAttri;
  case tkListMarker:
    return FListMarkerAttri;
  case tkSpace:
    return FSpaceAttri;
  case tkCodeBlock:
    return FCodeBlockAttri;
  case tkLink:
    return FLinkAttri;
  case tkEntryLink:
    if (FEntryLinkCheck &&
        !FEntryLinkCheck(std::string_view(FLine).substr(FTokenPos, FRun - FTokenPos)))
      return FBrokenLinkAttri;
    return FEntryLinkAttri;
  case tkText:
  case tkEol:
    break;
  }
  return FTextAttri;
}

TSynIdentChars TSynMarkdownSyn::GetIdentChars() const {
  TSynIdentChars chars;
  for (int c = 33; c <= 255; ++c)
    chars.set(c);
  return chars;
}
