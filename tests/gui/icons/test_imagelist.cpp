/*
 * Draws the tool images and the application icon and judges them by their pixels, since an icon
 * object can exist and still draw nothing. The tool image tests each build a new list and index it
 * with the img constants, so list order and constants must agree. Drawn sizes, visible pixels and
 * differences between pictures are checked, not what a picture looks like.
 */
#include "gui/icons/uimagelist.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace {

// Counts partly transparent pixels too: an alpha of 1 is enough.
int OpaquePixels(const QImage &image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

TEST(ImageList, HoldsTwentyThreeDrawnIcons) {
  const QList<QIcon> images = CreateToolImages();
  // Stops the test if the list and its constant disagree.
  ASSERT_EQ(images.size(), ToolImageCount);
  ASSERT_EQ(ToolImageCount, 23);
  for (int i = 0; i < images.size(); ++i) {
    ASSERT_FALSE(images[i].isNull()) << i;
    const QImage small = images[i].pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(small.size(), QSize(16, 16)) << i;
    // More than 10 of the 256 pixels must be visible, which rules out a blank picture.
    EXPECT_GT(OpaquePixels(small), 10) << i;
    // Scalable: asked for 48 pixels, it is drawn at 48, not blown up from 16.
    EXPECT_EQ(images[i].pixmap(QSize(48, 48)).size(), QSize(48, 48)) << i;
    EXPECT_FALSE(images[i].pixmap(QSize(16, 16), QIcon::Disabled).isNull()) << i;
  }
}

TEST(ImageList, UsedIconsAreDistinct) {
  const QList<QIcon> images = CreateToolImages();
  // Every icon a window uses, and the placeholder of the slot none uses (18), which no used icon
  // may be.
  const int used[] = {imgNew,          imgOpen,           imgSave,    imgAddSibling, imgAddChild,
                      imgDelete,       imgTextEncryption, imgCopy,    imgCut,        imgExit,
                      imgFolderClosed, imgFolderOpen,     imgLeaf,    imgMoveDown,   imgMoveUp,
                      imgPaste,        imgNewSibling,     imgAbout,   imgSearch,     imgDecrypt,
                      imgUndo,         imgRedo,           imgUnused18};
  std::set<QByteArray> seen;
  for (int index : used) {
    const QImage image = images[index].pixmap(QSize(32, 32)).toImage();
    // Copies the pixels, so the set can keep them after the image is gone.
    const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    // insert gives false when an earlier icon had exactly the same bytes.
    EXPECT_TRUE(seen.insert(bytes).second) << "icon " << index << " repeats another";
  }
}

TEST(ImageList, ApplicationIconIsALeafFromTheResources) {
  const QIcon icon = ApplicationIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_GT(OpaquePixels(icon.pixmap(QSize(32, 32)).toImage()), 100);
  QFile svg(QString::fromLatin1(ApplicationIconResource));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
}

} // namespace
