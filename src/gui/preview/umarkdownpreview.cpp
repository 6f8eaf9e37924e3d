#include "gui/preview/umarkdownpreview.h"

#include "gui/platform/uscrollbarbands.h"

#include <QScrollBar>
#include <QTextDocument>

namespace {

// The document itself loads local files that its view does not provide; this one loads nothing.
class TPreviewDocument : public QTextDocument {
public:
  using QTextDocument::QTextDocument;

protected:
  QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

TMarkdownPreview::TMarkdownPreview(QWidget *parent) : QTextBrowser(parent) {
  setDocument(new TPreviewDocument(this));
  setReadOnly(true);
  DrawScrollBarInBands(this);
  // Links open only through LinkClicked, never inside the preview or on their own.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  connect(this, &QTextBrowser::anchorClicked, this, &TMarkdownPreview::AnchorClicked);
}

void TMarkdownPreview::ShowMarkdown(const QString &markdown) {
  if (markdown == FMarkdown && !document()->isEmpty())
    return;
  FMarkdown = markdown;
  const int position = verticalScrollBar()->value();
  document()->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  verticalScrollBar()->setValue(position);
}

QVariant TMarkdownPreview::loadResource(int, const QUrl &) {
  // Nothing an entry names is loaded: a remote image would tell its server that this notebook
  // is open, and a local one is outside the notebook.
  return QVariant();
}

void TMarkdownPreview::AnchorClicked(const QUrl &url) {
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    scrollToAnchor(url.fragment());
    return;
  }
  emit LinkClicked(url);
}
