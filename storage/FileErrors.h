// SPDX-License-Identifier: MIT
#pragma once
// Checked file input and output: a failed system call on a file becomes an
// EInOutError carrying errno and a message that names the file and the cause.
// Paths are the file system's own bytes; messages show them decoded.
#include "logic/Errors.h"

#include <QByteArray>
#include <QString>

// "Erro de E/S <code>: <cause naming path>". A missing file and a missing
// folder both come as ENOENT; the folder is looked at to tell them apart, and
// a link to nothing is named by where it points.
QString fileErrorMessage(int code, const QByteArray &path);

[[noreturn]] void raiseFileError(int code, const QByteArray &path);

// Raises for errno when the step on `path` failed (`ok` false).
void checkFileStep(bool ok, const QByteArray &path);

// An existing file the user marked read-only (no write bit in its mode): it is
// refused as such for every user, root included.
[[noreturn]] void raiseReadOnlyFile(const QByteArray &path);

// What `path` leads to is no regular file (a pipe, a socket, a device, a
// folder); `mode` is its st_mode. Reached through links, the message names
// both the entry and the link.
[[noreturn]] void raiseNotRegularFile(const QByteArray &path, unsigned mode);

// `link`, reached from `path` (or `path` itself), is a symbolic link of
// another user (`owner`) in a folder others may write in: it is not followed.
[[noreturn]] void raiseUntrustedLink(const QByteArray &path, const QByteArray &link, unsigned owner);

// A step on the folder itself failed (creating a file in it, opening it).
[[noreturn]] void raiseFolderError(int code, const QByteArray &folder);

// The folder that holds the entry `path` names: "." for a bare name, "/" for
// an entry of the root.
QByteArray folderOf(const QByteArray &path);
