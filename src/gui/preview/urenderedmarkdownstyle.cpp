#include "gui/preview/urenderedmarkdownstyle.h"

#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <utility>
#include <vector>

namespace {

QColor Mix(const QColor &ground, const QColor &ink, qreal inkShare) {
  return QColor::fromRgbF(
      static_cast<float>(ground.redF() * (1 - inkShare) + ink.redF() * inkShare),
      static_cast<float>(ground.greenF() * (1 - inkShare) + ink.greenF() * inkShare),
      static_cast<float>(ground.blueF() * (1 - inkShare) + ink.blueF() * inkShare));
}

bool IsCodeBlock(const QTextBlock &block) {
  return block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage) ||
         block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
}

// The reader leaves no mark between two code blocks that follow each other; a change of fence or
// language tells them apart (two alike blocks in a row share one frame).
bool SameCodeBlock(const QTextBlock &a, const QTextBlock &b) {
  const QTextBlockFormat fa = a.blockFormat(), fb = b.blockFormat();
  return fa.property(QTextFormat::BlockCodeFence) == fb.property(QTextFormat::BlockCodeFence) &&
         fa.property(QTextFormat::BlockCodeLanguage) == fb.property(QTextFormat::BlockCodeLanguage);
}

// md4c reads "_text_" as underlined where CommonMark means emphasis; links keep their underline.
// Inline code (the reader marks it fixed-pitch) gets the code font and ground.
void DressSpans(QTextDocument &document, const TRenderedMarkdownStyle &style) {
  std::vector<std::pair<int, int>> underlined, code;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.fontUnderline() && !format.isAnchor())
        underlined.emplace_back(fragment.position(), fragment.length());
      if (format.fontFixedPitch() && !IsCodeBlock(block))
        code.emplace_back(fragment.position(), fragment.length());
    }
  QTextCharFormat italic;
  italic.setFontUnderline(false);
  italic.setFontItalic(true);
  QTextCharFormat inlineCode;
  inlineCode.setFont(style.CodeFont, QTextCharFormat::FontPropertiesSpecifiedOnly);
  inlineCode.setBackground(style.CodeGround);
  QTextCursor cursor(&document);
  for (const auto &[spans, format] :
       {std::pair{&underlined, &italic}, std::pair{&code, &inlineCode}})
    for (const auto &[position, length] : *spans) {
      cursor.setPosition(position);
      cursor.setPosition(position + length, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(*format);
    }
}

// Each run of code blocks goes into a frame of its own, tinted and padded.
void FrameCodeBlocks(QTextDocument &document, const TRenderedMarkdownStyle &style) {
  std::vector<std::pair<int, int>> runs; // first and last position of each run
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!IsCodeBlock(block) || QTextCursor(block).currentTable())
      continue;
    const int end = block.position() + block.length() - 1;
    const QTextBlock previous = block.previous();
    if (!runs.empty() && previous.isValid() && IsCodeBlock(previous) &&
        SameCodeBlock(previous, block) &&
        runs.back().second == previous.position() + previous.length() - 1)
      runs.back().second = end;
    else
      runs.emplace_back(block.position(), end);
  }
  QTextFrameFormat frame;
  frame.setBackground(style.CodeGround);
  frame.setPadding(6);
  frame.setTopMargin(4);
  frame.setBottomMargin(8);
  frame.setBorder(0);
  QTextCharFormat code;
  code.setFont(style.CodeFont, QTextCharFormat::FontPropertiesSpecifiedOnly);
  // From the end, so that the positions of the runs still to come stay where they were.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    QTextCursor cursor(&document);
    cursor.setPosition(run->first);
    cursor.setPosition(run->second, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(code);
    cursor.insertFrame(frame);
  }
}

void DressTables(QTextDocument &document, const TRenderedMarkdownStyle &style) {
  for (QTextFrame *frame : document.rootFrame()->childFrames()) {
    auto *table = qobject_cast<QTextTable *>(frame);
    if (!table)
      continue;
    QTextTableFormat format = table->format();
    format.setCellPadding(5);
    format.setCellSpacing(0);
    format.setBorder(1);
    format.setBorderBrush(style.TableBorder);
    format.setBorderCollapse(true);
    format.setBottomMargin(8);
    format.setHeaderRowCount(1);
    table->setFormat(format);
    // The reader starts the table's first cell with an empty paragraph, which pushes the first
    // header down a line.
    QTextCursor first = table->cellAt(0, 0).firstCursorPosition();
    if (first.block().text().isEmpty() &&
        first.block() != table->cellAt(0, 0).lastCursorPosition().block()) {
      first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
      first.removeSelectedText();
    }
    // Headers are bold, the first one too (it took the empty paragraph's format).
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The reader aligns the body's cells as the delimiter row says, but not the header's.
    for (int column = 0; column < table->columns(); ++column) {
      const QTextTableCell header = table->cellAt(0, column);
      QTextCharFormat ground = header.format();
      ground.setBackground(style.CodeGround);
      table->cellAt(0, column).setFormat(ground);
      QTextCursor cursor = header.firstCursorPosition();
      cursor.setPosition(header.lastCursorPosition().position(), QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(bold);
      if (table->rows() < 2)
        continue;
      const Qt::Alignment alignment =
          table->cellAt(1, column).firstCursorPosition().blockFormat().alignment() &
          Qt::AlignHorizontal_Mask;
      QTextBlockFormat block = cursor.blockFormat();
      block.setAlignment(alignment);
      cursor.setBlockFormat(block);
    }
  }
}

} // namespace

TRenderedMarkdownStyle RenderedMarkdownStyleFor(const QPalette &palette, const QFont &codeFont) {
  const QColor base = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
  return {Mix(base, text, 0.07), Mix(base, text, 0.35), codeFont};
}

void DressRenderedMarkdown(QTextDocument &document, const TRenderedMarkdownStyle &style) {
  DressSpans(document, style);
  DressTables(document, style);
  FrameCodeBlocks(document, style);
}
