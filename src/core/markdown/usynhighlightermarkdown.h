#pragma once
// TSynMarkdownSyn: the Markdown highlighter for entry bodies. Line-based: the only state carried
// from one line to the next is whether the line lies inside a fenced code block (GetRange /
// SetRange). Works on the bytes of a UTF-8 line and never allocates while scanning.

#include "core/markdown/usynhighlighter.h"

#include <string>
#include <string_view>

// The number of each kind is what GetTokenKind reports.
enum TMarkdownTokenKind : int {
  tkHeader = 0,
  tkBold = 1,
  tkItalic = 2,
  tkCode = 3,
  tkCodeFence = 4,
  tkBlockquote = 5,
  tkListMarker = 6,
  tkText = 7,
  tkSpace = 8,
  tkEol = 9,
  tkCodeBlock = 10, // a line between two fences
  tkLink = 11,      // [text](url), <scheme:...>, or a bare http:// or https:// address
};

class TSynMarkdownSyn : public TSynCustomHighlighter {
public:
  TSynMarkdownSyn();

  static std::string GetLanguageNameStatic() { return "Markdown"; }

  void SetLine(std::string_view line, int lineNumber) override;
  bool GetEol() const override { return FTokenKind == tkEol; }
  void Next() override;
  int GetTokenKind() const override { return FTokenKind; }
  int GetTokenPos() const override { return FTokenPos; }
  void GetTokenEx(const char *&tokenStart, int &tokenLength) const override;
  std::string GetToken() const override;
  TSynHighlighterAttributes *GetTokenAttribute() const override;

  // 0 outside a fenced code block; inside one, the length of its opening run of backticks (a
  // closing fence needs at least as many). Read after a line for the state the next one starts in.
  int GetRange() const override { return FFence; }
  void SetRange(int range) override { FFence = range > 0 ? range : 0; }
  void ResetRange() override { FFence = 0; }

  std::string GetLanguageName() const override { return GetLanguageNameStatic(); }
  TSynIdentChars GetIdentChars() const override;

  TSynHighlighterAttributes *HeaderAttri() const { return FHeaderAttri; }
  TSynHighlighterAttributes *BoldAttri() const { return FBoldAttri; }
  TSynHighlighterAttributes *ItalicAttri() const { return FItalicAttri; }
  TSynHighlighterAttributes *CodeAttri() const { return FCodeAttri; }
  TSynHighlighterAttributes *CodeFenceAttri() const { return FCodeFenceAttri; }
  TSynHighlighterAttributes *BlockquoteAttri() const { return FBlockquoteAttri; }
  TSynHighlighterAttributes *ListMarkerAttri() const { return FListMarkerAttri; }
  TSynHighlighterAttributes *TextAttri() const { return FTextAttri; }
  TSynHighlighterAttributes *SpaceAttri() const { return FSpaceAttri; }
  TSynHighlighterAttributes *CodeBlockAttri() const { return FCodeBlockAttri; }
  TSynHighlighterAttributes *LinkAttri() const { return FLinkAttri; }

  int LineNumber() const { return FLineNumber; }

private:
  bool ScanLineStart();
  bool ScanFenceLine();
  void ScanEmphasis(char marker);
  void ScanInlineCode();
  void ScanText();

  TSynHighlighterAttributes *FHeaderAttri, *FBoldAttri, *FItalicAttri, *FCodeAttri,
      *FCodeFenceAttri, *FBlockquoteAttri, *FListMarkerAttri, *FTextAttri, *FSpaceAttri,
      *FCodeBlockAttri, *FLinkAttri;

  std::string FLine; // own copy; its capacity is reused from line to line
  int FLineNumber = 0;
  int FRun = 0;      // current byte position
  int FTokenPos = 0; // start of the current token
  TMarkdownTokenKind FTokenKind = tkEol;
  int FFence = 0; // see GetRange
};
