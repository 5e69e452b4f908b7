// SPDX-License-Identifier: MIT
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// A path as the file system spells it: its bytes are kept as they are, so a
// folder whose name is not valid text is still the same folder. Text paths
// (a test's temporary folder) are encoded once, on the way in.
class FilePath {
public:
    FilePath() = default;
    FilePath(QByteArray bytes) : bytes_(std::move(bytes)) {}
    FilePath(const char *bytes) : bytes_(bytes) {}
    FilePath(const QString &path) : bytes_(QFile::encodeName(path)) {}

    const QByteArray &bytes() const { return bytes_; }
    // For messages only: bytes that are not text show as replacement marks.
    QString shown() const { return QFile::decodeName(bytes_); }
    bool operator==(const FilePath &other) const { return bytes_ == other.bytes_; }

private:
    QByteArray bytes_;
};
