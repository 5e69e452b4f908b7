// SPDX-License-Identifier: MIT
#pragma once
#include "storage/FilePath.h"

#include <QString>
#include <functional>

// The departure-time file: one line, at most 10 characters, CR LF, one byte
// per character (Latin-1). Every failed step throws EInOutError. Only regular
// files are read or written: a pipe, socket, device or folder at the path, or
// where its links lead, is refused without being opened for use, and so is a
// link another user may have put there (see TrustedLinks.h). A save and a
// read each hold the user's lock (SaveLock.h), so that a read never sees half
// a save; while another of the user's processes keeps it, the step fails at
// once ("em uso por outro programa").

// ponto/arqtxt.doc in the user's home: HOME when it is an absolute path,
// otherwise the home the password database gives. Empty when neither has one.
FilePath departureFilePath();

// Writes the text cut to 10 characters over the file where it lies, or into
// a new file, as an open for writing by this user would allow; a file with no
// write bit is refused even to root. The file keeps its inode, owner, mode,
// links, access list and extended attributes. A failure leaves the previous
// line, or no file where there was none. The folder must exist.
void GravarHora(const FilePath &path, const QString &text);

// Reads the first line (up to 10 characters) and hands it over while the file
// is still open, then closes it.
void LerHora(const FilePath &path, const std::function<void(const QString &)> &handOver);
