#include "core/markdown/usynhighlightermarkdown.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/editor/usynhighlighterbridge.h"

#include <QCoreApplication>
#include <QPalette>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

struct TSpan {
  QString Text;
  bool Bold = false, Italic = false;
  QColor Foreground; // invalid when not set
  friend bool operator==(const TSpan &a, const TSpan &b) {
    return a.Text == b.Text && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Foreground == b.Foreground;
  }
};

std::ostream &operator<<(std::ostream &out, const TSpan &s) {
  return out << "\"" << s.Text.toStdString() << "\"" << (s.Bold ? " bold" : "")
             << (s.Italic ? " italic" : "")
             << (s.Foreground.isValid() ? " " + s.Foreground.name().toStdString() : "");
}

// The formatted stretches of the first block, as text.
std::vector<TSpan> Spans(const QTextDocument &doc, int blockNumber = 0) {
  const QTextBlock block = doc.findBlockByNumber(blockNumber);
  std::vector<TSpan> spans;
  for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
    TSpan span;
    span.Text = block.text().mid(r.start, r.length);
    span.Bold = r.format.fontWeight() == QFont::Bold;
    span.Italic = r.format.fontItalic();
    if (r.format.hasProperty(QTextFormat::ForegroundBrush))
      span.Foreground = r.format.foreground().color();
    spans.push_back(span);
  }
  return spans;
}

const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);

// A document laid out as the editor lays it out.
struct TEditorDocument : QTextDocument {
  TEditorDocument() { setDocumentLayout(new QPlainTextDocumentLayout(this)); }
};

TEST(HighlighterBridge, MapsByteOffsetsToCharactersOnNonAsciiLines) {
  struct TCase {
    QString Line;
    std::vector<TSpan> Expected;
  };
  const TCase cases[] = {
      {QStringLiteral("ä **b**"), {{QStringLiteral("**b**"), true, false, {}}}},
      // Three-byte characters, then a surrogate pair (four bytes, two UTF-16 units).
      {QStringLiteral("€€ *x* 😀 **y**"),
       {{QStringLiteral("*x*"), false, true, {}}, {QStringLiteral("**y**"), true, false, {}}}},
      {QStringLiteral("😀😀*ü*"), {{QStringLiteral("*ü*"), false, true, {}}}},
      {QStringLiteral("- ärger *a*"),
       {{QStringLiteral("- "), true, false, Navy}, {QStringLiteral("*a*"), false, true, {}}}},
      {QStringLiteral("# Überschrift 😀"), {{QStringLiteral("# Überschrift 😀"), true, false, Navy}}},
      {QStringLiteral("plain äöü text"), {}},
  };
  TSynMarkdownSyn syn;
  TEditorDocument doc;
  THighlighterBridge bridge(&syn, &doc);
  for (const TCase &c : cases) {
    doc.setPlainText(c.Line);
    EXPECT_EQ(Spans(doc), c.Expected) << c.Line.toStdString();
  }
}

TEST(HighlighterBridge, Utf16LengthCountsCharactersAndSurrogatePairs) {
  const struct {
    const char *Utf8;
    int Units;
  } cases[] = {{"", 0},
               {"abc", 3},
               {"\xC3\xA4", 1},
               {"\xE2\x82\xAC", 1},
               {"\xF0\x9F\x98\x80", 2},
               {"a\xC3\xA4\xF0\x9F\x98\x80z", 5}};
  for (const auto &c : cases)
    EXPECT_EQ(THighlighterBridge::Utf16Length(c.Utf8, static_cast<int>(strlen(c.Utf8))), c.Units)
        << c.Utf8;
}

TEST(HighlighterBridge, PaintsEachBlockAndFollowsAttributeChanges) {
  TSynMarkdownSyn syn;
  TEditorDocument doc;
  THighlighterBridge bridge(&syn, &doc);
  doc.setPlainText(QStringLiteral("# title\nx `c`"));
  EXPECT_EQ(Spans(doc, 0), (std::vector<TSpan>{{QStringLiteral("# title"), true, false, Navy}}));
  EXPECT_EQ(Spans(doc, 1), (std::vector<TSpan>{{QStringLiteral("`c`"), false, false, Maroon}}));

  // Changing an attribute repaints at once.
  syn.CodeAttri()->SetForeground(TSynColor{10, 20, 30});
  ASSERT_EQ(Spans(doc, 1).size(), 1u);
  EXPECT_EQ(Spans(doc, 1)[0].Foreground, QColor(10, 20, 30));

  bridge.SetHighlighter(nullptr);
  EXPECT_TRUE(Spans(doc, 1).empty());
}

// A fence carries its state into the blocks below it: typing or deleting a fence line repaints
// every line it opens or closes, and nothing else changes.
TEST(HighlighterBridge, FencesRepaintTheLinesTheyOpenAndClose) {
  TSynMarkdownSyn syn;
  TEditorDocument doc;
  THighlighterBridge bridge(&syn, &doc);
  doc.setPlainText(QStringLiteral("# h\nx *y*\n\nend"));
  const auto asCode = [](const char *line) {
    return std::vector<TSpan>{{QString::fromUtf8(line), false, false, Maroon}};
  };
  const std::vector<TSpan> header = {{QStringLiteral("# h"), true, false, Navy}};
  const std::vector<TSpan> italic = {{QStringLiteral("*y*"), false, true, {}}};

  QTextCursor cursor(&doc);
  cursor.insertText(QStringLiteral("```\n")); // an opening fence above everything
  EXPECT_EQ(Spans(doc, 1), asCode("# h"));
  EXPECT_EQ(Spans(doc, 2), asCode("x *y*"));
  EXPECT_TRUE(Spans(doc, 3).empty());
  EXPECT_EQ(Spans(doc, 4), asCode("end"));

  // A closing fence in the middle gives the lines below it back.
  QTextCursor(doc.findBlockByNumber(3)).insertText(QStringLiteral("```"));
  EXPECT_EQ(Spans(doc, 2), asCode("x *y*"));
  EXPECT_EQ(Spans(doc, 4), std::vector<TSpan>{});

  // Deleting the opening fence: the old closing fence now opens a block of its own.
  QTextCursor first(doc.firstBlock());
  first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
  first.removeSelectedText();
  EXPECT_EQ(Spans(doc, 0), header);
  EXPECT_EQ(Spans(doc, 1), italic);
  EXPECT_EQ(Spans(doc, 3), asCode("end"));
}

TEST(HighlighterBridge, FormatOfCarriesColoursAndStyles) {
  TSynHighlighterAttributes a("A", "A");
  a.SetForeground(TSynColor{1, 2, 3});
  a.SetBackground(TSynColor{4, 5, 6});
  a.SetStyle(fsBold | fsItalic | fsUnderline | fsStrikeOut);
  const QTextCharFormat f = THighlighterBridge::FormatOf(a);
  EXPECT_EQ(f.foreground().color(), QColor(1, 2, 3));
  EXPECT_EQ(f.background().color(), QColor(4, 5, 6));
  EXPECT_EQ(f.fontWeight(), QFont::Bold);
  EXPECT_TRUE(f.fontItalic());
  EXPECT_TRUE(f.fontUnderline());
  EXPECT_TRUE(f.fontStrikeOut());
  const QTextCharFormat plain = THighlighterBridge::FormatOf(TSynHighlighterAttributes("B", "B"));
  EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_FALSE(plain.hasProperty(QTextFormat::BackgroundBrush));
  EXPECT_FALSE(plain.hasProperty(QTextFormat::FontWeight));
}

// Colouring is no edit: listeners of textChanged (the main window's modified flag) hear nothing.
TEST(HighlighterBridge, RepaintingIsNotATextChange) {
  THushleafEditor editor;
  TSynMarkdownSyn syn;
  editor.SetTextClearingMarkers(QStringLiteral("# title\n*a* `b`"));
  int changes = 0;
  QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] { ++changes; });
  editor.SetHighlighter(&syn);
  // Attached to a filled editor, it colours at once, and so it does edits made before any event
  // loop ran.
  EXPECT_FALSE(Spans(*editor.document(), 0).empty());
  QTextCursor(editor.document()->lastBlock()).insertText(QStringLiteral("**c** "));
  ASSERT_FALSE(Spans(*editor.document(), 1).empty());
  EXPECT_EQ(Spans(*editor.document(), 1)[0].Text, QStringLiteral("**c**"));
  changes = 0;
  syn.CodeAttri()->SetStyle(fsBold);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Spans(*editor.document(), 1).empty());
  editor.SetHighlighter(nullptr);
  EXPECT_TRUE(Spans(*editor.document(), 1).empty());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(editor.LineChange(0), THushleafEditor::TLineChange::None);
}

// A dark palette gives the highlighter its dark set, a light one the usual set; the painted code
// follows at once.
TEST(HighlighterBridge, TheEditorsGroundChoosesTheColourSet) {
  THushleafEditor editor;
  TSynMarkdownSyn syn;
  editor.SetTextClearingMarkers(QStringLiteral("`code`"));
  QPalette palette = editor.palette();
  palette.setColor(QPalette::Base, QColor(0x2b, 0x2b, 0x2b));
  palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  editor.setPalette(palette);
  editor.SetHighlighter(&syn);
  EXPECT_TRUE(syn.DarkGround());
  const auto painted = [&] {
    const auto spans = Spans(*editor.document(), 0);
    return spans.empty() ? QColor() : spans[0].Foreground;
  };
  const TSynColor dark = *syn.CodeAttri()->Foreground();
  EXPECT_EQ(painted(), QColor(dark.R, dark.G, dark.B));

  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  editor.setPalette(palette);
  EXPECT_FALSE(syn.DarkGround());
  EXPECT_EQ(painted(), Maroon);
  editor.SetHighlighter(nullptr);
}

// A text larger than what is coloured at once is finished in slices from the event loop, also
// when it is edited meanwhile (a fence opened near the top changes the state of every line after
// it); the end result equals colouring the same text in one go.
TEST(HighlighterBridge, ColouringInSlicesEqualsColouringAtOnce) {
  QString text;
  for (int i = 0; text.size() < 3 * THighlighterBridge::ImmediateChars; ++i)
    text += QStringLiteral("# Heading %1\nSome *emphasis*, `code` and **bold** — ü\n"
                           "```\nint x = a * b; // in a fence\n```\n> quote %1\n\n")
                .arg(i);
  TSynMarkdownSyn syn;
  TEditorDocument sliced;
  THighlighterBridge slicedBridge(&syn, &sliced);
  sliced.setPlainText(text);
  ASSERT_TRUE(slicedBridge.Pending());
  QTextCursor(sliced.findBlockByNumber(2)).insertText(QStringLiteral("```\n"));
  QTextCursor end(&sliced);
  end.movePosition(QTextCursor::End);
  end.insertText(QStringLiteral("\n*last*"));
  for (int i = 0; i < 100000 && slicedBridge.Pending(); ++i)
    QCoreApplication::processEvents();
  ASSERT_FALSE(slicedBridge.Pending());

  TEditorDocument whole;
  THighlighterBridge wholeBridge(&syn, &whole);
  whole.setPlainText(sliced.toPlainText());
  wholeBridge.Finish();
  ASSERT_EQ(whole.blockCount(), sliced.blockCount());
  for (int n = 0; n < whole.blockCount(); ++n) {
    ASSERT_EQ(Spans(sliced, n), Spans(whole, n)) << "block " << n;
    ASSERT_EQ(sliced.findBlockByNumber(n).userState(), whole.findBlockByNumber(n).userState());
  }
}

// The main window frees its highlighter before its child widgets; the editor must not touch it.
TEST(HighlighterBridge, HighlighterFreedBeforeTheEditor) {
  auto editor = std::make_unique<THushleafEditor>();
  {
    TSynMarkdownSyn syn;
    editor->SetHighlighter(&syn);
    editor->SetTextClearingMarkers(QStringLiteral("**a**"));
    EXPECT_EQ(Spans(*editor->document()).size(), 1u);
    EXPECT_EQ(editor->Highlighter(), &syn);
  }
  EXPECT_EQ(editor->Highlighter(), nullptr);
  editor->SetTextClearingMarkers(QStringLiteral("*b*"));
  EXPECT_TRUE(Spans(*editor->document()).empty());
  editor.reset();
}

} // namespace
