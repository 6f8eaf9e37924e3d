// The page on paper: the paper size from the locale, and PDF pages that are numbered and never end
// with a heading whose text starts on the next page.
#include "core/export/uhtmlexport.h"
#include "print/upagedhtml.h"
#include "support/tempdir.h"

#include <QLocale>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

namespace {

TEST(PagedHtml, PaperFollowsTheLocale) {
  const struct {
    const char *Locale;
    QPageSize::PageSizeId Paper;
  } cases[] = {{"en_US", QPageSize::Letter}, {"es_MX", QPageSize::Letter},
               {"fr_CA", QPageSize::Letter}, {"de_DE", QPageSize::A4},
               {"en_GB", QPageSize::A4},     {"ja_JP", QPageSize::A4}};
  for (const auto &item : cases)
    EXPECT_EQ(PaperForLocale(QLocale(QString::fromLatin1(item.Locale))), item.Paper) << item.Locale;
}

// The text of each page, as pdftotext reads it.
std::vector<std::vector<std::string>> PageLines(const QByteArray &pdf) {
  TTempDir dir;
  const std::string file = dir.File("pages.pdf");
  std::ofstream(file, std::ios::binary).write(pdf.constData(), pdf.size());
  QProcess reader;
  reader.start(QStringLiteral("pdftotext"), {QString::fromStdString(file), QStringLiteral("-")});
  EXPECT_TRUE(reader.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
  const std::string text = reader.readAllStandardOutput().toStdString();
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  for (const char c : text) {
    if (c == '\f') {
      pages.emplace_back();
    } else if (c == '\n') {
      if (!line.empty())
        pages.back().push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  while (!pages.empty() && pages.back().empty())
    pages.pop_back();
  return pages;
}

TEST(PagedHtml, PagesAreNumberedAndNoHeadingEndsAPage) {
  // Bodies of many lengths, so that headings fall at every height of a page.
  TEntryTreeNode root("");
  std::vector<const TEntryTreeNode *> tops;
  for (int i = 0; i < 40; ++i) {
    auto entry = std::make_unique<TEntryTreeNode>("Title " + std::to_string(i));
    for (int k = 0; k <= (i * 5) % 11; ++k)
      entry->Content += "line " + std::to_string(k) + " of " + std::to_string(i) + "\n\n";
    tops.push_back(root.AddChild(std::move(entry)));
  }
  const QByteArray pdf = PdfBytes(ExportHtml(root, tops, {"t", {}}), "t", QPageSize::A4);
  ASSERT_TRUE(pdf.startsWith("%PDF-"));
  const auto pages = PageLines(pdf);
  ASSERT_GT(pages.size(), 3u);
  std::map<std::string, int> titles;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::vector<std::string> &lines = pages[p];
    ASSERT_GE(lines.size(), 2u) << "page " << p + 1;
    EXPECT_EQ(lines.back(), std::to_string(p + 1));
    bool body = false;
    for (const std::string &line : lines) {
      body = body || line.rfind("line ", 0) == 0;
      if (line.rfind("Title ", 0) == 0)
        ++titles[line];
    }
    // On the pages of the entries (past the table of contents) the last text is a body's.
    if (body) {
      EXPECT_EQ(lines[lines.size() - 2].rfind("line ", 0), 0u)
          << "page " << p + 1 << " ends with " << lines[lines.size() - 2];
    }
  }
  // Each title once in the contents and once as its entry's heading.
  for (const TEntryTreeNode *entry : tops)
    EXPECT_EQ(titles[entry->Title], 2) << entry->Title;
}

// Qt's rich text has no form fields and no <del>: task boxes become the boxes Qt draws for list
// items, struck text is struck through, and the rest of the list keeps its bullets.
TEST(PagedHtml, TaskBoxesAndStrikethroughArePrinted) {
  TEntryTreeNode root("");
  TEntryTreeNode *entry = root.AddChild(std::make_unique<TEntryTreeNode>("T"));
  entry->Content = "- [x] done\n- [ ] open\n- plain [ ] box\n\n~~gone~~ kept\n";
  const std::unique_ptr<QTextDocument> doc =
      PrintableDocument(ExportHtml(root, {entry}, {"t", {}}));
  std::map<QString, QTextBlockFormat::MarkerType> markers;
  bool struck = false, keptPlain = false;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block.textList())
      markers[block.text()] = block.blockFormat().marker();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.text() == QStringLiteral("gone"))
        struck = fragment.charFormat().fontStrikeOut();
      if (fragment.text().contains(QStringLiteral("kept")))
        keptPlain = !fragment.charFormat().fontStrikeOut();
    }
  }
  using TMarker = QTextBlockFormat::MarkerType;
  const std::map<QString, TMarker> expected = {{"T", TMarker::NoMarker}, // the contents' list
                                               {"done", TMarker::Checked},
                                               {"open", TMarker::Unchecked},
                                               {"plain [ ] box", TMarker::NoMarker}};
  EXPECT_EQ(markers, expected);
  EXPECT_TRUE(struck);
  EXPECT_TRUE(keptPlain);
}

} // namespace
