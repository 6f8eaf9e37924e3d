/*
 * Measures the text of a form's labels and enlarges label and form where it does not fit. Labels
 * go from top to bottom, so each is measured after growth above has moved it.
 */
#include "gui/platform/ulabelfit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Gap = 6;        // between a grown label and the control beside it
constexpr int MaxMargin = 12; // the form's right margin, at most

bool IsRichText(const QLabel &label) {
  return label.textFormat() == Qt::RichText ||
         (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

bool RowsOverlap(const QRect &a, const QRect &b) {
  return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The right edge a label may grow to: the next control on its row, or the form's margin.
int RightLimit(const QLabel &label, const QWidget &form) {
  // In a form 420 wide, a label at x 20 may reach 408, one at x 5 may reach 415.
  int limit = form.width() - std::min(label.x(), MaxMargin);
  // isHidden() tells only of controls hidden themselves, so this also works before the form is
  // shown.
  for (const QWidget *other : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (other != &label && !other->isHidden() && other->x() >= label.geometry().right() &&
        RowsOverlap(other->geometry(), label.geometry()))
      limit = std::min(limit, other->x() - Gap);
  // Keeps a label from shrinking when its neighbour is nearer than Gap.
  return std::max(limit, label.geometry().right() + 1);
}

} // namespace

QSize TextSizeOf(const QLabel &label, int width) {
  const int margin = 2 * label.margin() + label.frameWidth() * 2;
  const int room = std::max(1, width - margin);
  if (IsRichText(label)) {
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label.font());
    document.setHtml(label.text());
    if (label.wordWrap())
      document.setTextWidth(room);
    return QSize(static_cast<int>(std::ceil(document.idealWidth())) + margin,
                 static_cast<int>(std::ceil(document.size().height())) + margin);
  }
  const int wrap = label.wordWrap() ? Qt::TextWordWrap : 0;
  // Without wrapping, the huge box leaves the width unbounded; a mnemonic's & is not measured as a
  // character.
  const QRect bounds =
      QFontMetrics(label.font())
          .boundingRect(QRect(0, 0, label.wordWrap() ? room : 100000, 100000),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | wrap, label.text());
  return bounds.size() + QSize(margin, margin);
}

void FitLabelsToTexts(QWidget *form) {
  QList<QLabel *> labels = form->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
  std::sort(labels.begin(), labels.end(),
            [](const QLabel *a, const QLabel *b) { return a->y() < b->y(); });
  const bool fixed = form->minimumSize() == form->maximumSize();
  for (QLabel *label : labels) {
    // Polishing may change the font, so it must come before measuring.
    label->ensurePolished();
    if (label->text().isEmpty() || !label->pixmap().isNull())
      continue;
    QRect place = label->geometry();
    QSize needed = TextSizeOf(*label, place.width());
    // With left 10, width 100, text 150 and limit 129, the label becomes 120 wide, then wraps and
    // is measured again for its height.
    if (needed.width() > place.width()) {
      place.setRight(std::min(place.left() + needed.width() - 1, RightLimit(*label, *form)));
      if (needed.width() > place.width())
        label->setWordWrap(true);
      needed = TextSizeOf(*label, place.width());
    }
    const int grow = std::max(0, needed.height() - place.height());
    place.setHeight(place.height() + grow);
    label->setGeometry(place);
    if (grow == 0)
      continue;
    // Whatever starts below the label's old bottom moves down with the growth.
    const int below = place.bottom() - grow;
    // A label at y 20 grown from 16 to 32 has its old bottom at 35: controls from y 36 on move by
    // 16, those beside it stay.
    for (QWidget *other : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      if (other != label && other->y() > below)
        other->move(other->x(), other->y() + grow);
    // A plain resize could not exceed a fixed form's maximum size.
    if (fixed)
      form->setFixedSize(form->width(), form->height() + grow);
    else
      form->resize(form->width(), form->height() + grow);
  }
}
