#include "gui/preview/umarkdownpreview.h"

#include "gui/editor/ufixedfont.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/platform/uscrollbarbands.h"
#include "gui/preview/upreviewimages.h"
#include "gui/preview/urenderedmarkdownstyle.h"

#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// Texts up to this many characters are rendered on every change; longer ones once typing pauses
// for PreviewPauseMs.
constexpr int ImmediatePreviewLimit = 20000;
constexpr int PreviewPauseMs = 300;

// The document itself loads local files that its view does not provide; this one asks its view
// alone, which loads nothing but the entry's own images.
class TPreviewDocument : public QTextDocument {
public:
  explicit TPreviewDocument(TMarkdownPreview *view) : QTextDocument(view), FView(view) {}

protected:
  QVariant loadResource(int type, const QUrl &name) override {
    return static_cast<QTextBrowser *>(FView)->loadResource(type, name);
  }

private:
  TMarkdownPreview *FView;
};

} // namespace

TMarkdownPreview::TMarkdownPreview(QWidget *parent)
    : QTextBrowser(parent), FTimer(new QTimer(this)), FImages(new TPreviewImages(this)) {
  // A finished image takes its place: the text is laid out again around it.
  connect(FImages, &TPreviewImages::Ready, this,
          [this] { document()->markContentsDirty(0, document()->characterCount()); });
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

void TMarkdownPreview::Reload() {
  ForgetImages();
  FMarkdown.clear();
  document()->clear();
  UpdateNow();
}

void TMarkdownPreview::ShowMarkdown(const QString &markdown) {
  if (markdown == FMarkdown && !document()->isEmpty())
    return;
  FMarkdown = markdown;
  const int position = verticalScrollBar()->value();
  // Attachment images first: the links filter turns "[[...]]" into links, "![[NAME]]" included.
  const QString shown = WithAttachmentImages(markdown);
  document()->setMarkdown(FFilter ? FFilter(shown) : shown, QTextDocument::MarkdownDialectGitHub);
  DressRenderedMarkdown(*document(), RenderedMarkdownStyleFor(palette(), FCodeFont));
  verticalScrollBar()->setValue(position);
}

QVariant TMarkdownPreview::loadResource(int type, const QUrl &name) {
  // Nothing else an entry names is loaded: a remote image would tell its server that this
  // notebook is open, and a local file is outside the notebook. An attachment is named by a bare
  // relative path: no scheme, no host, no query.
  if (type != QTextDocument::ImageResource || !FAttachments || !name.scheme().isEmpty() ||
      !name.host().isEmpty() || name.hasQuery() || name.path().isEmpty())
    return QVariant();
  const QString path = name.path();
  const QByteArray bytes = FAttachments(path);
  if (bytes.isEmpty())
    return QVariant();
  const QImage image = FImages->Get({bytes.constData(), bytes.size()}, ImageWidth(), [this, path] {
    // Asked again: the bytes the source gave need to live only until it was called.
    const QByteArray shown = FAttachments ? FAttachments(path) : QByteArray();
    return QByteArray(shown.constData(), shown.size());
  });
  return image.isNull() ? QVariant() : QVariant(image);
}

int TMarkdownPreview::ImageWidth() const {
  return std::max(16, viewport()->width() - 2 * int(document()->documentMargin()) - 4);
}

void TMarkdownPreview::ForgetImages() {
  FImages->Clear();
}

bool TMarkdownPreview::LoadingImages() const {
  return FImages->Loading();
}

QString WithAttachmentImages(const QString &markdown) {
  if (!markdown.contains(QStringLiteral("![")))
    return markdown;
  // Qt's reader places an image only where it has alternative text: an image without any gets
  // some.
  // "![[NAME|200]]" (a width, as Obsidian writes it) shows the image at the preview's width.
  static const QRegularExpression embed(
      QStringLiteral(R"(!\[\[([^\[\]\n<>|]+)(?:\|\d{1,5}(?:x\d{1,5})?)?\]\])"));
  static const QRegularExpression bare(QStringLiteral(R"(!\[\]\((<[^>\n]*>|[^)\s]*)\))"));
  QString out = markdown;
  out.replace(embed, QStringLiteral("![\\1](<\\1>)"));
  out.replace(bare, QStringLiteral("![image](\\1)"));
  return out;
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
