#pragma once
// Qt's own texts (standard buttons, the input box, file dialogs, key names in shortcuts) in the
// program's language, from the translations Debian ships with Qt (qt6-translations-l10n).

#include <string>

// Installs Qt's German translation for the code "de", and removes it for any other code, so Qt's
// texts follow the catalogue (which is German only for "de"); the default locale (dates and
// numbers as Qt writes them) is German for "de" and the system's otherwise. Needs the application
// object.
// Returns false when the German file is missing or unreadable: Qt's texts then stay English.
bool LoadQtTranslations(const std::string &code);
