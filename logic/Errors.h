// SPDX-License-Identifier: MIT
#pragma once
// The program's failures are exceptions; the application catches them in one
// place and shows them (see Application.h).
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Text that is not a time of day.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A failed file step; `errorCode` is the system's errno.
class EInOutError : public Exception {
public:
    EInOutError(int code, QString message) : Exception(std::move(message)), errorCode(code) {}
    int errorCode;
};
