// SPDX-License-Identifier: MIT
#include "platform/QtWarnings.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// Drops messages by their prefix and hands the rest to the previous handler, or to stderr while
// passedOn is null.
QtMessageHandler passedOn = nullptr;

void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (passedOn) {
        passedOn(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

// A second call would store filter in passedOn, and filter would then call itself without end.
void holdBackRuntimeFolderWarnings() { passedOn = qInstallMessageHandler(filter); }
