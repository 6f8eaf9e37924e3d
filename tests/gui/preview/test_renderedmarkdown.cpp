// The preview's dressing of rendered Markdown: what md4c reads, shown as people expect it.
#include "gui/preview/urenderedmarkdownstyle.h"

#include <QApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

TRenderedMarkdownStyle TestStyle() {
  // A family of its own, to tell the style's font from the reader's "monospace".
  QFont code(QStringLiteral("Hushleaf Test Mono"));
  return {QColor(240, 240, 240), QColor(150, 150, 150), code};
}

// The document as the preview shows markdown.
std::unique_ptr<QTextDocument> Rendered(const QString &markdown) {
  auto document = std::make_unique<QTextDocument>();
  document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  DressRenderedMarkdown(*document, TestStyle());
  return document;
}

// The character format at the first occurrence of text.
QTextCharFormat FormatOf(QTextDocument &document, const QString &text) {
  const QTextCursor found = document.find(text);
  EXPECT_FALSE(found.isNull()) << text.toStdString();
  QTextCursor at(&document);
  at.setPosition(found.selectionStart() + 1);
  return at.charFormat();
}

TEST(RenderedMarkdown, UnderscoreEmphasisIsItalicAndLinksStayLinks) {
  auto document = Rendered(QStringLiteral("one _under_ two *star* [link](https://x.org) __b__"));
  for (const char *emphasis : {"under", "star"}) {
    const QTextCharFormat format = FormatOf(*document, emphasis);
    EXPECT_TRUE(format.fontItalic()) << emphasis;
    EXPECT_FALSE(format.fontUnderline()) << emphasis;
  }
  // A link stays a link, and is no emphasis.
  EXPECT_TRUE(FormatOf(*document, "link").isAnchor());
  EXPECT_FALSE(FormatOf(*document, "link").fontItalic());
  EXPECT_FALSE(FormatOf(*document, "two").fontItalic());
  EXPECT_EQ(document->toPlainText(), "one under two star link b");
}

TEST(RenderedMarkdown, EachRunOfCodeSitsInATintedPaddedFrame) {
  for (const char *markdown : {"text\n\n```cpp\nint a;\nint b;\n```\n\nafter\n",
                               "text\n\n~~~\nint a;\nint b;\n~~~\n\nafter\n",
                               "text\n\n    int a;\n    int b;\n\nafter\n"}) {
    SCOPED_TRACE(markdown);
    auto document = Rendered(QString::fromUtf8(markdown));
    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    const QTextFrameFormat format = frames[0]->frameFormat();
    EXPECT_EQ(format.background().color(), TestStyle().CodeGround);
    EXPECT_GT(format.padding(), 0);
    EXPECT_GT(format.bottomMargin(), 0);
    // Both lines of code are inside it, the text around it is not.
    QTextCursor inside(document.get());
    inside.setPosition(frames[0]->firstPosition());
    inside.setPosition(frames[0]->lastPosition(), QTextCursor::KeepAnchor);
    EXPECT_EQ(inside.selectedText(), QStringLiteral("int a;\u2029int b;"));
    EXPECT_EQ(FormatOf(*document, "int b").fontFamilies().toStringList().value(0),
              QStringLiteral("Hushleaf Test Mono"));
    EXPECT_TRUE(document->toPlainText().startsWith(QStringLiteral("text")));
    EXPECT_TRUE(document->toPlainText().endsWith(QStringLiteral("after")));
  }
  // Two blocks apart are two frames; so are two of another fence or language in a row.
  const std::pair<const char *, int> cases[] = {{"```\na\n```\n\nmiddle\n\n```\nb\n```\n", 2},
                                                {"```cpp\na\n```\n~~~\nb\n~~~\n\n    c\n", 3}};
  for (const auto &[markdown, frames] : cases)
    EXPECT_EQ(Rendered(QString::fromUtf8(markdown))->rootFrame()->childFrames().size(), frames)
        << markdown;
}

TEST(RenderedMarkdown, InlineCodeTakesTheCodeFontAndGround) {
  auto document = Rendered(QStringLiteral("say `hello` now"));
  const QTextCharFormat code = FormatOf(*document, "hello");
  EXPECT_EQ(code.fontFamilies().toStringList().value(0), QStringLiteral("Hushleaf Test Mono"));
  EXPECT_EQ(code.background().color(), TestStyle().CodeGround);
  EXPECT_EQ(FormatOf(*document, "now").background().style(), Qt::NoBrush);
}

TEST(RenderedMarkdown, TablesArePaddedAndTheirHeadersFollowTheColumnsAlignment) {
  auto document =
      Rendered(QStringLiteral("| left | centre | right |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n"));
  QTextTable *table = nullptr;
  for (QTextFrame *frame : document->rootFrame()->childFrames())
    if (auto *t = qobject_cast<QTextTable *>(frame))
      table = t;
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->format().cellPadding(), 0);
  EXPECT_TRUE(table->format().borderCollapse());
  const Qt::Alignment expected[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 2; ++row) {
      const Qt::Alignment alignment =
          table->cellAt(row, column).firstCursorPosition().blockFormat().alignment() &
          Qt::AlignHorizontal_Mask;
      // Leading and trailing are left and right in a left-to-right text.
      const Qt::Alignment plain = alignment & Qt::AlignLeading    ? Qt::AlignLeft
                                  : alignment & Qt::AlignTrailing ? Qt::AlignRight
                                                                  : alignment;
      EXPECT_EQ(plain & (Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignRight), expected[column])
          << "row " << row << ", column " << column;
    }
  EXPECT_EQ(table->cellAt(0, 0).format().background().color(), TestStyle().CodeGround);
  // Each header cell holds its text alone: the first one is not pushed down a line.
  for (int column = 0; column < 3; ++column) {
    const QTextTableCell header = table->cellAt(0, column);
    EXPECT_EQ(header.firstCursorPosition().block(), header.lastCursorPosition().block()) << column;
  }
  EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().text(), "left");
  EXPECT_EQ(FormatOf(*document, "left").fontWeight(), FormatOf(*document, "right").fontWeight());
  EXPECT_GT(FormatOf(*document, "left").fontWeight(), FormatOf(*document, "1").fontWeight());
}

TEST(RenderedMarkdown, TaskListItemsAreCheckBoxes) {
  auto document = Rendered(QStringLiteral("- [ ] open\n- [x] done\n- plain\n"));
  const QTextBlock open = document->findBlock(document->find("open").selectionStart());
  const QTextBlock done = document->findBlock(document->find("done").selectionStart());
  const QTextBlock plain = document->findBlock(document->find("plain").selectionStart());
  EXPECT_EQ(open.blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
  EXPECT_EQ(done.blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
  EXPECT_EQ(plain.blockFormat().marker(), QTextBlockFormat::MarkerType::NoMarker);
  EXPECT_EQ(open.text(), "open");
}

// The tints come from the palette: light on a light ground, dark on a dark one, and always apart
// from the ground.
TEST(RenderedMarkdown, TintsFollowThePalette) {
  for (const auto &[base, text] : {std::pair{QColor(Qt::white), QColor(Qt::black)},
                                   std::pair{QColor(30, 30, 30), QColor(230, 230, 230)}}) {
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    const TRenderedMarkdownStyle style = RenderedMarkdownStyleFor(palette, QFont());
    EXPECT_NE(style.CodeGround, base);
    EXPECT_LT(std::abs(style.CodeGround.lightness() - base.lightness()),
              std::abs(style.CodeGround.lightness() - text.lightness()));
  }
}

} // namespace
