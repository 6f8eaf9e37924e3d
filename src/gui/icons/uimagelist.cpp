/*
 * Draws the toolbar images and the application icon from code, at the size asked for. DrawImage
 * picks the shapes for an index and puts them together from the small helpers, all in units of a
 * 16 x 16 grid. TToolIconEngine holds just the index, scales the painter from that grid to the
 * target and, for a disabled icon, greys the finished pixels. The public functions wrap such
 * engines in QIcon objects. The helpers set the pen and brush they need and leave them changed, so
 * drawing code must set its own after calling one.
 */
#include "gui/icons/uimagelist.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

// One family of icons drawn as vector shapes on a 16 x 16 grid: a dark outline, white paper,
// and a few accent colours. Drawn at whatever size is asked, so they stay crisp on high DPI.

namespace {

const QColor Outline(58, 70, 86);
const QColor Paper(252, 252, 250);
const QColor Blue(52, 120, 198);
const QColor LightBlue(150, 190, 235);
const QColor Green(70, 150, 60);
const QColor DarkGreen(40, 105, 40);
const QColor Red(205, 60, 50);
const QColor FolderYellow(240, 196, 90);
const QColor FolderDark(196, 146, 46);
const QColor Gold(222, 172, 44);
const QColor Grey(150, 156, 164);

// CreateToolImages counts up from 0, so this value stays outside the toolbar's indices while
// DrawImage can still treat it as a case.
constexpr int AppIconIndex = -1;

// The width is in grid units and grows with the icon: 1.0 is one pixel at 16 x 16 and two at 32 x
// 32. Many shapes lie on half coordinates for this reason, since a line centred on 2.5 covers 2 to
// 3, one whole pixel at the smallest size. The round cap also makes drawPoint draw a round dot.
QPen OutlinePen(const QColor &color = Outline, qreal width = 1.0) {
  QPen pen(color, width);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// The cut corner takes 3.5 units off the top and the right side: for a page from (2.5, 1.5) to
// (12.5, 14.5) it runs from (9, 1.5) to (12.5, 5). Without a fold both points fall on the corner
// and the page is a plain rectangle.
void Page(QPainter &p, const QRectF &r, bool folded = true) {
  QPainterPath path;
  const qreal fold = folded ? 3.5 : 0;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(OutlinePen());
  p.setBrush(Paper);
  p.drawPath(path);
  if (folded) {
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    // The corner is an open path of two lines; with a brush set it would be filled as a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(corner);
  }
}

// Lines lie 2 units apart, and every second one ends 1.5 units early to look like written text.
// With right 8.5, top 5 and count 3 they lie at 5, 7 and 9 and end at 8.5, 7 and 8.5.
void TextLines(QPainter &p, qreal left, qreal right, qreal top, int count) {
  p.setPen(OutlinePen(Grey));
  for (int i = 0; i < count; ++i)
    p.drawLine(QPointF(left, top + 2 * i), QPointF(right - (i % 2) * 1.5, top + 2 * i));
}

// The circle reaches 3.7 units from its centre, the radius of 3.2 and half the pen. Callers draw
// the badge after the shapes it overlaps.
void PlusBadge(QPainter &p, const QPointF &c) {
  p.setPen(OutlinePen(DarkGreen));
  p.setBrush(Green);
  p.drawEllipse(c, 3.2, 3.2);
  p.setPen(OutlinePen(Qt::white, 1.3));
  p.drawLine(QPointF(c.x() - 1.7, c.y()), QPointF(c.x() + 1.7, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - 1.7), QPointF(c.x(), c.y() + 1.7));
}

// Green marks the node that the command would add, paper white one that is already there.
void NodeBox(QPainter &p, const QRectF &r, bool isNew) {
  p.setPen(OutlinePen(isNew ? DarkGreen : Outline));
  p.setBrush(isNew ? QColor(200, 235, 190) : Paper);
  p.drawRoundedRect(r, 1.2, 1.2);
}

// Painted from back to front: the back with its tab, then the front over it. The closed front
// starts at 6.5, so a strip of the darker back stays visible above it.
void Folder(QPainter &p, bool open) {
  p.setPen(OutlinePen(FolderDark));
  p.setBrush(FolderDark.lighter(115));
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6, 3.5);
  back.lineTo(7.5, 5);
  back.lineTo(14.5, 5);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(FolderYellow);
  if (open) {
    // The sheet reaches from 6 down to 11, but the flap painted next covers it from 8 on, so it
    // seems to stick out of the folder.
    p.setBrush(Paper);
    p.drawRect(QRectF(3.5, 6, 9, 5));
    p.setBrush(FolderYellow);
    QPainterPath flap;
    flap.moveTo(1.5, 13.5);
    flap.lineTo(3.5, 8);
    flap.lineTo(15.5, 8);
    flap.lineTo(13.5, 13.5);
    flap.closeSubpath();
    p.drawPath(flap);
  } else {
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
  }
}

// The two outlines mirror each other about the middle of the grid, y becoming 16 - y, so a change
// to one needs the same change in the other.
void Arrow(QPainter &p, bool up) {
  QPainterPath path;
  if (up) {
    path.moveTo(8, 1.5);
    path.lineTo(14, 8);
    path.lineTo(10.5, 8);
    path.lineTo(10.5, 14.5);
    path.lineTo(5.5, 14.5);
    path.lineTo(5.5, 8);
    path.lineTo(2, 8);
  } else {
    path.moveTo(8, 14.5);
    path.lineTo(14, 8);
    path.lineTo(10.5, 8);
    path.lineTo(10.5, 1.5);
    path.lineTo(5.5, 1.5);
    path.lineTo(5.5, 8);
    path.lineTo(2, 8);
  }
  path.closeSubpath();
  p.setPen(OutlinePen(Blue.darker(130)));
  p.setBrush(Blue);
  p.drawPath(path);
}

// The two curves run from the stem at (2.5, 13.5) to the tip at (14, 2) and back; the pale veins
// go on top of the fill.
void Leaf(QPainter &p) {
  QPainterPath leaf;
  leaf.moveTo(2.5, 13.5);
  leaf.cubicTo(1.5, 6, 6, 1.5, 14, 2);
  leaf.cubicTo(14.5, 10, 10, 14.5, 2.5, 13.5);
  leaf.closeSubpath();
  p.setPen(OutlinePen(DarkGreen));
  p.setBrush(Green);
  p.drawPath(leaf);
  p.setPen(OutlinePen(QColor(200, 235, 190), 0.9));
  p.drawLine(QPointF(2.5, 13.5), QPointF(11, 5));
  p.drawLine(QPointF(6, 10), QPointF(6, 6.5));
  p.drawLine(QPointF(8.5, 7.5), QPointF(11.5, 7.5));
}

// A line curving back to the left with its head there (Undo); mirrored, it goes on (Redo).
void TurnArrow(QPainter &p, bool back) {
  p.save();
  if (!back) {
    // Together the two calls turn x into 16 - x, so the arrow's tip moves from 1.5 to 14.5. The
    // scaling alone would put the drawing left of the grid. The save and restore around it keep
    // the mirroring from later shapes.
    p.translate(16, 0);
    p.scale(-1, 1);
  }
  QPainterPath curve;
  curve.moveTo(5, 6.5);
  curve.cubicTo(8, 4.5, 13.5, 5, 13.5, 9.5);
  curve.cubicTo(13.5, 12.5, 11, 14, 8, 13.5);
  p.setPen(OutlinePen(Blue.darker(130), 2.2));
  // The curve is an open path, so a brush would fill the space between its ends.
  p.setBrush(Qt::NoBrush);
  p.drawPath(curve);
  // The head is painted last and covers the start of the curve at (5, 6.5), so the two join
  // without a visible end.
  QPainterPath head;
  head.moveTo(1.5, 7.5);
  head.lineTo(7, 2.5);
  head.lineTo(7.5, 10);
  head.closeSubpath();
  p.setPen(OutlinePen(Blue.darker(130)));
  p.setBrush(Blue);
  p.drawPath(head);
  p.restore();
}

// The lock over a page: closed for Encrypt, its shackle lifted out of the body for Decrypt.
void Padlock(QPainter &p, bool open) {
  p.setPen(OutlinePen(Outline, 1.4));
  p.setBrush(Qt::NoBrush);
  if (open) {
    // Qt counts arc angles in sixteenths of a degree, so this is half a turn from the right-hand
    // side over the top. It ends at y = 6 on both sides; the line below takes only the right leg
    // down to the body at 8.5, and the left one hangs free.
    p.drawArc(QRectF(8.5, 3, 5, 6), 0, 180 * 16);
    p.drawLine(QPointF(13.5, 6), QPointF(13.5, 8.5));
  } else {
    // Placed 2.5 units lower, so both ends of the arc meet the body's top edge at 8.5.
    p.drawArc(QRectF(8.5, 5.5, 5, 6), 0, 180 * 16);
  }
  p.setPen(OutlinePen(Gold.darker(140)));
  p.setBrush(Gold);
  p.drawRoundedRect(QRectF(7.5, 8.5, 7, 6), 1, 1);
  p.setPen(OutlinePen(Outline));
  p.drawPoint(QPointF(11, 11.3));
}

// Expects a painter already scaled so that the image fills 16 x 16 units. Within a case the order
// of the calls is the stacking order, later shapes covering earlier ones.
void DrawImage(QPainter &p, int index) {
  switch (index) {
  case imgNew:
    Page(p, QRectF(2.5, 1.5, 10, 13));
    PlusBadge(p, QPointF(12, 12));
    break;
  case imgOpen:
    Folder(p, true);
    p.setPen(OutlinePen(Blue, 1.6));
    p.drawLine(QPointF(9.5, 5), QPointF(13.5, 1));
    p.drawLine(QPointF(10.5, 1), QPointF(13.5, 1));
    p.drawLine(QPointF(13.5, 1), QPointF(13.5, 4));
    break;
  case imgSave:
    p.setPen(OutlinePen(Blue.darker(150)));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(Paper);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(LightBlue);
    p.drawRect(QRectF(4, 9.5, 8, 5));
    p.setPen(OutlinePen(Blue.darker(150)));
    p.drawLine(QPointF(9.5, 2.8), QPointF(9.5, 5.2));
    break;
  case imgAddSibling:
    // Both boxes start at the same left edge, as siblings do; the new box for a child is indented
    // to 6 and joined by a line.
    NodeBox(p, QRectF(1.5, 2.5, 8, 4), false);
    NodeBox(p, QRectF(1.5, 9.5, 8, 4), true);
    PlusBadge(p, QPointF(12.5, 11.5));
    break;
  case imgAddChild:
    p.setPen(OutlinePen(Grey));
    p.drawLine(QPointF(3.5, 6.5), QPointF(3.5, 11.5));
    p.drawLine(QPointF(3.5, 11.5), QPointF(6, 11.5));
    NodeBox(p, QRectF(1.5, 2.5, 8, 4), false);
    NodeBox(p, QRectF(6, 9.5, 5.5, 4), true);
    PlusBadge(p, QPointF(12.5, 5));
    break;
  case imgDelete:
    p.setPen(OutlinePen(Red, 2.6));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    break;
  case imgTextEncryption:
    Page(p, QRectF(1.5, 1.5, 9, 12));
    TextLines(p, 3.5, 8.5, 5, 3);
    Padlock(p, false);
    break;
  case imgCopy:
    // The rear sheet goes first, and the paper fill of the front sheet hides the part where they
    // overlap.
    Page(p, QRectF(1.5, 1.5, 8, 10), false);
    Page(p, QRectF(5.5, 4.5, 9, 10));
    TextLines(p, 7.5, 12.5, 9, 3);
    break;
  case imgCut:
    p.setPen(OutlinePen(Outline, 1.2));
    p.drawLine(QPointF(4.5, 1.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(11.5, 1.5), QPointF(5.5, 10.5));
    p.setPen(OutlinePen(Red, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
    p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
    break;
  case imgExit:
    p.setPen(OutlinePen(FolderDark.darker(130)));
    p.setBrush(QColor(205, 160, 110));
    p.drawRect(QRectF(2.5, 1.5, 7, 13));
    p.setPen(OutlinePen(Outline));
    p.drawPoint(QPointF(8, 8));
    p.setPen(OutlinePen(Red, 1.8));
    p.drawLine(QPointF(7.5, 8), QPointF(14, 8));
    p.drawLine(QPointF(11.5, 5.5), QPointF(14, 8));
    p.drawLine(QPointF(11.5, 10.5), QPointF(14, 8));
    break;
  case imgFolderClosed:
    Folder(p, false);
    break;
  case imgFolderOpen:
    Folder(p, true);
    break;
  case imgLeaf:
    Page(p, QRectF(2.5, 1.5, 11, 13));
    TextLines(p, 4.5, 11.5, 6, 4);
    break;
  case imgUndo:
    TurnArrow(p, true);
    break;
  case imgRedo:
    TurnArrow(p, false);
    break;
  case imgMoveDown:
    Arrow(p, false);
    break;
  case imgMoveUp:
    Arrow(p, true);
    break;
  case imgPaste:
    p.setPen(OutlinePen(FolderDark.darker(130)));
    p.setBrush(QColor(205, 160, 110));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
    p.setPen(OutlinePen(Outline));
    p.setBrush(Grey);
    p.drawRect(QRectF(4, 1.5, 5, 2.5));
    Page(p, QRectF(6.5, 6.5, 8, 8.5));
    TextLines(p, 8, 12.5, 10, 2);
    break;
  case imgNewSibling:
    // The connecting lines go first, so that the boxes cover their ends.
    p.setPen(OutlinePen(Grey));
    p.drawLine(QPointF(3.5, 4.5), QPointF(3.5, 13));
    p.drawLine(QPointF(3.5, 7.5), QPointF(6, 7.5));
    p.drawLine(QPointF(3.5, 13), QPointF(6, 13));
    NodeBox(p, QRectF(1.5, 0.5, 6, 3.5), false);
    NodeBox(p, QRectF(6, 5.5, 5.5, 4), false);
    NodeBox(p, QRectF(6, 11, 5.5, 4), true);
    PlusBadge(p, QPointF(13, 4));
    break;
  case imgAbout:
    p.setPen(OutlinePen(Blue.darker(140)));
    p.setBrush(Blue);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    // Without a pen the white dot and stem of the "i" get no outline, which would thicken them.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
    p.drawRoundedRect(QRectF(7, 7, 2, 5.5), 0.6, 0.6);
    break;
  case imgDecrypt:
    Page(p, QRectF(1.5, 1.5, 9, 12));
    TextLines(p, 3.5, 8.5, 5, 3);
    Padlock(p, true);
    break;
  case imgSearch:
    // The handle goes first, so the filled lens covers its rounded upper end.
    p.setPen(OutlinePen(Outline, 2.4));
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    p.setPen(OutlinePen(Outline, 1.4));
    p.setBrush(LightBlue);
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    break;
  case AppIconIndex:
    Leaf(p);
    break;
  default:
    // Unused slots: a quiet placeholder, so no caller ever gets an empty icon.
    p.setPen(OutlinePen(Grey));
    p.setBrush(QColor(230, 232, 235));
    p.drawRoundedRect(QRectF(4.5, 4.5, 7, 7), 1.5, 1.5);
    break;
  }
}

// Keeps no rendered pixels: each request draws the image again at its own size, so an icon costs
// little memory and needs no cache to be refreshed.
class TToolIconEngine : public QIconEngine {
public:
  explicit TToolIconEngine(int index) : FIndex(index) {}

  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
    // Greying works on finished pixels, so a disabled icon is rendered to an image first. The size
    // is multiplied by the device's pixel ratio: a 16 x 16 rectangle at ratio 2 is rendered with
    // 32 x 32 pixels and drawn back into the rectangle without losing detail. The other modes are
    // drawn directly and look alike.
    if (mode == QIcon::Disabled) {
      painter->drawImage(rect, Render(rect.size() * painter->device()->devicePixelRatio(), mode));
      return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    // Width and height are scaled separately, so a rectangle that is not square stretches the
    // image.
    painter->scale(rect.width() / 16.0, rect.height() / 16.0);
    DrawImage(*painter, FIndex);
    painter->restore();
  }

  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
    return QPixmap::fromImage(Render(size, mode));
  }

  QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    // Size 16 x 16 at scale 2 gives 32 x 32 pixels; the ratio set afterwards makes the pixmap
    // count as 16 x 16 again in layouts.
    QPixmap pixmap = QPixmap::fromImage(Render(size * scale, mode));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
  }

  // QIcon asks for a copy when a shared icon is about to be changed. The index is the engine's
  // whole state, so a new engine with it is a full copy.
  QIconEngine *clone() const override { return new TToolIconEngine(FIndex); }
  // The key names the kind of engine and is the same for each image, so it cannot tell two icons
  // apart.
  QString key() const override { return QStringLiteral("hushleaf-tool"); }
  // These sizes are only an offer to callers that ask; any other size is drawn just as well.
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
  }

private:
  QImage Render(const QSize &size, QIcon::Mode mode) const {
    // An empty size would give a null image, on which no painter can start, so at least one pixel
    // is made.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The painter lives in a block of its own, so it has finished before the pixels are changed
      // or the image is returned.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(image.width() / 16.0, image.height() / 16.0);
      DrawImage(painter, FIndex);
    }
    if (mode == QIcon::Disabled) {
      for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          // The stored channels are already multiplied by alpha, so they are taken back to plain
          // colour first and multiplied again at the end. The grey runs from 128 for black to 128
          // + 255 / 3 = 213 for white, which flattens the contrast, and the halved alpha, 255
          // becoming 127, lets the background through. Transparent pixels stay transparent.
          const QColor c = QColor::fromRgba(qUnpremultiply(line[x]));
          const int grey = 128 + qGray(c.rgb()) / 3;
          line[x] = qPremultiply(qRgba(grey, grey, grey, c.alpha() / 2));
        }
      }
    }
    return image;
  }

  int FIndex;
};

} // namespace

// The QIcon owns the engine and deletes it. An index without a drawing of its own gives the
// placeholder.
QIcon ToolImage(int index) {
  return QIcon(new TToolIconEngine(index));
}

// The image for index i is at position i, so the list can be indexed with the same constants as
// DrawImage.
QList<QIcon> CreateToolImages() {
  QList<QIcon> images;
  images.reserve(ToolImageCount);
  for (int i = 0; i < ToolImageCount; ++i)
    images.append(ToolImage(i));
  return images;
}

QIcon ApplicationIcon() {
  // Registers the compiled-in resources before the path is looked up; from a static library they
  // may not register themselves. The macro must not be used inside a namespace, so this function
  // has to stay outside one.
  Q_INIT_RESOURCE(icons);
  // The SVG needs Qt's SVG icon plugin; the same leaf drawn in code stands in without it.
  QIcon icon(QString::fromLatin1(ApplicationIconResource));
  // An icon made from a file name is not null even when the file cannot be read, so a pixmap is
  // requested to see whether it really draws.
  if (!icon.pixmap(QSize(32, 32)).isNull())
    return icon;
  return QIcon(new TToolIconEngine(AppIconIndex));
}
