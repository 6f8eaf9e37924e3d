#include "gui/about/uformabout.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/icons/uimagelist.h"
#include "gui/platform/ulabelfit.h"
#include "ui_uformabout.h"

#include <QDesktopServices>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace {

constexpr QSize PictureSize(410, 266);

// The picture: our SVG artwork rendered for the screen's pixel ratio (sharp at 200 %), or without
// Qt's SVG plugin the application's leaf and name painted on a plain ground. The tagline under the
// name comes from the catalogue, so it speaks the interface language.
QPixmap AboutPicture(qreal pixelRatio) {
  QImageReader reader(QStringLiteral(":/about/about.svg"));
  reader.setScaledSize(PictureSize * pixelRatio);
  QImage picture = reader.read();
  const bool artwork = !picture.isNull();
  if (!artwork) {
    picture = QImage(PictureSize * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0xf1, 0xf8, 0xee));
  }
  picture.setDevicePixelRatio(pixelRatio);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font(QStringLiteral("DejaVu Sans"));
  if (!artwork) {
    painter.drawPixmap(QRect(40, 53, 160, 160),
                       ApplicationIcon().pixmap(QSize(160, 160), pixelRatio));
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x28, 0x69, 0x28));
    painter.drawText(QRect(200, 100, 200, 50), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Hushleaf"));
  }
  font.setPixelSize(14);
  font.setBold(false);
  painter.setFont(font);
  painter.setPen(QColor(0x3c, 0x7a, 0x34));
  painter.drawText(QPointF(202, 166), TranslateQ("about.tagline"));
  painter.end();
  return QPixmap::fromImage(picture);
}

} // namespace

const char *const TFormAbout::WebsiteAddress = "https://hushleaf.example.org";

TFormAbout::TFormAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FUi(std::make_unique<Ui::TFormAbout>()) {
  // The artwork lives in the GUI library; a static library needs its resources pulled in by hand.
  Q_INIT_RESOURCE(uformabout);
  FUi->setupUi(this);
  // The title follows the interface language; version, author and address are the same in both.
  setWindowTitle(TranslateQ("about.title"));
  setFixedSize(429, 384);
  setWindowIcon(ApplicationIcon());
  FUi->ImageAbout->setPixmap(AboutPicture(devicePixelRatioF()));
  FUi->Label3->setText(QString::fromLatin1(WebsiteAddress));
  FUi->Label3->installEventFilter(this);
  // The address looks like a link: underlined (form) in the desktop's link colour. It also takes
  // the focus with Tab and opens with Enter or Space.
  QPalette linkPalette = FUi->Label3->palette();
  linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
  FUi->Label3->setPalette(linkPalette);
  FUi->Label3->setFocusPolicy(Qt::TabFocus);
  FUi->Label3->setAccessibleDescription(TranslateQ("access.about.link.description"));
  connect(FUi->Button1, &QPushButton::clicked, this, &TFormAbout::Button1Click);
  FormCreate();
  FitLabelsToTexts(this);
}

TFormAbout::~TFormAbout() = default;

void TFormAbout::FormCreate() {
  FUi->Label1->setText(TranslateFmtQ("about.version", QStringLiteral(HUSHLEAF_VERSION)));
}

void TFormAbout::Button1Click() {
  accept();
}

void TFormAbout::Label3Click() {
  // A failure to start the browser is the desktop's to report; the window stays open either way.
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(WebsiteAddress)));
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FUi->Label3 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    Label3Click();
    return true;
  }
  if (watched == FUi->Label3 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      Label3Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
