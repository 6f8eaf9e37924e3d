/*
 * Colours a text document by running a highlighter over its lines and storing the result as layout
 * formats, which leaves the text itself alone. Blocks before FDirty are done and those from it on
 * wait; a zero-interval timer moves FDirty forward in slices, while blocks on screen get
 * provisional colours ahead of it. Each block's user state keeps the highlighter's range at its
 * end, from which the next block starts, so final colours can only be worked out from top to
 * bottom. An edit recolours from its first block until those states match the old ones again.
 */
#include "gui/editor/usynhighlighterbridge.h"

#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

THighlighterBridge::THighlighterBridge(TSynCustomHighlighter *highlighter, QTextDocument *document)
    : QObject(nullptr), FDocument(document) {
  FSlice.setSingleShot(true);
  FSlice.setInterval(0);
  connect(&FSlice, &QTimer::timeout, this, &THighlighterBridge::RunSlice);
  if (document) {
    FBlockCount = document->blockCount();
    FChangeConnection = connect(document, &QTextDocument::contentsChange, this,
                                &THighlighterBridge::ContentsChange);
  }
  // This comes last because it may start colouring, and Pending() needs FBlockCount to tell
  // whether blocks are left.
  SetHighlighter(highlighter);
}

THighlighterBridge::~THighlighterBridge() {
  // The listeners capture this, so the highlighter must not keep them beyond the bridge's life.
  if (FHighlighter)
    FHighlighter->RemoveChangeListener(FListenerId);
}

void THighlighterBridge::SetHighlighter(TSynCustomHighlighter *highlighter) {
  if (FHighlighter)
    FHighlighter->RemoveChangeListener(FListenerId);
  FHighlighter = highlighter;
  FListenerId = 0;
  // The cache is keyed by attribute address, which means nothing once another highlighter is in
  // use.
  FFormats.clear();
  if (FHighlighter)
    FListenerId = FHighlighter->AddChangeListener(
        [this] {
          FFormats.clear();
          Rehighlight();
        },
        [this] {
          // The highlighter's owner may free it before the editor; the text then stays as painted.
          FHighlighter = nullptr;
          FFormats.clear();
          FDirty = FBlockCount;
          FSlice.stop();
        });
  if (FHighlighter) {
    Rehighlight();
  } else {
    // The colours go with the highlighter, all of them at once.
    FDirty = 0;
    // With no highlighter, ColourBlock() gives empty formats and state -1, so a run over the whole
    // document strips the colours.
    Finish();
  }
}

void THighlighterBridge::SetSpellUnderliner(TSpellUnderliner *underliner) {
  FSpelling = underliner;
  if (FHighlighter)
    Rehighlight();
}

void THighlighterBridge::SetVisibleBlocks(std::function<std::pair<int, int>()> visibleBlocks) {
  FVisibleBlocks = std::move(visibleBlocks);
}

bool THighlighterBridge::Pending() const {
  return FDocument && FDirty < FBlockCount;
}

void THighlighterBridge::Finish() {
  FSlice.stop();
  // A budget of 0 sets no limit, so one pass normally reaches the end.
  while (Pending())
    ColourForward(0);
}

void THighlighterBridge::Rehighlight() {
  FDirty = 0;
  FProvisional = {-1, -1};
  if (!FDocument || !FHighlighter)
    return;
  ColourForward(ImmediateChars);
  Schedule();
}

void THighlighterBridge::Schedule() {
  // The timer is single-shot: each slice has to ask for the next, and the chain ends when nothing
  // is pending.
  if (Pending() && !FSlice.isActive())
    FSlice.start();
}

void THighlighterBridge::RunSlice() {
  if (!FDocument || !FHighlighter)
    return;
  // What the user sees comes first; when the visible range is unchanged since the last slice, this
  // returns at once.
  ColourVisible();
  ColourForward(-1);
  Schedule();
}

void THighlighterBridge::VisibleAreaChanged() {
  if (Pending() && FHighlighter)
    ColourVisible();
}

QTextCharFormat THighlighterBridge::FormatOf(const TSynHighlighterAttributes &attribute) {
  QTextCharFormat format;
  if (const auto &fg = attribute.Foreground())
    format.setForeground(QColor(fg->R, fg->G, fg->B));
  if (const auto &bg = attribute.Background())
    format.setBackground(QColor(bg->R, bg->G, bg->B));
  const TSynFontStyles style = attribute.Style();
  if (style & fsBold)
    format.setFontWeight(QFont::Bold);
  if (style & fsItalic)
    format.setFontItalic(true);
  if (style & fsUnderline)
    format.setFontUnderline(true);
  if (style & fsStrikeOut)
    format.setFontStrikeOut(true);
  return format;
}

const QTextCharFormat &
THighlighterBridge::CachedFormat(const TSynHighlighterAttributes *attribute) {
  auto it = FFormats.find(attribute);
  if (it == FFormats.end())
    it = FFormats.insert(attribute, FormatOf(*attribute));
  return *it;
}

// Every byte that starts a character counts; a 4-byte sequence is a surrogate pair in UTF-16.
int THighlighterBridge::Utf16Length(const char *utf8, int bytes) {
  int units = 0;
  for (int i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Continuation bytes (10xxxxxx) add nothing. The bytes C3 A9 give 1 + 0 = 1 unit, and F0 9F 98
    // 80 gives 2 + 0 + 0 + 0 = 2.
    if ((b & 0xC0) != 0x80)
      units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Runs the highlighter over one block and returns whether its formats changed. The previous
// argument is the state at the end of the block above; a negative one starts the highlighter
// afresh. The new end state is stored even when the formats stay the same, since the next block
// depends on it.
bool THighlighterBridge::ColourBlock(QTextBlock &block, int number, int previous) {
  QList<QTextLayout::FormatRange> ranges;
  int state = -1;
  if (FHighlighter) {
    if (previous < 0)
      FHighlighter->ResetRange();
    else
      FHighlighter->SetRange(previous);
    const QString text = block.text();
    // The bytes live in a member because the view given to SetLine() and the pointer used below
    // both refer to them.
    FLineBytes = text.toUtf8();
    FHighlighter->SetLine(std::string_view(FLineBytes.constData(), FLineBytes.size()), number);
    // Tokens come left to right, so the byte-to-character mapping walks the line once.
    const char *line = FLineBytes.constData();
    int mappedBytes = 0, mappedChars = 0;
    while (!FHighlighter->GetEol()) {
      const char *start = nullptr;
      int length = 0;
      FHighlighter->GetTokenEx(start, length);
      const TSynHighlighterAttributes *attribute = FHighlighter->GetTokenAttribute();
      const bool painted = attribute && !attribute->IsPlain();
      const bool skipped = FSpelling && !FHighlighter->TokenHoldsProse();
      if ((painted || skipped) && length > 0) {
        const int pos = FHighlighter->GetTokenPos();
        // Tokens that are neither painted nor skipped are not mapped, so the gap before this one
        // is caught up here. If a token starts at byte 3 after a two-byte letter and a space,
        // those 3 bytes count as 2 characters and its range starts at 2.
        if (pos >= mappedBytes) {
          mappedChars += Utf16Length(line + mappedBytes, pos - mappedBytes);
          mappedBytes = pos;
        } else {
          // A token that starts before the mapped point is measured again from the start of the
          // line.
          mappedChars = Utf16Length(line, pos);
          mappedBytes = pos;
        }
        const int chars = Utf16Length(start, length);
        // These ranges tell the underliner which parts of the line are not prose; they are
        // collected for one line and cleared after use.
        if (skipped)
          FNotProse.append({mappedChars, chars});
        if (painted) {
          const QTextCharFormat &format = CachedFormat(attribute);
          // Neighbours in the same format make one range.
          if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == mappedChars &&
              ranges.last().format == format)
            ranges.last().length += chars;
          else
            ranges.append({mappedChars, chars, format});
        }
        mappedChars += chars;
        mappedBytes += length;
      }
      FHighlighter->Next();
    }
    state = FHighlighter->GetRange();
    if (FSpelling)
      FSpelling->AddUnderlines(text, FNotProse, ranges);
    FNotProse.clear();
  }
  block.setUserState(state);
  QTextLayout *layout = block.layout();
  // Equal formats leave the layout untouched, and the false result lets callers keep the block out
  // of the area they mark dirty.
  if (layout->formats() == ranges)
    return false;
  layout->setFormats(ranges);
  return true;
}

// Gives blocks their final colours from FDirty on and moves FDirty past them. A positive budget
// stops after the block that reaches that many characters, 0 goes on to the end, and a negative
// one stops by time, with the clock read after every 32 blocks.
void THighlighterBridge::ColourForward(int charBudget) {
  QTextDocument *document = FDocument;
  if (!document)
    return;
  QElapsedTimer clock;
  clock.start();
  QTextBlock block = document->findBlockByNumber(FDirty);
  const QTextBlock before = block.previous();
  int previous = before.isValid() ? before.userState() : -1;
  int changedFrom = -1, changedTo = -1;
  int spent = 0, done = 0;
  while (block.isValid()) {
    if (ColourBlock(block, FDirty + done, previous)) {
      if (changedFrom < 0)
        changedFrom = block.position();
      changedTo = block.position() + block.length();
    }
    previous = block.userState();
    spent += block.length();
    ++done;
    block = block.next();
    if (charBudget > 0 && spent >= charBudget)
      break;
    if (charBudget < 0 && done % 32 == 0 && clock.elapsed() >= SliceMilliseconds)
      break;
  }
  // Running off the end sets FDirty to the block count, which is what makes Pending() false.
  FDirty = block.isValid() ? FDirty + done : FBlockCount;
  if (changedFrom >= 0) {
    // New colours are not an edit, so the document's listeners must not hear of one.
    const QSignalBlocker quiet(document);
    document->markContentsDirty(changedFrom, changedTo - changedFrom);
  }
}

// Colours the waiting blocks on screen without moving FDirty, so the slices still colour them
// again from the right state. With blocks 100 to 140 visible and FDirty at 120, it does 120 to
// 140, both included.
void THighlighterBridge::ColourVisible() {
  QTextDocument *document = FDocument;
  if (!document || !FVisibleBlocks)
    return;
  auto [first, last] = FVisibleBlocks();
  first = std::max(first, FDirty);
  last = std::min(last, FBlockCount - 1);
  if (first > last || FProvisional == std::make_pair(first, last))
    return;
  FProvisional = {first, last};
  QTextBlock block = document->findBlockByNumber(first);
  // The line above may not have its final state yet: the best guess until the slices get there.
  const QTextBlock before = block.previous();
  int previous = before.isValid() ? before.userState() : -1;
  int changedFrom = -1, changedTo = -1;
  for (int n = first; n <= last && block.isValid(); ++n, block = block.next()) {
    if (ColourBlock(block, n, previous)) {
      if (changedFrom < 0)
        changedFrom = block.position();
      changedTo = block.position() + block.length();
    }
    previous = block.userState();
  }
  if (changedFrom >= 0) {
    const QSignalBlocker quiet(document);
    document->markContentsDirty(changedFrom, changedTo - changedFrom);
  }
}

void THighlighterBridge::ContentsChange(int position, int charsRemoved, int charsAdded) {
  (void)charsRemoved;
  QTextDocument *document = FDocument;
  if (!document)
    return;
  const int count = document->blockCount();
  const int delta = count - FBlockCount;
  FBlockCount = count;
  // The edit may have changed or renumbered these blocks, so the same range must not be skipped
  // next time.
  FProvisional = {-1, -1};
  if (!FHighlighter) {
    FDirty = count;
    return;
  }
  const int first = document->findBlock(position).blockNumber();
  const QTextBlock lastBlock = document->findBlock(position + charsAdded);
  const int last = lastBlock.isValid() ? lastBlock.blockNumber() : count - 1;
  // Blocks after the edited ones keep their colours; the waiting ones move with the text.
  if (FDirty > first)
    FDirty = FDirty > last - delta ? FDirty + delta : first;
  FDirty = std::clamp(FDirty, 0, count);
  // The edit lies wholly in the waiting part, which the slices will reach anyway.
  if (first >= FDirty) {
    Schedule();
    return;
  }
  // The edited blocks at once, and the ones after while the state they start in changes; where
  // it stops changing, the old colours hold again (up to FDirty). Past the budget, the rest waits
  // for the slices.
  const int cleanUpTo = FDirty;
  QTextBlock block = document->findBlockByNumber(first);
  const QTextBlock before = block.previous();
  const int from = block.position();
  int previous = before.isValid() ? before.userState() : -1;
  int colouredEnd = from, spent = 0;
  int next = first; // the first block not coloured here
  bool settled = false;
  while (block.isValid()) {
    // Read before ColourBlock() overwrites it, as the comparison below needs the state from before
    // the edit.
    const int oldState = block.userState();
    ColourBlock(block, next, previous);
    previous = block.userState();
    spent += block.length();
    colouredEnd = block.position() + block.length();
    ++next;
    block = block.next();
    // Stopping needs all edited blocks done, a next block that was already clean, and an unchanged
    // end state. A letter typed in block 10 usually stops after that block; opening a multi-line
    // comment there goes on until some block ends in its old state.
    if (next > last && next < cleanUpTo && previous == oldState) {
      settled = true;
      break;
    }
    if (spent >= ImmediateChars)
      break;
  }
  // The layout hears of the coloured blocks with the edit itself.
  document->markContentsDirty(from, colouredEnd - from);
  // When settled, the blocks up to FDirty are still right and it stays. Otherwise it moves to the
  // first block not done here, even backwards: if the budget runs out after block 40 with FDirty
  // at 500, it becomes 41 and the slices redo the rest.
  if (!settled)
    FDirty = block.isValid() ? next : count;
  Schedule();
}
