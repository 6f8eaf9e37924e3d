#pragma once
// THushleafEditor: the plain-text editor for entry bodies. A left gutter (marks, line numbers,
// change markers, separator), bold matching brackets, soft wrap at the right edge, Tab inserting
// spaces (smart tabs), automatic indent and trailing-blank trimming on Enter, grouped undo.
//
// Change markers: a line edited since the text was last set shows a yellow bar; MarkSaved() turns
// the bars of all edited lines green until they are edited again.
//
// The text as lines: SetTextClearingMarkers() splits at LF, CR LF or CR (one final line break
// adds no empty line); LinesText() gives every line followed by LF ("" for an empty editor).

#include <QColor>
#include <QPlainTextEdit>

#include <functional>
#include <memory>

class TSynCustomHighlighter;
class THighlighterBridge;
class TEditorGutter;
class TSpellChecker;
class TSpellUnderliner;
class QMenu;
class QTimer;

class THushleafEditor : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit THushleafEditor(QWidget *parent = nullptr);
  ~THushleafEditor() override;

  // Replaces the whole text; no change markers, empty undo history. textChanged() is still
  // emitted, so callers that copy edits elsewhere guard this with their own loading flag.
  //
  // A long text would hold up the window while the document takes it in one piece, so its first
  // PartChars characters are shown at once and the rest is appended in slices of that size from
  // the event loop (no textChanged() for those; TextComplete() after the last). Everything that
  // reads or edits the text (LinesText(), a key, a paste or a drop) first appends what is left.
  void SetTextClearingMarkers(const QString &text);
  static constexpr int PartChars = 32 * 1024;
  // Whether part of the text still waits to be appended, and appending it all now.
  bool Loading() const { return FPendingAt < FPendingEnd; }
  void FinishLoading();
  // The whole text, as lines (appending what waits first).
  QString LinesText() const;
  // Call after the text was saved: edited lines turn from "modified" to "saved".
  void MarkSaved();

  // Colours the text with this highlighter (not owned; null: no colouring). The highlighter may be
  // freed before the editor; colouring then stops.
  void SetHighlighter(TSynCustomHighlighter *highlighter);
  // Whether the text's ground (the palette's Base) is dark: the highlighter then takes its set
  // for dark grounds.
  bool HasDarkGround() const;
  TSynCustomHighlighter *Highlighter() const;
  // Underlines misspelt words with this checker (not owned; null: no spell checking), and offers
  // its suggestions in the context menu.
  void SetSpellChecker(TSpellChecker *checker);
  TSpellChecker *SpellChecker() const;
  // The context menu for a point in the viewport, as a right click there shows it (the caller owns
  // it).
  QMenu *CreateContextMenu(const QPoint &pos);

  enum class TLineChange { None, Modified, Saved };
  // Change state of a line (0-based block number).
  TLineChange LineChange(int line) const;

  // The fixed-pitch font (ChooseFixedPitchFont) at 13 pixels.
  static QFont EditorFont();

  static constexpr int MarksWidth = 24;
  static constexpr int ChangeMarkerWidth = 4;
  static constexpr int SeparatorWidth = 2;
  static const QColor ModifiedLineColor; // 252, 233, 0
  static const QColor SavedLineColor;    // green

  // Pasted or dropped data that is not typed in as text (files, an image) goes to taker first:
  // with take false it says whether it would take the data, with take true it takes it.
  using TDataTaker = std::function<bool(const QMimeData *data, bool take)>;
  void SetDataTaker(TDataTaker taker) { FDataTaker = std::move(taker); }

  // Gutter geometry; public for the gutter widget and tests.
  int GutterWidth() const;
  int LineNumberWidth() const;

signals:
  // The last part of a long text is in.
  void TextComplete();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  bool canInsertFromMimeData(const QMimeData *source) const override;
  void inputMethodEvent(QInputMethodEvent *event) override;
  void insertFromMimeData(const QMimeData *source) override;
  void resizeEvent(QResizeEvent *event) override;
  void changeEvent(QEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  friend class TEditorGutter;
  void PaintGutter(QPaintEvent *event);
  void UpdateGutterWidth();
  // Tab stops every width spaces of the current font.
  void SetTabWidth(int width);
  // Appends the next part of the waiting text (all of it for 0), ending at a line break.
  void AppendPart(int chars);
  void DropPendingText();
  void UpdateGutterArea(const QRect &rect, int dy);
  void UpdateBracketHighlight();
  void InsertTab();
  void InsertLineBreak();
  int SmartTabColumn(const QTextBlock &block, int column) const;

  TEditorGutter *FGutter = nullptr;
  THighlighterBridge *FBridge = nullptr;
  std::unique_ptr<TSpellUnderliner> FSpelling;
  int FTabWidth = 8;
  int FBaseRevision = 0;  // document revision when the text was set
  int FSavedRevision = 0; // document revision at the last MarkSaved
  QString FPendingText;   // a long text; its characters FPendingAt .. FPendingEnd wait
  int FPendingAt = 0;
  int FPendingEnd = 0;
  // The lines of the whole text while parts of it wait: the gutter is as wide as it will be at
  // the end from the start, since each change of its width lays out everything appended so far.
  int FFinalLineCount = 0;
  QTimer *FPartTimer = nullptr;
  TDataTaker FDataTaker;
};
