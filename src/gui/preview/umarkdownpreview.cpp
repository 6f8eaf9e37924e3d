#include "gui/preview/umarkdownpreview.h"

#include "gui/editor/ufixedfont.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/platform/uscrollbarbands.h"
#include "gui/preview/urenderedmarkdownstyle.h"

#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

namespace {

// Texts up to this many characters are rendered on every change; longer ones once typing pauses
// for PreviewPauseMs.
constexpr int ImmediatePreviewLimit = 20000;
constexpr int PreviewPauseMs = 300;

// The document itself loads local files that its view does not provide; this one loads nothing.
class TPreviewDocument : public QTextDocument {
public:
  using QTextDocument::QTextDocument;

protected:
  QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

TMarkdownPreview::TMarkdownPreview(QWidget *parent)
    : QTextBrowser(parent), FTimer(new QTimer(this)) {
  FTimer->setSingleShot(true);
  FTimer->setInterval(PreviewPauseMs);
  connect(FTimer, &QTimer::timeout, this, &TMarkdownPreview::UpdateNow);
  setDocument(new TPreviewDocument(this));
  setReadOnly(true);
  DrawScrollBarInBands(this);
  // Links open only through LinkClicked, never inside the preview or on their own.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  connect(this, &QTextBrowser::anchorClicked, this, &TMarkdownPreview::AnchorClicked);
  connect(this, qOverload<const QUrl &>(&QTextBrowser::highlighted), this, [this](const QUrl &url) {
    // A link to an entry is shown as it was written.
    emit LinkHovered(url.scheme() == QLatin1String(EntryLinkScheme)
                         ? QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())
                         : url.toString());
  });
  FCodeFont = FixedPitchFont();
}

void TMarkdownPreview::SetMarkdownFilter(std::function<QString(const QString &)> filter) {
  FFilter = std::move(filter);
  Refilter();
}

void TMarkdownPreview::Refilter() {
  FMarkdown.clear(); // a text shown as before would be left alone
  UpdateNow();
}

void TMarkdownPreview::Follow(THushleafEditor *editor) {
  FEditor = editor;
  connect(editor, &QPlainTextEdit::textChanged, this, &TMarkdownPreview::Schedule);
  connect(editor, &THushleafEditor::TextComplete, this, &TMarkdownPreview::Schedule);
}

void TMarkdownPreview::Schedule() {
  if (isHidden() || !FEditor)
    return;
  if (FEditor->document()->characterCount() <= ImmediatePreviewLimit)
    UpdateNow();
  else
    FTimer->start();
}

void TMarkdownPreview::UpdateNow() {
  FTimer->stop();
  // Hidden, it shows nothing until shown again; a long text still arriving in the editor: its
  // end schedules the preview again.
  if (!FEditor || isHidden() || FEditor->Loading())
    return;
  ShowMarkdown(FEditor->isEnabled() ? FEditor->toPlainText() : QString());
}

void TMarkdownPreview::ShowMarkdown(const QString &markdown) {
  if (markdown == FMarkdown && !document()->isEmpty())
    return;
  FMarkdown = markdown;
  const int position = verticalScrollBar()->value();
  document()->setMarkdown(FFilter ? FFilter(markdown) : markdown,
                          QTextDocument::MarkdownDialectGitHub);
  DressRenderedMarkdown(*document(), RenderedMarkdownStyleFor(palette(), FCodeFont));
  verticalScrollBar()->setValue(position);
}

QVariant TMarkdownPreview::loadResource(int, const QUrl &) {
  // Nothing an entry names is loaded: a remote image would tell its server that this notebook
  // is open, and a local one is outside the notebook.
  return QVariant();
}

void TMarkdownPreview::leaveEvent(QEvent *event) {
  QTextBrowser::leaveEvent(event);
  emit LinkHovered(QString());
}

void TMarkdownPreview::AnchorClicked(const QUrl &url) {
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    scrollToAnchor(url.fragment());
    return;
  }
  if (url.scheme() == QLatin1String(EntryLinkScheme)) {
    emit EntryLinkClicked(QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return;
  }
  emit LinkClicked(url);
}
