// The preview shows the entry's own images and still loads nothing from anywhere else.
#include "gui/preview/umarkdownpreview.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

QByteArray Png(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(PreviewImages, EmbedsBecomeImagesAndOtherBracketsStay) {
  const struct {
    QString In, Out;
  } cases[] = {
      {"![[photo.png]]", "![photo.png](<photo.png>)"},
      {"a ![[my photo.png]] b ![[x]]", "a ![my photo.png](<my photo.png>) b ![x](<x>)"},
      {"[[Title]] and ![](a.png)", "[[Title]] and ![image](a.png)"},
      {"![alt](a.png) ![](<a b.png>)", "![alt](a.png) ![image](<a b.png>)"},
      {"![[a|b]] ![[]] ![[a\nb]] ![](ht", "![[a|b]] ![[]] ![[a\nb]] ![](ht"},
      {"![[a b.png|200]] ![[c.png|20x10]]", "![a b.png](<a b.png>) ![c.png](<c.png>)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(WithAttachmentImages(c.In), c.Out) << c.In.toStdString();
}

TEST(PreviewImages, ShowsAttachmentsScaledToTheWidthAndFetchesNothingElse) {
  TMarkdownPreview preview;
  preview.resize(300, 400);
  preview.show();
  const std::map<QString, QByteArray> attachments = {
      {"wide.png", Png(900, 300)}, {"small.png", Png(40, 20)}, {"broken.png", "not an image"}};
  std::set<QString> asked;
  preview.SetAttachmentSource([&](const QString &name) {
    asked.insert(name);
    const auto found = attachments.find(name);
    return found == attachments.end() ? QByteArray() : found->second;
  });
  preview.ShowMarkdown("![](wide.png)\n\n![[small.png]]\n\n![](http://example.org/small.png)\n\n"
                       "![](file:///small.png)\n\n![](//example.org/small.png)\n\n"
                       "![](missing.png)\n\n![](broken.png)\n");
  // Every image is placed in the text, the ones from elsewhere too (they stay empty).
  QStringList placed;
  for (QTextBlock block = preview.document()->begin(); block.isValid(); block = block.next())
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
      if (fragment.fragment().charFormat().isImageFormat())
        placed << fragment.fragment().charFormat().toImageFormat().name();
  EXPECT_EQ(placed, QStringList({"wide.png", "small.png", "http://example.org/small.png",
                                 "file:///small.png", "//example.org/small.png", "missing.png",
                                 "broken.png"}));
  const auto image = [&](const QString &url) {
    return preview.document()->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>();
  };
  const QImage wide = image("wide.png"), small = image("small.png");
  EXPECT_LE(wide.width(), preview.viewport()->width());
  EXPECT_GT(wide.width(), preview.viewport()->width() / 2);
  EXPECT_NEAR(wide.height() * 3, wide.width(), 3); // the proportions kept
  EXPECT_EQ(small.size(), QSize(40, 20));
  for (const QString url : {"http://example.org/small.png", "file:///small.png",
                            "//example.org/small.png", "missing.png", "broken.png"})
    EXPECT_TRUE(image(url).isNull()) << url.toStdString();
  // Only bare names reach the notebook; nothing with a scheme or a host is even asked for.
  EXPECT_EQ(asked, (std::set<QString>{"wide.png", "small.png", "missing.png", "broken.png"}));
}

} // namespace
