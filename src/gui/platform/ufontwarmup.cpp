#include "gui/platform/ufontwarmup.h"

#include <QCoreApplication>
#include <QTextLayout>
#include <QTimer>

#include <cstddef>

namespace {

// One character of each script a notebook commonly holds that a Latin font may lack. Qt keeps a
// fallback list per font and script, so one character stands for its script. Where no installed
// font has the script, the whole list is asked (up to about 10 ms a character on a machine with 200
// font families); where one has it, a few families.
constexpr char32_t Characters[] = {U'\u00E9', U'\u0101', U'\u03B1',     U'\u0436',    U'\u05D0',
                                   U'\u0639', U'\u0915', U'\u0E01',     U'\u10D0',    U'\u4E2D',
                                   U'\u3042', U'\u30A2', U'\uD55C',     U'\u2192',    U'\u2211',
                                   U'\u2605', U'\u2713', U'\U0001F600', U'\U0001F44D'};
constexpr std::size_t CharacterCount = sizeof Characters / sizeof Characters[0];

class TFallbackPreparer : public QObject {
public:
  explicit TFallbackPreparer(QList<QFont> fonts)
      : QObject(QCoreApplication::instance()), FFonts(std::move(fonts)) {
    FTimer.setSingleShot(true);
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &TFallbackPreparer::Step);
    FTimer.start();
  }

private:
  void Step() {
    if (FFont >= static_cast<std::size_t>(FFonts.size())) {
      deleteLater();
      return;
    }
    const char32_t character = Characters[FCharacter];
    QTextLayout layout(QString::fromUcs4(&character, 1), FFonts.at(static_cast<qsizetype>(FFont)));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    if (++FCharacter == CharacterCount) {
      FCharacter = 0;
      ++FFont;
    }
    FTimer.start();
  }

  QList<QFont> FFonts;
  std::size_t FFont = 0, FCharacter = 0;
  QTimer FTimer;
};

} // namespace

void PrepareFallbackFonts(const QList<QFont> &fonts) {
  static bool started = false;
  if (started || !QCoreApplication::instance())
    return;
  started = true;
  new TFallbackPreparer(fonts);
}
