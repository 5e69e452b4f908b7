#pragma once

// Reading the font configuration (dozens of XML files, then the font caches)
// is the longest single step of start-up. Begun before the application
// object, on a thread of its own, it runs while the application connects to
// the display; Qt then finds it done. Call after any change to the
// environment, which fontconfig reads as it loads; it sets the locale the
// application object would.
void startFontWarmUp();

// Waits for it, if it was started. Call before anything looks at fonts.
void finishFontWarmUp();
