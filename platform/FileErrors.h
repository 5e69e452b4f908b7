#pragma once
// Checked file input and output: a failed system call on a file becomes an
// EInOutError carrying errno and a message that names the file and the cause.
#include "platform/Errors.h"

#include <QString>

// "Erro de E/S <code>: <cause naming path>". A missing file and a missing
// folder both come as ENOENT; the folder is looked at to tell them apart.
QString FileErrorMessage(int code, const QString &path);

[[noreturn]] void RaiseFileError(int code, const QString &path);

// Raises for errno when the step on `path` failed (`ok` false).
void CheckFileStep(bool ok, const QString &path);

// An existing file the user marked read-only (no write bit in its mode): it is
// refused as such for every user, root included.
[[noreturn]] void RaiseReadOnlyFile(const QString &path);
