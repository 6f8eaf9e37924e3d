/*
 * Builds the real about window and checks what a user sees and can do in it: fixed texts, artwork,
 * fixed size, the website link and the OK button. Widgets are looked up by object name, so
 * renaming one in the form breaks these tests. The interface language and the https handler are
 * global to the process, so the tests that change them set them back before they end.
 */
#include "gui/about/uformabout.h"
#include "gui/i18n/umessagesqt.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's browser.
class TUrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> Opened;
public slots:
  // Has to be a slot, because the URL handler is registered with the method's name as a string and
  // called through Qt's meta-object system.
  void Open(const QUrl &url) { Opened.append(url); }
};

TEST(AboutWindow, ShowsItsFixedTextsAndPicture) {
  TFormAbout form(nullptr);
  EXPECT_EQ(form.findChild<QLabel *>("Label1")->text(), "Version " HUSHLEAF_VERSION);
  EXPECT_FALSE(form.findChild<QLabel *>("Label2")->text().isEmpty());
  auto *link = form.findChild<QLabel *>("Label3");
  EXPECT_EQ(link->text(), QString::fromLatin1(TFormAbout::WebsiteAddress));
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

  const QPixmap picture = form.findChild<QLabel *>("ImageAbout")->pixmap();
  ASSERT_FALSE(picture.isNull()) << "the artwork resource did not load";
  // The size is compared after dividing by the pixel ratio, so a picture of 820 by 532 pixels at
  // ratio 2 also passes.
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(410, 266));
  EXPECT_FALSE(form.windowIcon().isNull());

  EXPECT_EQ(form.minimumSize(), QSize(429, 384));
  EXPECT_EQ(form.maximumSize(), QSize(429, 384));
  EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(form.windowTitle(), TranslateQ("about.title"));
}

// The tagline under the name is drawn in the interface language: the two pictures differ, and only
// where the tagline goes.
TEST(AboutWindow, ThePictureSpeaksTheInterfaceLanguage) {
  QImage pictures[2];
  const char *languages[] = {"en", "de"};
  for (int i = 0; i < 2; ++i) {
    LoadLanguage(languages[i]);
    TFormAbout form(nullptr);
    pictures[i] = form.findChild<QLabel *>("ImageAbout")->pixmap().toImage();
  }
  // Restored before the first assertion, since a failing ASSERT leaves the test at once and later
  // tests would run in German.
  LoadLanguage("en");
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  const qreal ratio = pictures[0].devicePixelRatio();
  // Starts null; uniting it with one-pixel rectangles grows it to the smallest box around all
  // differing pixels.
  QRect differing;
  for (int y = 0; y < pictures[0].height(); ++y)
    for (int x = 0; x < pictures[0].width(); ++x)
      if (pictures[0].pixel(x, y) != pictures[1].pixel(x, y))
        differing |= QRect(x, y, 1, 1);
  ASSERT_FALSE(differing.isEmpty()) << "the tagline is the same in English and German";
  // Below the name, on the artwork's band under it (the name's baseline is at 140).
  EXPECT_GE(differing.top() / ratio, 140);
  // The box is in image pixels, so it is divided by the ratio to compare with layout coordinates.
  EXPECT_LE(differing.bottom() / ratio, 250);
  EXPECT_GE(differing.left() / ratio, 190);
}

TEST(AboutWindow, LinkOpensTheWebsiteAndOkClosesTheSameWindowEachTime) {
  TUrlCatcher browser;
  QDesktopServices::setUrlHandler("https", &browser, "Open");
  TFormAbout form(nullptr);
  // The second run shows the same object again, so closing it must not destroy it or stop the link
  // from working.
  for (int run = 0; run < 2; ++run) {
    browser.Opened.clear();
    form.show();
    QTest::mouseClick(form.findChild<QLabel *>("Label3"), Qt::LeftButton);
    EXPECT_EQ(browser.Opened, QList<QUrl>{QUrl("https://hushleaf.example.org")});
    EXPECT_TRUE(form.isVisible()) << "the link leaves the window open";
    QTest::mouseClick(form.findChild<QPushButton *>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  // Removed while the catcher still exists, as Qt would otherwise keep a handler pointing at a
  // destroyed object.
  QDesktopServices::unsetUrlHandler("https");
}

} // namespace

#include "test_formabout.moc"
