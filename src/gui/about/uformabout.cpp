#include "gui/about/uformabout.h"

#include "gui/i18n/umessagesqt.h"
#include "gui/icons/uimagelist.h"
#include "ui_uformabout.h"

#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace {

// The picture: our SVG artwork, or without Qt's SVG plugin the application's leaf and name painted
// on a plain ground.
QPixmap AboutPicture() {
  QPixmap picture(QStringLiteral(":/about/about.svg"));
  if (!picture.isNull())
    return picture;
  picture = QPixmap(410, 266);
  picture.fill(QColor(0xf1, 0xf8, 0xee));
  QPainter painter(&picture);
  painter.drawPixmap(40, 53, ApplicationIcon().pixmap(160, 160));
  QFont font = painter.font();
  font.setPixelSize(34);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0x28, 0x69, 0x28));
  painter.drawText(QRect(200, 100, 200, 50), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Hushleaf"));
  return picture;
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
  FUi->ImageAbout->setPixmap(AboutPicture());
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
