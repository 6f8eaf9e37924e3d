#pragma once
// TMarkdownPreview: an entry's Markdown shown as formatted text (Qt's own CommonMark and GitHub
// reading), read-only. It never fetches anything: images and other resources stay unloaded,
// wherever they point. A clicked link is handed on (LinkClicked); links inside the entry
// ("#heading") scroll the preview.
//
// It follows an editor (Follow): at once for an ordinary text, after a short pause for a large
// one, so typing stays quick; not at all while hidden.

#include <QTextBrowser>
#include <QUrl>

class QTimer;
class THushleafEditor;

class TMarkdownPreview : public QTextBrowser {
  Q_OBJECT
public:
  explicit TMarkdownPreview(QWidget *parent = nullptr);

  // Shows markdown, keeping the scroll position as far as the new text allows.
  void ShowMarkdown(const QString &markdown);
  // The text last shown, as given.
  const QString &Markdown() const { return FMarkdown; }
  // Shows editor's text from now on (an empty text while the editor is disabled: no entry).
  void Follow(THushleafEditor *editor);
  // Shows the followed editor's text now.
  void UpdateNow();
  // The text changed: shown now, or after the pause for a large text.
  void Schedule();

signals:
  void LinkClicked(const QUrl &url);

protected:
  QVariant loadResource(int type, const QUrl &name) override;

private:
  void AnchorClicked(const QUrl &url);

  QString FMarkdown;
  THushleafEditor *FEditor = nullptr;
  QTimer *FTimer;
};
