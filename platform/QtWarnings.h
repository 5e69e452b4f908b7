// SPDX-License-Identifier: MIT
#pragma once

// From here to the end of the program, Qt's own English lines about the
// user's runtime folder ("QStandardPaths: ...") are kept back; every other
// message goes on as before. Qt looks the folder up, and explains a refused
// one, while the application object is being built and again whenever it is
// asked for; the program reports what matters itself, once, in Portuguese
// (InstanceGuard::problem()). It must never hold back anything else, Qt's
// last words before it gives up (no display to connect to) least of all.
// Call it before the application object, once.
void holdBackRuntimeFolderWarnings();
