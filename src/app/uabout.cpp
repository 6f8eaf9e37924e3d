#include "app/uabout.h"

#include "ui_uabout.h"

#include <QDesktopServices>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

const char *const TFormAbout::WebsiteAddress = "https://hushleaf.example.org";

TFormAbout::TFormAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FUi(std::make_unique<Ui::TFormAbout>()) {
  // The artwork lives in the GUI library; a static library needs its resources pulled in by hand.
  Q_INIT_RESOURCE(uabout);
  FUi->setupUi(this);
  setFixedSize(429, 384);
  setWindowIcon(QIcon(QStringLiteral(":/about/hushleaf-leaf.svg")));
  FUi->ImageAbout->setPixmap(QPixmap(QStringLiteral(":/about/about.svg")));
  FUi->Label3->setText(QString::fromLatin1(WebsiteAddress));
  FUi->Label3->installEventFilter(this);
  connect(FUi->Button1, &QPushButton::clicked, this, &TFormAbout::Button1Click);
  FormCreate();
}

TFormAbout::~TFormAbout() = default;

void TFormAbout::FormCreate() { FUi->Label1->setText(QStringLiteral("Version 1.2.0")); }

void TFormAbout::Button1Click() { accept(); }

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
  return QDialog::eventFilter(watched, event);
}
