// Renders the application's SVG icon to the PNG sizes of the hicolor icon theme, at build time.
// Usage: hushleaf-iconrender SVG OUTDIR SIZE...  (writes OUTDIR/SIZExSIZE.png)
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SVG OUTDIR SIZE...\n", argv[0]);
    return 2;
  }
  // The SVG icon engine plugin draws the artwork at each size.
  const QIcon icon(QString::fromLocal8Bit(argv[1]));
  if (icon.isNull() || (icon.availableSizes().isEmpty() && icon.pixmap(16, 16).isNull())) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLatin1(argv[i]).toInt();
    const QPixmap image = icon.pixmap(size, size);
    const QString file =
        QStringLiteral("%1/%2x%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    if (image.width() != size || !image.save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
