#pragma once
// The exported HTML page (core/export/uhtmlexport.h) on paper: laid out in pages of the printer's
// or the PDF's size, numbered at the foot, no heading left alone at the foot of a page. Qt's GUI
// module without widgets, so the command-line tool can load it for one command.

#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <memory>
#include <string>

class QLocale;
class QPagedPaintDevice;
class QTextDocument;

// Letter where the locale's country uses it, A4 everywhere else.
QPageSize::PageSizeId PaperForLocale(const QLocale &locale);

// The page as a document to print.
std::unique_ptr<QTextDocument> PrintableDocument(const std::string &html);

// Lays doc out in pages of device and paints them, each with its number at the foot. Returns the
// number of pages.
int PrintPages(QTextDocument &doc, QPagedPaintDevice &device);

// The bytes of a PDF file of the page, on paper of paperSize.
QByteArray PdfBytes(const std::string &html, const QString &title, QPageSize::PageSizeId paperSize);
