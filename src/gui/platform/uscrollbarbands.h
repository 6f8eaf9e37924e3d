#pragma once
// Tall scroll bars drawn in bands.
//
// Qt's raster engine hands a fill of more than about a hundred scan lines to its thread pool in
// pieces and waits for them. A vertical scroll bar is such a fill several times over (groove,
// frame, handle), so every repaint of one wakes the pool's threads and waits for them: on a
// loaded or virtual machine that costs far more than drawing the few thousand pixels here. Drawn
// in bands of fewer lines, with the same pixels, the fills stay on the drawing thread.

class QAbstractScrollArea;

// Gives the view's vertical scroll bar (the one it has now) a style that draws it in bands, and
// otherwise as the application's style does. A horizontal one is too low to need it.
void DrawScrollBarInBands(QAbstractScrollArea *area);
