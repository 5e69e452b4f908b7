#pragma once

// On a Wayland session a program can neither place its window nor keep it on
// top. When XWayland is there and the user chose no Qt platform, run on X11.
// Call before the application object exists.
void preferX11OnWayland();

// Qt's X11 back end uploads each repaint through shared memory and is woken
// again by the completion event: for a clock that repaints once a second
// that doubles the idle wake-ups. A small window loses nothing by sending its
// pixels over the socket. Respects a choice the user made. Call before the
// application object exists.
void avoidSharedMemoryRepaints();
