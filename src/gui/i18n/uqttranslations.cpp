#include "gui/i18n/uqttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool LoadQtTranslations(const std::string &code) {
  // Dates and numbers that Qt writes (a backup's date) follow the language too.
  QLocale::setDefault(code == "de" ? QLocale(QLocale::German, QLocale::Germany)
                                   : QLocale::system());
  // The translator belongs to the application object, which deletes it when it goes.
  static QPointer<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  if (code != "de")
    return true;
  auto *translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_de"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  installed = translator;
  return true;
}
