#include "gui/platform/uscrollbarbands.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// The raster engine splits a fill of 96 scan lines or more between threads (Qt 6.4); a band has
// one line fewer.
constexpr int BandLines = 95;

// Each band is drawn on a picture of its own size and then copied into place. A clip on the
// painter would not do: the style sets clips of its own while it draws, and a part drawn with
// a translucent pen would then be drawn once per band. The picture's own edges hold whatever
// the style does.
class TBandedScrollBarStyle : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                          QPainter *painter, const QWidget *widget) const override {
    const int lines = control == CC_ScrollBar ? BandLinesFor(painter) : 0;
    if (lines <= 0 || option->rect.height() <= lines) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    const QRect whole = option->rect;
    for (int top = whole.top(); top <= whole.bottom(); top += lines) {
      const int height = std::min(lines, whole.bottom() - top + 1);
      QImage band(QSize(whole.width(), height) * ratio, QImage::Format_ARGB32_Premultiplied);
      band.setDevicePixelRatio(ratio);
      band.fill(Qt::transparent);
      {
        QPainter onBand(&band);
        onBand.setRenderHints(painter->renderHints());
        onBand.setFont(painter->font());
        onBand.setPen(painter->pen());
        onBand.setBrush(painter->brush());
        onBand.setLayoutDirection(painter->layoutDirection());
        onBand.translate(-whole.left(), -top);
        QProxyStyle::drawComplexControl(control, option, &onBand, widget);
      }
      painter->drawImage(QPoint(whole.left(), top), band);
    }
  }

private:
  // The band's height in the painter's units, or 0 where a copied picture could differ from
  // drawing in place (a painter that scales, turns, fades or composes otherwise, or a fractional
  // pixel ratio).
  static int BandLinesFor(const QPainter *painter) {
    if (!painter || !painter->device() || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
      return 0;
    const QTransform &transform = painter->worldTransform();
    if (transform.type() > QTransform::TxTranslate ||
        transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
      return 0;
    const qreal ratio = painter->device()->devicePixelRatio();
    if (ratio < 1 || ratio != std::round(ratio))
      return 0;
    return BandLines / static_cast<int>(ratio);
  }
};

// One for the application, on the application's style as it is when first asked for.
QStyle *BandedStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    style = base ? new TBandedScrollBarStyle(base) : new TBandedScrollBarStyle();
    style->setParent(qApp);
  }
  return style;
}

} // namespace

void DrawScrollBarInBands(QAbstractScrollArea *area) {
  area->verticalScrollBar()->setStyle(BandedStyle());
}
