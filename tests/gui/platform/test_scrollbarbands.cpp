#include "gui/platform/uscrollbarbands.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A view whose vertical scroll bar is `height` pixels high, at `position` of its range.
struct TScrolledView {
  QScrollArea Area;
  TScrolledView(int height, double position) {
    auto *content = new QWidget;
    content->setFixedSize(100, height * 6);
    Area.setWidget(content);
    Area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Area.resize(120, height + 2 * Area.frameWidth());
    Area.show();
    QScrollBar *bar = Area.verticalScrollBar();
    bar->setValue(static_cast<int>(bar->maximum() * position));
  }
  QImage Picture() { return Area.verticalScrollBar()->grab().toImage(); }
};

// Heights of one band, one line more, two whole bands and a window's worth with a part band at
// the end; the handle at the top, in the middle and at the end.
TEST(ScrollBarBands, DrawTheSamePixelsAsTheStyleDoes) {
  for (const int height : {40, 96, 190, 746})
    for (const double position : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE(::testing::Message() << height << " pixels at " << position);
      TScrolledView plain(height, position);
      TScrolledView banded(height, position);
      DrawScrollBarInBands(&banded.Area);
      const QImage expected = plain.Picture();
      const QImage drawn = banded.Picture();
      ASSERT_GE(expected.height(), height - 2);
      EXPECT_EQ(drawn, expected);
      EXPECT_NE(banded.Area.verticalScrollBar()->style(), plain.Area.verticalScrollBar()->style());
    }
}

} // namespace
