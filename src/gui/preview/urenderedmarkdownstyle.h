#pragma once
// How the preview dresses the document Qt's Markdown reader (md4c) makes, closer to what people
// expect of rendered Markdown: "_emphasis_" in italics (the reader underlines it), code blocks on
// a tinted ground with room around them, inline code in the code font on the same ground, tables
// with padded cells whose header follows its column's alignment. Task list items keep their
// check-box markers, which the view draws.

#include <QColor>
#include <QFont>

class QPalette;
class QTextDocument;

struct TRenderedMarkdownStyle {
  QColor CodeGround;  // behind code blocks and table headers
  QColor TableBorder; // the lines between table cells
  QFont CodeFont;     // the fixed-pitch font of code blocks
};

// The style for a view with palette: tints mixed from its base and text colours, so that they
// suit a light and a dark palette alike.
TRenderedMarkdownStyle RenderedMarkdownStyleFor(const QPalette &palette, const QFont &codeFont);

// Dresses document, just read from Markdown, in style.
void DressRenderedMarkdown(QTextDocument &document, const TRenderedMarkdownStyle &style);
