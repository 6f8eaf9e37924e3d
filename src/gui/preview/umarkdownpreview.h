#pragma once
// TMarkdownPreview: an entry's Markdown shown as formatted text (Qt's own CommonMark and GitHub
// reading), read-only. It never fetches anything: images and other resources stay unloaded,
// wherever they point. A clicked link is handed on (LinkClicked); links inside the entry
// ("#heading") scroll the preview.

#include <QTextBrowser>
#include <QUrl>

class TMarkdownPreview : public QTextBrowser {
  Q_OBJECT
public:
  explicit TMarkdownPreview(QWidget *parent = nullptr);

  // Shows markdown, keeping the scroll position as far as the new text allows.
  void ShowMarkdown(const QString &markdown);
  // The text last shown, as given.
  const QString &Markdown() const { return FMarkdown; }

signals:
  void LinkClicked(const QUrl &url);

protected:
  QVariant loadResource(int type, const QUrl &name) override;

private:
  void AnchorClicked(const QUrl &url);

  QString FMarkdown;
};
