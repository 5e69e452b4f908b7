// SPDX-License-Identifier: MIT
#pragma once
#include <QString>

// What shows an error that left an event handler. The program's is a message
// box; tests hand in one that records.
class ErrorDisplay {
public:
    virtual ~ErrorDisplay() = default;
    virtual void show(const QString &title, const QString &text) = 0;
};

// Modal box, stop icon, OK button.
class MessageBoxErrorDisplay : public ErrorDisplay {
public:
    void show(const QString &title, const QString &text) override;
};

// The title of the program's messages, from the executable's name: the part
// before its first dot, lower-cased after the first letter ("ponto" stays
// "ponto", "PONTO.BIN" gives "Ponto"). By default the running executable's.
QString programTitle(const QString &executable = QString());

// The text as shown: a full stop is added when it ends without one.
QString errorText(const QString &message);
