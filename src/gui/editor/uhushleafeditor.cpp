#include "gui/editor/uhushleafeditor.h"

#include "gui/editor/ufixedfont.h"
#include "gui/editor/usynhighlighterbridge.h"
#include "gui/platform/uscrollbarbands.h"
#include "gui/platform/uwipetext.h"
#include "gui/spelling/uspellchecker.h"
#include "gui/spelling/uspellmenu.h"
#include "gui/spelling/uspellunderliner.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>

// The gutter only reserves space; the editor paints it, since it knows the blocks' geometry.
class TEditorGutter : public QWidget {
public:
  explicit TEditorGutter(THushleafEditor *editor) : QWidget(editor), FEditor(editor) {}
  QSize sizeHint() const override { return {FEditor->GutterWidth(), 0}; }

protected:
  void paintEvent(QPaintEvent *event) override { FEditor->PaintGutter(event); }

private:
  THushleafEditor *FEditor;
};

namespace {

constexpr int EditorFontPixels = 13;
constexpr int NumberPadding = 4;

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

bool IsBracket(QChar c, QChar &partner, bool &forward) {
  static constexpr char16_t Pairs[][2] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}};
  for (const auto &pair : Pairs) {
    if (c == pair[0]) {
      partner = pair[1];
      forward = true;
      return true;
    }
    if (c == pair[1]) {
      partner = pair[0];
      forward = false;
      return true;
    }
  }
  return false;
}

// Document position of the bracket matching the one at `pos`, or -1; nesting counts, any distance.
int FindMatchingBracket(const QTextDocument *document, int pos, QChar bracket, QChar partner,
                        bool forward) {
  QTextBlock block = document->findBlock(pos);
  int depth = 0;
  int index = pos - block.position();
  while (block.isValid()) {
    const QString text = block.text();
    if (forward) {
      for (int i = index; i < text.size(); ++i) {
        if (text[i] == bracket)
          ++depth;
        else if (text[i] == partner && --depth == 0)
          return block.position() + i;
      }
      block = block.next();
      index = 0;
    } else {
      for (int i = std::min<int>(index, text.size() - 1); i >= 0; --i) {
        if (text[i] == bracket)
          ++depth;
        else if (text[i] == partner && --depth == 0)
          return block.position() + i;
      }
      block = block.previous();
      index = block.isValid() ? block.length() : 0;
    }
  }
  return -1;
}

} // namespace

const QColor THushleafEditor::ModifiedLineColor(252, 233, 0);
const QColor THushleafEditor::SavedLineColor(0, 128, 0);

THushleafEditor::THushleafEditor(QWidget *parent) : QPlainTextEdit(parent) {
  FGutter = new TEditorGutter(this);
  FPartTimer = new QTimer(this);
  FPartTimer->setSingleShot(true);
  FPartTimer->setInterval(0);
  connect(FPartTimer, &QTimer::timeout, this, [this] { AppendPart(PartChars); });
  setFont(EditorFont());
  DrawScrollBarInBands(this);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  SetTabWidth(FTabWidth);

  connect(this, &QPlainTextEdit::blockCountChanged, this, &THushleafEditor::UpdateGutterWidth);
  connect(this, &QPlainTextEdit::updateRequest, this, &THushleafEditor::UpdateGutterArea);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this,
          &THushleafEditor::UpdateBracketHighlight);
  connect(this, &QPlainTextEdit::textChanged, this, &THushleafEditor::UpdateBracketHighlight);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (FBridge)
      FBridge->VisibleAreaChanged();
  });
  UpdateGutterWidth();
}

THushleafEditor::~THushleafEditor() {
  WipeText(FPendingText);
  // The bridge holds the underliner, which goes with the members, before the children go.
  delete FBridge;
}

QFont THushleafEditor::EditorFont() {
  QFont font = FixedPitchFont();
  font.setPixelSize(EditorFontPixels);
  return font;
}

void THushleafEditor::SetTextClearingMarkers(const QString &text) {
  DropPendingText();
  // No copy of a long text unless it must change: copying megabytes costs more than showing them.
  QString lines = text;
  if (lines.contains(u'\r')) {
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
  }
  // As with a list of lines, a final line break ends the last line rather than starting one.
  const int size = lines.endsWith(u'\n') ? lines.size() - 1 : lines.size();
  // A long text: the first part now, the rest (from a line break on) in slices.
  const int cut = size > PartChars ? lines.lastIndexOf(u'\n', PartChars) : -1;
  if (cut > 0) {
    FPendingText = lines;
    FPendingAt = cut;
    FPendingEnd = size;
    FFinalLineCount = static_cast<int>(QStringView(lines).left(size).count(u'\n')) + 1;
    setPlainText(lines.left(cut));
  } else {
    setPlainText(size < lines.size() ? lines.left(size) : lines);
  }
  FBaseRevision = FSavedRevision = document()->revision();
  FGutter->update();
  if (Loading()) {
    // The parts appended later are not steps to undo.
    document()->setUndoRedoEnabled(false);
    FPartTimer->start();
  }
}

void THushleafEditor::FinishLoading() {
  while (Loading())
    AppendPart(0);
}

void THushleafEditor::AppendPart(int chars) {
  // Whole lines: up to the last line break within the part, or the end of a longer line.
  int end = FPendingEnd;
  if (chars > 0 && FPendingAt + chars < end) {
    const int lineBreak = FPendingText.lastIndexOf(u'\n', FPendingAt + chars);
    const int next = FPendingText.indexOf(u'\n', FPendingAt + chars);
    end = lineBreak > FPendingAt ? lineBreak : next > FPendingAt && next < end ? next : end;
  }
  {
    // Appending is no edit: the editor's own signals (textChanged and the rest) stay quiet;
    // the document's still reach the highlighter.
    const QSignalBlocker quiet(this);
    QTextCursor atEnd(document());
    atEnd.movePosition(QTextCursor::End);
    QString part = FPendingText.mid(FPendingAt, end - FPendingAt);
    atEnd.insertText(part);
    WipeText(part);
  }
  FPendingAt = end;
  FBaseRevision = FSavedRevision = document()->revision();
  UpdateGutterWidth();
  FGutter->update();
  if (FPendingAt < FPendingEnd) {
    FPartTimer->start();
    return;
  }
  DropPendingText();
  emit TextComplete();
}

void THushleafEditor::DropPendingText() {
  // FPendingEnd tells a long text from none, whether its parts are all in or not.
  if (FPendingEnd == 0)
    return;
  FPartTimer->stop();
  WipeText(FPendingText);
  FPendingAt = FPendingEnd = FFinalLineCount = 0;
  document()->setUndoRedoEnabled(true);
}

QString THushleafEditor::LinesText() const {
  // The part still waiting belongs to the text; appending it changes nothing anyone can see.
  const_cast<THushleafEditor *>(this)->FinishLoading();
  const QTextDocument *doc = document();
  if (doc->blockCount() == 1 && doc->firstBlock().length() <= 1)
    return {};
  QString text;
  text.reserve(doc->characterCount());
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
    text += block.text();
    text += u'\n';
  }
  // Soft line breaks inside a block show as new lines, so they are lines.
  text.replace(QChar::LineSeparator, u'\n');
  return text;
}

void THushleafEditor::MarkSaved() {
  FSavedRevision = document()->revision();
  FGutter->update();
}

THushleafEditor::TLineChange THushleafEditor::LineChange(int line) const {
  const QTextBlock block = document()->findBlockByNumber(line);
  if (!block.isValid() || block.revision() <= FBaseRevision)
    return TLineChange::None;
  return block.revision() <= FSavedRevision ? TLineChange::Saved : TLineChange::Modified;
}

void THushleafEditor::SetHighlighter(TSynCustomHighlighter *highlighter) {
  if (highlighter)
    highlighter->SetDarkGround(HasDarkGround());
  if (!highlighter) {
    if (FBridge) {
      // Taking the colours off is no edit either.
      const QSignalBlocker quiet(document());
      FBridge->SetHighlighter(nullptr);
      delete FBridge;
      FBridge = nullptr;
    }
    return;
  }
  if (FBridge) {
    FBridge->SetHighlighter(highlighter);
  } else {
    FBridge = new THighlighterBridge(highlighter, document());
    FBridge->setParent(this);
    FBridge->SetSpellUnderliner(FSpelling.get());
    // The blocks on screen: from the first visible one, as many as lines fit (a block has one
    // line at least).
    FBridge->SetVisibleBlocks([this] {
      const int first = firstVisibleBlock().blockNumber();
      const int lines = viewport()->height() / std::max(1, fontMetrics().height()) + 1;
      return std::make_pair(std::max(0, first), std::max(0, first) + lines);
    });
  }
}

void THushleafEditor::SetSpellChecker(TSpellChecker *checker) {
  if (FSpelling && &FSpelling->Checker() == checker)
    return;
  if (FSpelling)
    disconnect(&FSpelling->Checker(), nullptr, this, nullptr);
  // The bridge lets go of the old underliner before it goes.
  std::unique_ptr<TSpellUnderliner> old = std::move(FSpelling);
  if (checker) {
    FSpelling = std::make_unique<TSpellUnderliner>(*checker);
    FSpelling->SetDarkGround(HasDarkGround());
    connect(checker, &TSpellChecker::Changed, this, [this] {
      if (FBridge)
        FBridge->Rehighlight();
    });
    connect(checker, &QObject::destroyed, this, [this] { SetSpellChecker(nullptr); });
  }
  if (FBridge)
    FBridge->SetSpellUnderliner(FSpelling.get());
}

TSpellChecker *THushleafEditor::SpellChecker() const {
  return FSpelling ? &FSpelling->Checker() : nullptr;
}

QMenu *THushleafEditor::CreateContextMenu(const QPoint &pos) {
  QMenu *menu = createStandardContextMenu(pos);
  if (FSpelling)
    AddSpellingActions(menu, this, cursorForPosition(pos), FSpelling->Checker());
  return menu;
}

void THushleafEditor::contextMenuEvent(QContextMenuEvent *event) {
  std::unique_ptr<QMenu> menu(CreateContextMenu(event->pos()));
  menu->exec(event->globalPos());
}

TSynCustomHighlighter *THushleafEditor::Highlighter() const {
  return FBridge ? FBridge->Highlighter() : nullptr;
}

void THushleafEditor::SetTabWidth(int width) {
  FTabWidth = std::max(1, width);
  setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(u' ') * FTabWidth);
}

int THushleafEditor::LineNumberWidth() const {
  int digits = 1;
  for (int count = std::max({1, blockCount(), FFinalLineCount}); count >= 10; count /= 10)
    ++digits;
  digits = std::max(2, digits);
  return 2 * NumberPadding + digits * fontMetrics().horizontalAdvance(u'9');
}

int THushleafEditor::GutterWidth() const {
  return MarksWidth + LineNumberWidth() + ChangeMarkerWidth + SeparatorWidth;
}

void THushleafEditor::UpdateGutterWidth() {
  setViewportMargins(GutterWidth(), 0, 0, 0);
}

void THushleafEditor::UpdateGutterArea(const QRect &rect, int dy) {
  if (dy)
    FGutter->scroll(0, dy);
  else
    FGutter->update(0, rect.y(), FGutter->width(), rect.height());
  if (rect.contains(viewport()->rect()))
    UpdateGutterWidth();
}

void THushleafEditor::resizeEvent(QResizeEvent *event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect area = contentsRect();
  FGutter->setGeometry(QRect(area.left(), area.top(), GutterWidth(), area.height()));
  if (FBridge)
    FBridge->VisibleAreaChanged();
}

void THushleafEditor::changeEvent(QEvent *event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    SetTabWidth(FTabWidth);
    UpdateGutterWidth();
  }
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
    FGutter->update();
  // A dark desktop style (or a switch back to a light one): colours that read on the new ground.
  // The underline first: the highlighter's change colours the text again at once.
  if (event->type() == QEvent::PaletteChange && FSpelling)
    FSpelling->SetDarkGround(HasDarkGround());
  if (event->type() == QEvent::PaletteChange && Highlighter())
    Highlighter()->SetDarkGround(HasDarkGround());
}

bool THushleafEditor::HasDarkGround() const {
  return palette().color(QPalette::Base).lightness() < 128;
}

void THushleafEditor::PaintGutter(QPaintEvent *event) {
  QPainter painter(FGutter);
  const QPalette pal = palette();
  painter.fillRect(event->rect(), pal.color(QPalette::Window));

  const int numbersLeft = MarksWidth;
  const int numbersWidth = LineNumberWidth();
  const int markerLeft = numbersLeft + numbersWidth;
  const int separatorLeft = markerLeft + ChangeMarkerWidth;
  painter.fillRect(
      QRect(separatorLeft, event->rect().top(), SeparatorWidth, event->rect().height()),
      pal.color(QPalette::Mid));

  painter.setFont(font());
  painter.setPen(
      pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const int lineHeight = fontMetrics().height();
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= event->rect().bottom()) {
    const int height = qRound(blockBoundingRect(block).height());
    if (block.isVisible() && top + height >= event->rect().top()) {
      painter.drawText(numbersLeft, top, numbersWidth - NumberPadding, lineHeight,
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
      const TLineChange change = LineChange(block.blockNumber());
      if (change != TLineChange::None)
        painter.fillRect(QRect(markerLeft, top, ChangeMarkerWidth, height),
                         change == TLineChange::Modified ? ModifiedLineColor : SavedLineColor);
    }
    top += height;
    block = block.next();
  }
}

void THushleafEditor::UpdateBracketHighlight() {
  QList<QTextEdit::ExtraSelection> selections;
  const QTextCursor cursor = textCursor();
  const QTextDocument *doc = document();
  // The bracket after the caret wins over the one before it.
  for (int pos : {cursor.position(), cursor.position() - 1}) {
    if (pos < 0 || pos >= doc->characterCount() - 1)
      continue;
    QChar partner;
    bool forward = false;
    const QChar c = doc->characterAt(pos);
    if (!IsBracket(c, partner, forward))
      continue;
    const int match = FindMatchingBracket(doc, pos, c, partner, forward);
    if (match < 0)
      continue;
    for (int at : {pos, match}) {
      QTextEdit::ExtraSelection selection;
      selection.format.setFontWeight(QFont::Bold);
      selection.cursor = QTextCursor(document());
      selection.cursor.setPosition(at);
      selection.cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
      selections.append(selection);
    }
    break;
  }
  setExtraSelections(selections);
}

void THushleafEditor::inputMethodEvent(QInputMethodEvent *event) {
  FinishLoading();
  QPlainTextEdit::inputMethodEvent(event);
}

void THushleafEditor::insertFromMimeData(const QMimeData *source) {
  FinishLoading();
  if (FDataTaker && !isReadOnly() && FDataTaker(source, true))
    return;
  QPlainTextEdit::insertFromMimeData(source);
}

bool THushleafEditor::canInsertFromMimeData(const QMimeData *source) const {
  return (FDataTaker && !isReadOnly() && FDataTaker(source, false)) ||
         QPlainTextEdit::canInsertFromMimeData(source);
}

void THushleafEditor::keyPressEvent(QKeyEvent *event) {
  // A key meets the whole text: what waits is appended first.
  FinishLoading();
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (!isReadOnly()) {
    if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
      InsertTab();
      return;
    }
    // Shift+Enter too: a soft break inside a line would read back as two lines anyway.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
      InsertLineBreak();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Smart tab: up to the start of the next word in the nearest non-blank line above; otherwise to
// the next tab stop.
int THushleafEditor::SmartTabColumn(const QTextBlock &block, int column) const {
  for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
    const QString text = above.text();
    if (text.trimmed().isEmpty())
      continue;
    for (int i = column + 1; i < text.size(); ++i)
      if (!IsBlank(text[i]) && IsBlank(text[i - 1]))
        return i;
    break;
  }
  return (column / FTabWidth + 1) * FTabWidth;
}

void THushleafEditor::InsertTab() {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  const int column = cursor.positionInBlock();
  const int target = SmartTabColumn(cursor.block(), column);
  cursor.insertText(QString(target - column, u' '));
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}

void THushleafEditor::InsertLineBreak() {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  const QString text = cursor.block().text();
  const int column = cursor.positionInBlock();
  int indentLength = 0;
  while (indentLength < column && IsBlank(text[indentLength]))
    ++indentLength;
  const QString indent = text.left(indentLength);
  // The line being left keeps no trailing blanks.
  int keep = column;
  while (keep > 0 && IsBlank(text[keep - 1]))
    --keep;
  if (keep < column) {
    const int blockStart = cursor.block().position();
    cursor.setPosition(blockStart + keep);
    cursor.setPosition(blockStart + column, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  cursor.insertBlock();
  cursor.insertText(indent);
  cursor.endEditBlock();
  setTextCursor(cursor);
  ensureCursorVisible();
}
