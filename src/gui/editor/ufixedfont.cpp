/*
 * Picks a monospaced font by measuring glyphs. FixedPitchFont() passes the installed families and
 * the desktop's choice to ChooseFixedPitchFont(), which takes Consolas by name alone and puts
 * other fonts through HasEqualAdvances().
 */
#include "gui/editor/ufixedfont.h"

#include <QFontDatabase>
#include <QFontMetricsF>

bool HasEqualAdvances(const QFont &font) {
  const QFontMetricsF metrics(font);
  const qreal narrow = metrics.horizontalAdvance(u'i');
  // Without the test for more than zero, a font reporting no widths at all would pass as three
  // equal zeros.
  return narrow > 0 && narrow == metrics.horizontalAdvance(u'W') &&
         narrow == metrics.horizontalAdvance(u'm');
}

QFont ChooseFixedPitchFont(const QStringList &families, const QFont &systemFixed) {
  QFont font;
  if (families.contains(QStringLiteral("Consolas"), Qt::CaseInsensitive)) {
    font = QFont(QStringLiteral("Consolas"));
  } else if (HasEqualAdvances(systemFixed)) {
    font = systemFixed;
  } else {
    // The desktop's choice is not monospaced after all: take one that is, rather than an editor
    // whose columns do not line up.
    static const char *const Known[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono",
                                        "Noto Mono",        "Courier New",     "FreeMono"};
    QStringList candidates;
    for (const char *name : Known)
      if (families.contains(QLatin1String(name), Qt::CaseInsensitive))
        candidates << QLatin1String(name);
    // Well-known families may appear twice now; the first that measures equal ends the search, so
    // the order is what counts.
    candidates << families;
    // This stays the answer when no candidate has equal advances.
    font = systemFixed;
    for (const QString &family : candidates) {
      const QFont candidate(family);
      if (HasEqualAdvances(candidate)) {
        font = candidate;
        break;
      }
    }
  }
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

QFont FixedPitchFont() {
  return ChooseFixedPitchFont(QFontDatabase::families(),
                              QFontDatabase::systemFont(QFontDatabase::FixedFont));
}
