#include "gui/about/uformabout.h"
#include "gui/i18n/umessagesqt.h"

#include <QDesktopServices>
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
  EXPECT_EQ(picture.size(), QSize(410, 266));
  EXPECT_FALSE(form.windowIcon().isNull());

  EXPECT_EQ(form.minimumSize(), QSize(429, 384));
  EXPECT_EQ(form.maximumSize(), QSize(429, 384));
  EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(form.windowTitle(), TranslateQ("about.title"));
}

TEST(AboutWindow, LinkOpensTheWebsiteAndOkClosesTheSameWindowEachTime) {
  TUrlCatcher browser;
  QDesktopServices::setUrlHandler("https", &browser, "Open");
  TFormAbout form(nullptr);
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
  QDesktopServices::unsetUrlHandler("https");
}

} // namespace

#include "test_formabout.moc"
