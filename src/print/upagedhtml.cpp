#include "print/upagedhtml.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace {

// The bottom of block's first line, in document coordinates.
double FirstLineBottom(const QTextDocument &doc, const QTextBlock &block) {
  const QRectF box = doc.documentLayout()->blockBoundingRect(block);
  const QTextLayout *layout = block.layout();
  if (!layout || layout->lineCount() == 0)
    return box.bottom();
  return box.top() + layout->lineAt(0).rect().bottom();
}

// A heading whose next block starts on a later page goes to that page too. The layout only ever
// moves things down, so one pass from the top settles every heading.
void KeepHeadingsWithNext(QTextDocument &doc, double pageHeight) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    const QTextBlock next = block.next();
    if (format.headingLevel() == 0 || !next.isValid() ||
        format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
      continue;
    const double top = doc.documentLayout()->blockBoundingRect(block).top();
    const int headingPage = static_cast<int>(std::floor(top / pageHeight));
    const int nextPage = static_cast<int>(std::floor(FirstLineBottom(doc, next) / pageHeight));
    if (nextPage > headingPage) {
      format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(block).setBlockFormat(format);
      // The layout moves what follows only when told that all of it changed.
      doc.markContentsDirty(block.position(), doc.characterCount() - block.position());
    }
  }
}

// Where md4c wrote a task box; Qt's rich text shows no form fields.
constexpr std::string_view KUncheckedBox =
    "<input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled>";
constexpr std::string_view KCheckedBox =
    "<input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled checked>";
// Stand-ins for the boxes between the page's text and the document's list markers.
constexpr char16_t KUncheckedMark = u'\u2610', KCheckedMark = u'\u2611';

void ReplaceAll(std::string &text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The page in the words Qt's rich text knows: strikethrough as <s>, task boxes as marks.
std::string AsQtRichText(const std::string &html) {
  std::string out = html;
  ReplaceAll(out, "<del>", "<s>");
  ReplaceAll(out, "</del>", "</s>");
  ReplaceAll(out, KCheckedBox, "\u2611");
  ReplaceAll(out, KUncheckedBox, "\u2610");
  return out;
}

// A list item that starts with a mark gets the checked or unchecked box Qt draws for task
// lists in place of its bullet, and loses the mark.
void DrawTaskBoxes(QTextDocument &doc) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    if (!block.textList() || text.isEmpty() ||
        (text[0] != QChar(KUncheckedMark) && text[0] != QChar(KCheckedMark)))
      continue;
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    format.setMarker(text[0] == QChar(KCheckedMark) ? QTextBlockFormat::MarkerType::Checked
                                                    : QTextBlockFormat::MarkerType::Unchecked);
    cursor.setBlockFormat(format);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor,
                        text.size() > 1 && text[1] == QLatin1Char(' ') ? 2 : 1);
    cursor.removeSelectedText();
  }
}

} // namespace

QPageSize::PageSizeId PaperForLocale(const QLocale &locale) {
  static const QLocale::Territory letter[] = {
      QLocale::UnitedStates, QLocale::Canada,    QLocale::Mexico,     QLocale::Philippines,
      QLocale::Chile,        QLocale::Colombia,  QLocale::Venezuela,  QLocale::PuertoRico,
      QLocale::Guatemala,    QLocale::CostaRica, QLocale::ElSalvador, QLocale::Panama};
  if (locale.measurementSystem() == QLocale::ImperialUSSystem ||
      std::find(std::begin(letter), std::end(letter), locale.territory()) != std::end(letter))
    return QPageSize::Letter;
  return QPageSize::A4;
}

std::unique_ptr<QTextDocument> PrintableDocument(const std::string &html) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setHtml(QString::fromStdString(AsQtRichText(html)));
  DrawTaskBoxes(*doc);
  return doc;
}

int PrintPages(QTextDocument &doc, QPagedPaintDevice &device) {
  QPainter painter;
  if (!painter.begin(&device))
    throw std::runtime_error("the pages cannot be painted");
  doc.documentLayout()->setPaintDevice(&device);
  const QFont numberFont = doc.defaultFont();
  const QFontMetricsF metrics(numberFont, &device);
  const QSizeF area(device.width(), device.height());
  const QSizeF page(area.width(), area.height() - 2 * metrics.height());
  doc.setPageSize(page);
  KeepHeadingsWithNext(doc, page.height());
  const int pages = doc.pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0)
      device.newPage();
    painter.save();
    painter.translate(0, -i * page.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(QPointF(0, i * page.height()), page);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setFont(numberFont);
    painter.drawText(QRectF(0, area.height() - metrics.height(), area.width(), metrics.height()),
                     Qt::AlignHCenter, QString::number(i + 1));
  }
  painter.end();
  return pages;
}

QByteArray PdfBytes(const std::string &html, const QString &title,
                    QPageSize::PageSizeId paperSize) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Hushleaf"));
    writer.setPageSize(QPageSize(paperSize));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    const std::unique_ptr<QTextDocument> doc = PrintableDocument(html);
    PrintPages(*doc, writer);
  }
  return bytes;
}
