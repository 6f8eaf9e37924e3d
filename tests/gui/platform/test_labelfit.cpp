// Forms placed by position grow to hold their labels' texts.
#include "gui/platform/ulabelfit.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(LabelFit, ALongLabelGrowsAndPushesWhatIsBelowItDown) {
  QDialog form;
  // A fixed size sets minimum and maximum alike, so both have to grow together for the form to
  // stay fixed.
  form.setFixedSize(200, 80);
  auto *label = new QLabel(&form);
  label->setGeometry(10, 10, 60, 4);
  label->setText(QStringLiteral("A label whose text is far too long for the place it was given"));
  auto *beside = new QLineEdit(&form);
  // Starts at x = 120 on the label's row, which limits how far the label can widen from x = 10.
  beside->setGeometry(120, 8, 70, 20);
  auto *below = new QPushButton(QStringLiteral("OK"), &form);
  below->setGeometry(10, 40, 80, 25);
  FitLabelsToTexts(&form);

  // Wider up to the control beside it, then wrapped and taller.
  EXPECT_LE(label->geometry().right(), beside->x());
  EXPECT_GT(label->width(), 60);
  EXPECT_TRUE(label->wordWrap());
  const QSize needed = TextSizeOf(*label, label->width());
  EXPECT_LE(needed.width(), label->width());
  EXPECT_LE(needed.height(), label->height());
  // The label began 4 pixels high. If it ends at 30, it has grown by 26, so the button moves from
  // 40 to 66 and the form from 80 to 106.
  const int grown = label->height() - 4;
  EXPECT_GT(grown, 0);
  EXPECT_EQ(below->y(), 40 + grown);
  EXPECT_EQ(beside->y(), 8) << "a control on the label's row stays";
  EXPECT_EQ(form.minimumSize(), QSize(200, 80 + grown));
  EXPECT_EQ(form.maximumSize(), form.minimumSize());
}

TEST(LabelFit, ALabelThatFitsStaysAsItIs) {
  QDialog form;
  form.resize(300, 100);
  auto *label = new QLabel(QStringLiteral("Short"), &form);
  // Far more room than the text needs; the label must not shrink to fit either.
  label->setGeometry(10, 10, 200, 60);
  FitLabelsToTexts(&form);
  EXPECT_EQ(label->geometry(), QRect(10, 10, 200, 60));
  EXPECT_FALSE(label->wordWrap());
  EXPECT_EQ(form.size(), QSize(300, 100));
}

} // namespace
