// SPDX-License-Identifier: MIT
// Runs one save or read of the departure-time file in a process of its own, so
// that a test can run it as another user or kill it when it hangs.
//   storage_probe save <path> <text>   |   storage_probe read <path>
// Prints "ok" and the text read, or "error <code>" and the message; the path
// is taken byte for byte.
#include "storage/ArquivoHora.h"
#include "logic/Errors.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool save = argc == 4 && std::strcmp(argv[1], "save") == 0;
    const bool read = argc == 3 && std::strcmp(argv[1], "read") == 0;
    if (!save && !read) {
        std::fprintf(stderr, "usage: %s save <path> <text> | read <path>\n", argv[0]);
        return 2;
    }
    const FilePath path{QByteArray(argv[2])};
    try {
        QString handed;
        if (save)
            GravarHora(path, QString::fromUtf8(argv[3]));
        else
            LerHora(path, [&](const QString &text) { handed = text; });
        std::printf("ok\n%s", handed.toUtf8().constData());
        return 0;
    } catch (const EInOutError &error) {
        std::printf("error %d\n%s", error.errorCode, error.what());
        return 1;
    }
}
