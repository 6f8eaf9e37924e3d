// The preview shows the entry's own images and still loads nothing from anywhere else.
#include "gui/preview/umarkdownpreview.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The images are decoded on a worker thread: until then, boxes of their size stand in.
void WaitForImages(const TMarkdownPreview &preview) {
  QElapsedTimer clock;
  clock.start();
  while (preview.LoadingImages() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_FALSE(preview.LoadingImages());
}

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
  WaitForImages(preview);
  const QImage wide = image("wide.png"), small = image("small.png");
  EXPECT_EQ(wide.pixelColor(wide.width() / 2, wide.height() / 2), QColor(Qt::red));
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

// A picture wider than the preview follows its width: narrower and wider again, never past its
// own size; a stand-in of the final size shows while it is being made.
TEST(PreviewImages, ALargePictureIsScaledAnewWhenThePreviewIsResized) {
  TMarkdownPreview preview;
  preview.resize(400, 300);
  preview.show();
  const QByteArray png = Png(1000, 500);
  int asked = 0;
  preview.SetAttachmentSource([&](const QString &) {
    ++asked;
    return png;
  });
  preview.ShowMarkdown("![](big.png)\n");
  const auto shown = [&] {
    return preview.document()
        ->resource(QTextDocument::ImageResource, QUrl("big.png"))
        .value<QImage>();
  };
  const auto room = [&] { return preview.viewport()->width(); };
  const QImage standIn = shown();
  EXPECT_LE(standIn.width(), room());
  EXPECT_NEAR(standIn.height() * 2, standIn.width(), 2);
  WaitForImages(preview);
  for (const int width : {250, 700, 1400}) {
    SCOPED_TRACE(width);
    preview.resize(width, 300);
    QCoreApplication::processEvents();
    // Laid out again at once with what there is; made anew once the width has settled.
    WaitForImages(preview);
    const QImage image = shown();
    EXPECT_FALSE(preview.LoadingImages()) << "made at this width already";
    EXPECT_EQ(image.width(),
              std::min(1000, room() - 2 * int(preview.document()->documentMargin()) - 4));
    EXPECT_NEAR(image.height() * 2, image.width(), 2);
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::red));
  }
  EXPECT_GT(asked, 0);
}

} // namespace
