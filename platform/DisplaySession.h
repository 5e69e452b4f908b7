#pragma once

// On a Wayland session a program can neither place its window nor keep it on
// top. When XWayland is there and the user chose no Qt platform, run on X11.
// Call before the application object exists.
void PreferX11OnWayland();
