#include "platform/PixmapCache.h"

#include <QPixmapCache>

void DrawWithoutPixmapCache() { QPixmapCache::setCacheLimit(0); }
