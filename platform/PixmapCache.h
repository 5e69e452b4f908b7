#pragma once

// Qt's pixmap cache looks itself over 30 s after anything was put into it,
// and the style puts in every button and box it paints: one more wake-up
// after each click for a program that otherwise wakes only for its clock.
// Without the cache those few small pictures are drawn again on the rare
// repaint instead.
void drawWithoutPixmapCache();
