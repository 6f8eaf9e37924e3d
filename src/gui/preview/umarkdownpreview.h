#pragma once
// TMarkdownPreview: an entry's Markdown shown as formatted text (Qt's own CommonMark and GitHub
// reading), read-only. It never fetches anything: images and other resources stay unloaded,
// wherever they point. A clicked link is handed on (LinkClicked); links inside the entry
// ("#heading") scroll the preview; links to other entries, which a filter (SetMarkdownFilter)
// writes with the preview's own scheme, are handed on as they were written (EntryLinkClicked);
// a link under the pointer is announced (LinkHovered). The
// rendered text is dressed as urenderedmarkdownstyle.h says.
//
// The one exception are the images the entry keeps as attachments: "![](NAME)" and "![[NAME]]"
// show the attachment NAME, scaled down to the preview's width, from the bytes the attachment
// source gives (SetAttachmentSource); nothing else is asked for them. They are decoded on a
// worker thread (upreviewimages.h): a box of their size stands in until they are ready, and they
// are scaled anew when the preview's width changes.
//
// It follows an editor (Follow): at once for an ordinary text, after a short pause for a large
// one, so typing stays quick; not at all while hidden.

#include <QByteArray>
#include <QFont>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QTimer;
class TPreviewImages;
class THushleafEditor;

class TMarkdownPreview : public QTextBrowser {
  Q_OBJECT
public:
  explicit TMarkdownPreview(QWidget *parent = nullptr);

  // The scheme of links to entries: "hushleaf-entry:" and the link as written, percent-encoded.
  static constexpr const char *EntryLinkScheme = "hushleaf-entry";
  // Changes each text before it is shown (null: none).
  void SetMarkdownFilter(std::function<QString(const QString &)> filter);
  // Shows the text again through the filter, whose outcome may have changed.
  void Refilter();

  // Shows markdown, keeping the scroll position as far as the new text allows.
  void ShowMarkdown(const QString &markdown);
  // The text last shown, as given.
  const QString &Markdown() const { return FMarkdown; }
  // Shows editor's text from now on (an empty text while the editor is disabled: no entry).
  void Follow(THushleafEditor *editor);
  // The bytes of the shown entry's attachment of that name, or empty when there is none (or it is
  // no image). The bytes need to live only until the call returns.
  using TAttachmentSource = std::function<QByteArray(const QString &name)>;
  void SetAttachmentSource(TAttachmentSource source) { FAttachments = std::move(source); }
  // Shows the followed editor's text again, its images read anew (an attachment changed).
  void Reload();
  // Forgets the images shown so far (another entry is shown, the notebook was replaced).
  void ForgetImages();
  // Whether an image is still being decoded or scaled.
  bool LoadingImages() const;
  // Shows the followed editor's text now.
  void UpdateNow();
  // The text changed: shown now, or after the pause for a large text.
  void Schedule();

signals:
  void LinkClicked(const QUrl &url);
  void EntryLinkClicked(const QString &written);
  // The pointer went onto a link (its address) or off it (empty).
  void LinkHovered(const QString &address);

protected:
  QVariant loadResource(int type, const QUrl &name) override;
  // The pointer leaving the preview leaves any link too.
  void leaveEvent(QEvent *event) override;

private:
  void AnchorClicked(const QUrl &url);

  QString FMarkdown;
  std::function<QString(const QString &)> FFilter;
  THushleafEditor *FEditor = nullptr;
  QFont FCodeFont;
  QTimer *FTimer;
  TAttachmentSource FAttachments;
  TPreviewImages *FImages;
  // The width an image may have: the preview's, less its margins.
  int ImageWidth() const;
};

// markdown as the preview reads it: every "![[NAME]]" written as the image "![NAME](<NAME>)", and
// every image without alternative text given some (Qt shows an image only with it).
QString WithAttachmentImages(const QString &markdown);
