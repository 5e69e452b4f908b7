/*
 * Switches Qt's pixmap cache off program-wide through a zero limit.
 */
#include "platform/PixmapCache.h"

#include <QPixmapCache>

void drawWithoutPixmapCache() { QPixmapCache::setCacheLimit(0); }
