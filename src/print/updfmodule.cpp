// The entry point hushleaf-cli looks up in hushleaf-pdf.so (cli/ucliexportpage.cpp).
#include "print/upagedhtml.h"

#include <QGuiApplication>
#include <QLocale>

#include <exception>
#include <memory>
#include <string>

extern "C" __attribute__((visibility("default"))) bool HushleafPdfFromHtml(const std::string &html,
                                                                           const std::string &title,
                                                                           std::string &pdf,
                                                                           std::string &error) {
  try {
    // Fonts and painting need the GUI module running; no window is shown, so no display either.
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
      // The tool's standard error is for its own messages, not the toolkit's remarks.
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
      qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "hushleaf-cli";
      static char *argv[] = {name, nullptr};
      app = std::make_unique<QGuiApplication>(argc, argv);
    }
    const QByteArray bytes =
        PdfBytes(html, QString::fromStdString(title), PaperForLocale(QLocale::system()));
    pdf.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
  } catch (const std::exception &e) {
    error = e.what();
    return false;
  }
}
