#pragma once
// Fonts made ready before they are needed.
//
// Text in a script the chosen font lacks (Greek, Cyrillic, Chinese, emoji, ...) is drawn with a
// fallback font, and the first character of each script makes Qt ask fontconfig about one
// fallback family after another and load the one that has it: tens of milliseconds, once per
// font, on the user-interface thread, at the moment a notebook is first shown. This asks the
// same questions beforehand, one character at a time between events, for the fonts the window
// shows text in. Qt keeps the answers per thread, so this runs on the user-interface thread.

#include <QFont>
#include <QList>

// Starts (once per program) asking for one character of each common script in each of the fonts,
// a character per turn of the event loop.
void PrepareFallbackFonts(const QList<QFont> &fonts);
