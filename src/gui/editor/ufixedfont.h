#pragma once
// The fixed-pitch font of the editors and of fields that show passwords or armored text.

#include <QFont>
#include <QStringList>

// Whether "i", "W" and "m" take the same advance in font: what the user sees of a fixed-pitch
// font. Qt's own fixed-pitch flag is false for some monospaced fonts (Noto Sans Mono).
bool HasEqualAdvances(const QFont &font);

// "Consolas" when families lists it; otherwise systemFixed when its glyphs really have equal
// advances; otherwise the first installed family that has them (well-known monospaced families
// first). The font asks for the monospace style either way.
QFont ChooseFixedPitchFont(const QStringList &families, const QFont &systemFixed);
// The same for the fonts installed here and the system's fixed-pitch font.
QFont FixedPitchFont();
