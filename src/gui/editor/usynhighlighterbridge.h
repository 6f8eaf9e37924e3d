#pragma once
// Runs a TSynCustomHighlighter over each block of a QTextDocument and paints its attributes.
// The highlighter works on UTF-8 bytes; this maps its byte offsets to the block's UTF-16 positions.
//
// Colouring a large text takes a while, so it never runs in one piece on the user-interface
// thread. An edit colours what it touched at once (and the lines after it while their starting
// state changes), up to a bounded amount of text; a new text colours its first screenful at once.
// The rest follows in short slices from the event loop, each first colouring the blocks on screen
// (with the state the line above has so far) and then going on from where the last one stopped.
// The colours in the end are the ones a pass over the whole text at once gives.
//
// Colouring is not an edit: the formats live in the blocks' layouts, and nobody listening for
// text changes (the modified flag, change markers, undo) hears of it.

#include "core/markdown/usynhighlighter.h"
#include "gui/spelling/uspellunderliner.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QTimer>

#include <functional>
#include <utility>

class QTextBlock;
class QTextDocument;

class THighlighterBridge : public QObject {
  Q_OBJECT
public:
  // Text coloured at once after an edit or a new text, in UTF-16 units; the rest goes in slices.
  static constexpr int ImmediateChars = 16 * 1024;
  // How long one slice may run.
  static constexpr int SliceMilliseconds = 8;

  // The highlighter is not owned; when it is freed first, the bridge stops colouring.
  THighlighterBridge(TSynCustomHighlighter *highlighter, QTextDocument *document);
  ~THighlighterBridge() override;

  TSynCustomHighlighter *Highlighter() const { return FHighlighter; }
  // Replaces the highlighter (null: no colouring) and colours the document again.
  void SetHighlighter(TSynCustomHighlighter *highlighter);
  // Underlines misspelt words in the pieces the highlighter calls prose (not owned; null: none)
  // and colours the document again.
  void SetSpellUnderliner(TSpellUnderliner *underliner);
  TSpellUnderliner *SpellUnderliner() const { return FSpelling; }
  // The block numbers on screen (first, last), which a slice colours first; the editor says.
  void SetVisibleBlocks(std::function<std::pair<int, int>()> visibleBlocks);
  // Colours what is on screen soon, after it scrolled.
  void VisibleAreaChanged();

  // Whether blocks still wait for their colours.
  bool Pending() const;
  // Colours every waiting block now.
  void Finish();
  // Colours the whole document again (at once up to ImmediateChars, then in slices).
  void Rehighlight();

  // The format an attribute paints; exposed for tests and for editors that show samples.
  static QTextCharFormat FormatOf(const TSynHighlighterAttributes &attribute);
  // UTF-16 length of the first `bytes` bytes of valid UTF-8 text.
  static int Utf16Length(const char *utf8, int bytes);

private:
  void ContentsChange(int position, int charsRemoved, int charsAdded);
  // Colours block number `number` as it follows a block that ended in state previous (-1: none);
  // returns whether its formats changed. The block's user state becomes its end state.
  bool ColourBlock(QTextBlock &block, int number, int previous);
  // Colours from FDirty onwards until the budget is spent (UTF-16 units; -1: the time of one
  // slice; 0: no limit), telling the layout what changed.
  void ColourForward(int charBudget);
  void ColourVisible();
  void RunSlice();
  void Schedule();
  const QTextCharFormat &CachedFormat(const TSynHighlighterAttributes *attribute);

  TSynCustomHighlighter *FHighlighter = nullptr;
  int FListenerId = 0;
  QPointer<QTextDocument> FDocument;
  QMetaObject::Connection FChangeConnection;
  std::function<std::pair<int, int>()> FVisibleBlocks;
  // Blocks before FDirty have their colours and end states; FDirty == FBlockCount: all done.
  int FDirty = 0;
  int FBlockCount = 0;
  // The blocks last coloured ahead of FDirty because they were on screen.
  std::pair<int, int> FProvisional{-1, -1};
  QTimer FSlice;
  TSpellUnderliner *FSpelling = nullptr;
  QList<TTextSpan> FNotProse;                                         // reused for every block
  QByteArray FLineBytes;                                              // reused for every block
  QHash<const TSynHighlighterAttributes *, QTextCharFormat> FFormats; // emptied on any change
};
