#include "gui/editor/usynhighlighterbridge.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTextDocument>

THighlighterBridge::THighlighterBridge(TSynCustomHighlighter *highlighter, QTextDocument *document)
    : QSyntaxHighlighter(static_cast<QObject *>(nullptr)) {
  // Attach the highlighter before the document so the first pass already colours.
  SetHighlighter(highlighter);
  setDocument(document);
  // setDocument only queues the first full pass, and until that has run Qt ignores edits to the
  // document; run it now so the document is coloured from the start, with or without an event loop.
  if (document) {
    const QSignalBlocker quiet(document);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
}

// Qt reports repainted blocks as a content change; colouring is not an edit, so nobody listening
// for text changes (the modified flag, change markers) may hear of it.
void THighlighterBridge::RehighlightQuietly() {
  if (!document())
    return;
  const QSignalBlocker quiet(document());
  rehighlight();
}

THighlighterBridge::~THighlighterBridge() {
  if (FHighlighter)
    FHighlighter->RemoveChangeListener(FListenerId);
}

void THighlighterBridge::SetHighlighter(TSynCustomHighlighter *highlighter) {
  if (FHighlighter)
    FHighlighter->RemoveChangeListener(FListenerId);
  FHighlighter = highlighter;
  FListenerId = 0;
  FFormats.clear();
  if (FHighlighter)
    FListenerId = FHighlighter->AddChangeListener(
        [this] {
          FFormats.clear();
          RehighlightQuietly();
        },
        [this] {
          // The highlighter's owner may free it before the editor; the text then stays as painted.
          FHighlighter = nullptr;
          FFormats.clear();
        });
  RehighlightQuietly();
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
    if ((b & 0xC0) != 0x80)
      units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

void THighlighterBridge::highlightBlock(const QString &text) {
  if (!FHighlighter)
    return;
  const int previous = previousBlockState();
  if (previous < 0)
    FHighlighter->ResetRange();
  else
    FHighlighter->SetRange(previous);

  FLineBytes = text.toUtf8();
  FHighlighter->SetLine(std::string_view(FLineBytes.constData(), FLineBytes.size()),
                        currentBlock().blockNumber());
  // Tokens come left to right, so the byte-to-character mapping walks the line once.
  const char *line = FLineBytes.constData();
  int mappedBytes = 0, mappedChars = 0;
  while (!FHighlighter->GetEol()) {
    const char *start = nullptr;
    int length = 0;
    FHighlighter->GetTokenEx(start, length);
    const TSynHighlighterAttributes *attribute = FHighlighter->GetTokenAttribute();
    if (attribute && !attribute->IsPlain() && length > 0) {
      const int pos = FHighlighter->GetTokenPos();
      if (pos >= mappedBytes) {
        mappedChars += Utf16Length(line + mappedBytes, pos - mappedBytes);
        mappedBytes = pos;
      } else {
        mappedChars = Utf16Length(line, pos);
        mappedBytes = pos;
      }
      const int chars = Utf16Length(start, length);
      setFormat(mappedChars, chars, CachedFormat(attribute));
      mappedChars += chars;
      mappedBytes += length;
    }
    FHighlighter->Next();
  }
  setCurrentBlockState(FHighlighter->GetRange());
}
