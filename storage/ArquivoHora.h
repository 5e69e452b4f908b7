// SPDX-License-Identifier: MIT
#pragma once
#include "storage/FilePath.h"

#include <QString>
#include <functional>

// The departure-time file: one line, at most 10 characters, CR LF, one byte
// per character (Latin-1). Every failed step throws EInOutError. Only regular
// files are read or written: a pipe, socket, device or folder at the path, or
// where its links lead, is refused without being opened for use.

// ponto/arqtxt.doc in the user's home: HOME when it is an absolute path,
// otherwise the home the password database gives. Empty when neither has one.
FilePath departureFilePath();

// Replaces the file with the text cut to 10 characters, writing only what the
// user could open for writing; a failure leaves the previous file as it was.
// The folder must exist.
void GravarHora(const FilePath &path, const QString &text);

// Reads the first line (up to 10 characters) and hands it over while the file
// is still open, then closes it.
void LerHora(const FilePath &path, const std::function<void(const QString &)> &handOver);
