/*
 * A minimal concrete highlighter drives tests of the shared highlighter base: attribute
 * registration, the default identifier characters and the plain check on attributes. SetLine
 * stores the text and rewinds, and Next ends the line after its single token.
 */
#include "core/markdown/usynhighlighter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The smallest highlighter: one token per line.
class TWholeLine : public TSynCustomHighlighter {
public:
  explicit TWholeLine(bool duplicate = false) {
    FAttr = AddAttribute("Line", "Line");
    // The second argument repeats "Line" while the first differs, so a throw can only come from
    // the repeated name.
    if (duplicate)
      AddAttribute("Other caption", "Line");
  }
  static std::string GetLanguageNameStatic() { return "Whole line"; }
  void SetLine(std::string_view line, int) override {
    FLine = line;
    // An empty line has no token, so it is at its end before Next is called.
    FEol = FLine.empty();
  }
  bool GetEol() const override { return FEol; }
  void Next() override { FEol = true; }
  int GetTokenKind() const override { return 0; }
  int GetTokenPos() const override { return 0; }
  // The pointer refers into FLine, so the next SetLine makes it stale.
  void GetTokenEx(const char *&start, int &length) const override {
    start = FLine.data();
    length = static_cast<int>(FLine.size());
  }
  std::string GetToken() const override { return FLine; }
  TSynHighlighterAttributes *GetTokenAttribute() const override { return FAttr; }
  std::string GetLanguageName() const override { return GetLanguageNameStatic(); }

private:
  TSynHighlighterAttributes *FAttr;
  std::string FLine;
  bool FEol = true;
};

TEST(SynHighlighter, RefusesADuplicateAttributeName) {
  EXPECT_NO_THROW(TWholeLine(false));
  EXPECT_THROW(TWholeLine(true), std::invalid_argument);
}

TEST(SynHighlighter, DefaultIdentifierCharactersAreLettersDigitsAndUnderscore) {
  const TSynIdentChars chars = TWholeLine().GetIdentChars();
  for (unsigned char c : std::string("azAZ09_"))
    EXPECT_TRUE(chars.test(c)) << c;
  // Unsigned char keeps the byte 0xC3 at 195; a signed char would make it negative.
  for (unsigned char c : std::string(" -*#.\t\xC3"))
    EXPECT_FALSE(chars.test(c)) << int(c);
}

TEST(SynHighlighter, PlainMeansNoColourAndNoStyle) {
  TSynHighlighterAttributes a("A", "A");
  EXPECT_TRUE(a.IsPlain());
  a.SetBackground(TSynColor{1, 1, 1});
  EXPECT_FALSE(a.IsPlain());
  a.SetBackground(std::nullopt);
  a.SetStyle(fsUnderline);
  EXPECT_FALSE(a.IsPlain());
}

} // namespace
