#pragma once
// TSynMarkdownSyn: the Markdown highlighter for entry bodies. Line-based: the state carried from
// one line to the next (GetRange / SetRange) says whether the line lies inside a fenced code block,
// whether the line before was paragraph text (an indented line continues it) and whether it lies
// in a list (an indented line continues the item). Works on the bytes of a UTF-8 line and never
// allocates while scanning.

#include "core/markdown/usynhighlighter.h"

#include <functional>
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
  tkCodeBlock = 10, // a line between two fences, or of an indented code block
  tkLink = 11,      // [text](url), [text][ref], a definition "[ref]: url", <scheme:...>, or a bare
                    // http:// or https:// address
  tkEntryLink = 12, // [[Title]], a link to another entry (core/notebook/ulinks.h)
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

  // The state the next line starts in, read after a line: the length of the opening fence's run
  // (0 outside a fenced block; a closing fence needs at least as many of the same character), and
  // the flags below. 0 is the state of a text's first line.
  static constexpr int RangeTildeFence = 1 << 16; // the open fence is of "~", not of "`"
  static constexpr int RangeAfterText = 1 << 17;  // the line before was paragraph text
  static constexpr int RangeInList = 1 << 18;     // a list item is open
  int GetRange() const override { return FRange; }
  void SetRange(int range) override { FRange = range > 0 ? range : 0; }
  void ResetRange() override { FRange = 0; }

  std::string GetLanguageName() const override { return GetLanguageNameStatic(); }
  // Light ground: navy headers and list markers, maroon code on light grey, grey fences, green
  // quotes, blue links. Dark ground: the same meanings in light tints on a dark grey, each at a
  // contrast of 4.5:1 or more against dark grounds up to DarkGroundLimit.
  void SetDarkGround(bool dark) override;
  bool DarkGround() const { return FDarkGround; }
  // The lightest editor ground (as a grey level) the dark set is made for.
  static constexpr int DarkGroundLimit = 0x42;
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
  TSynHighlighterAttributes *EntryLinkAttri() const { return FEntryLinkAttri; }
  TSynHighlighterAttributes *BrokenLinkAttri() const { return FBrokenLinkAttri; }
  // Tells whether an entry link ("[[...]]" as written) leads to an entry; one that does not is
  // painted as broken. Without one every entry link is painted as leading somewhere.
  void SetEntryLinkCheck(std::function<bool(std::string_view link)> check) {
    FEntryLinkCheck = std::move(check);
  }

  int LineNumber() const { return FLineNumber; }

private:
  bool ScanLineStart();
  bool ScanFenceLine(char fence);
  bool ScanIndentedCode();
  bool ScanLinkDefinition();
  // The state after this line for a line outside a fence, from what its start was.
  void NoteLineKind(bool blank, bool text, bool listItem, int indent);
  void ScanEmphasis(char marker);
  void ScanInlineCode();
  void ScanText();

  TSynHighlighterAttributes *FHeaderAttri, *FBoldAttri, *FItalicAttri, *FCodeAttri,
      *FCodeFenceAttri, *FBlockquoteAttri, *FListMarkerAttri, *FTextAttri, *FSpaceAttri,
      *FCodeBlockAttri, *FLinkAttri, *FEntryLinkAttri, *FBrokenLinkAttri;
  std::function<bool(std::string_view)> FEntryLinkCheck;

  std::string FLine; // own copy; its capacity is reused from line to line
  int FLineNumber = 0;
  int FRun = 0;      // current byte position
  int FTokenPos = 0; // start of the current token
  TMarkdownTokenKind FTokenKind = tkEol;
  int FRange = 0; // see GetRange
  bool FDarkGround = false;
};
