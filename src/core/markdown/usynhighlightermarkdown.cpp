#include "core/markdown/usynhighlightermarkdown.h"

#include <string.h>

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

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsTextStop(char c) {
  return c == '*' || c == '_' || c == '`';
}

// First byte in [p, end) that ends a text token, or end. Text is most of a note, so this runs
// sixteen bytes at a time where the CPU allows.
const char *FindTextStop(const char *p, const char *end) {
#ifdef __SSE2__
  const __m128i star = _mm_set1_epi8('*'), underscore = _mm_set1_epi8('_'),
                backtick = _mm_set1_epi8('`');
  while (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, star), _mm_cmpeq_epi8(chunk, underscore)),
                     _mm_cmpeq_epi8(chunk, backtick));
    const int mask = _mm_movemask_epi8(hits);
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

  FHeaderAttri->SetForeground(Navy);
  FHeaderAttri->SetStyle(fsBold);
  FBoldAttri->SetStyle(fsBold);
  FItalicAttri->SetStyle(fsItalic);
  FCodeAttri->SetForeground(Maroon);
  FCodeAttri->SetBackground(LightGrey);
  FCodeFenceAttri->SetForeground(Grey);
  FCodeFenceAttri->SetBackground(LightGrey);
  FBlockquoteAttri->SetForeground(Green);
  FBlockquoteAttri->SetStyle(fsItalic);
  FListMarkerAttri->SetForeground(Navy);
  FListMarkerAttri->SetStyle(fsBold);

  SetDefaultFilter("Markdown files (*.md,*.markdown)|*.md;*.markdown");
}

void TSynMarkdownSyn::SetLine(std::string_view line, int lineNumber) {
  TSynCustomHighlighter::SetLine(line, lineNumber);
  // The line is the user's text: a shorter one must not leave the end of the last in the buffer.
  if (line.size() < FLine.size())
    ::explicit_bzero(FLine.data() + line.size(), FLine.size() - line.size());
  FLine.assign(line);
  FRun = 0;
  FLineNumber = lineNumber;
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
  default:
    ScanText();
  }
}

// Block constructs are recognised only from the line's first byte; they take the whole line,
// except list markers, after which the line is scanned as usual.
bool TSynMarkdownSyn::ScanLineStart() {
  const int length = static_cast<int>(FLine.size());
  const char first = FLine[0];
  if (first == '#' || first == '>' || FLine.starts_with("```")) {
    FTokenKind = first == '#' ? tkHeader : first == '>' ? tkBlockquote : tkCodeFence;
    FRun = length;
    return true;
  }
  if ((first == '*' || first == '+' || first == '-') && length >= 2 && FLine[1] == ' ') {
    FTokenKind = tkListMarker;
    FRun = 2;
    return true;
  }
  int digits = 0;
  while (digits < length && IsDigit(FLine[digits]))
    ++digits;
  if (digits > 0 && digits + 1 < length && FLine[digits] == '.' && FLine[digits + 1] == ' ') {
    FTokenKind = tkListMarker;
    FRun = digits + 2;
    return true;
  }
  return false;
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

void TSynMarkdownSyn::ScanText() {
  FTokenKind = tkText;
  const char *begin = FLine.data();
  FRun = static_cast<int>(FindTextStop(begin + FRun + 1, begin + FLine.size()) - begin);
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
  case tkText:
  case tkEol:
    break;
  }
  return FTextAttri;
}

TSynHighlighterAttributes *TSynMarkdownSyn::GetDefaultAttribute(int index) const {
  switch (index) {
  case SYN_ATTR_COMMENT:
    return FBlockquoteAttri;
  case SYN_ATTR_KEYWORD:
    return FHeaderAttri;
  case SYN_ATTR_STRING:
    return FCodeAttri;
  case SYN_ATTR_WHITESPACE:
    return FSpaceAttri;
  default:
    return nullptr;
  }
}

TSynIdentChars TSynMarkdownSyn::GetIdentChars() const {
  TSynIdentChars chars;
  for (int c = 33; c <= 255; ++c)
    chars.set(c);
  return chars;
}

std::string TSynMarkdownSyn::GetSampleSource() const {
  return "# Header\n"
         "\n"
         "Some **bold** and *italic* text with `inline code`.\n"
         "\n"
         "> A blockquote\n"
         "\n"
         "- List item one\n"
         "- List item two\n"
         "\n"
         "```\n"
         "code fence\n"
         "```";
}

void RegisterMarkdownHighlighter() {
  RegisterPlaceableHighlighter<TSynMarkdownSyn>();
}

namespace {
// Known to the registry from program start, like every highlighter unit.
[[maybe_unused]] const bool MarkdownRegistered = (RegisterMarkdownHighlighter(), true);
} // namespace
