#pragma once
// Forms whose .ui files place each control by position are made to hold their texts in any
// language and font: a label whose text needs more room than its place grows, first wider (up to
// the next control on its row, or the form's margin), then taller with its text wrapped; the
// controls below it move down by as much, and the form grows with them.

#include <QSize>

class QLabel;
class QWidget;

// The room label's text needs in its font (wrapped to width where the label wraps).
QSize TextSizeOf(const QLabel &label, int width);

// Grows the labels that are direct children of form, top to bottom, as said above. Call once the
// texts are set and the form has its designed size.
void FitLabelsToTexts(QWidget *form);
