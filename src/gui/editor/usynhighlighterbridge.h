#pragma once
// Runs a TSynCustomHighlighter over each block of a QTextDocument and paints its attributes.
// The highlighter works on UTF-8 bytes; this maps its byte offsets to the block's UTF-16 positions.

#include "core/markdown/usynhighlighter.h"

#include <QHash>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

class THighlighterBridge : public QSyntaxHighlighter {
  Q_OBJECT
public:
  // The highlighter is not owned; when it is freed first, the bridge stops colouring.
  THighlighterBridge(TSynCustomHighlighter *highlighter, QTextDocument *document);
  ~THighlighterBridge() override;

  TSynCustomHighlighter *Highlighter() const { return FHighlighter; }
  // Replaces the highlighter (null: no colouring) and rehighlights the document.
  void SetHighlighter(TSynCustomHighlighter *highlighter);

  // The format an attribute paints; exposed for tests and for editors that show samples.
  static QTextCharFormat FormatOf(const TSynHighlighterAttributes &attribute);
  // UTF-16 length of the first `bytes` bytes of valid UTF-8 text.
  static int Utf16Length(const char *utf8, int bytes);

protected:
  void highlightBlock(const QString &text) override;

private:
  void RehighlightQuietly();
  const QTextCharFormat &CachedFormat(const TSynHighlighterAttributes *attribute);

  TSynCustomHighlighter *FHighlighter = nullptr;
  int FListenerId = 0;
  QByteArray FLineBytes;                                              // reused for every block
  QHash<const TSynHighlighterAttributes *, QTextCharFormat> FFormats; // emptied on any change
};
