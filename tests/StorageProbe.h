// SPDX-License-Identifier: MIT
#pragma once
// What the storage tests share: the probe process that runs one save or read
// (as another user, under a watchdog) and a view of a folder tree that opens
// nothing but regular files.
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace storage_probe {

// The user a rights check runs as: nobody when the tests run as root.
constexpr uid_t nobody = 65534;

// Runtime folders of the test's own, private as a user's is: the lock every
// save and read takes lies there, away from other tests and from a running
// program. The test process and the probes it starts use the first; probes
// run as nobody use one of nobody's.
class RuntimeFolders {
public:
    RuntimeFolders()
    {
        // QTemporaryDir makes its folder for its owner alone.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own_.path()));
        if (::geteuid() == 0 && ::chown(QFile::encodeName(nobodys_.path()).constData(), nobody, nobody) == 0)
            nobodysFolder() = nobodys_.path();
    }
    bool isValid() const { return own_.isValid() && nobodys_.isValid(); }
    QString own() const { return own_.path(); }
    static QString &nobodysFolder()
    {
        static QString folder;
        return folder;
    }

private:
    QTemporaryDir own_;
    QTemporaryDir nobodys_;
};

struct Run {
    bool finished = false; // false: still running after the watchdog's limit
    bool ok = false;
    int code = 0;
    QString text; // what was read, or the error message
};

// `args` as storage_probe takes them; `asNobody` runs it under setpriv.
inline Run run(const QStringList &args, bool asNobody = false)
{
    QString program = QStringLiteral(STORAGE_PROBE);
    QStringList arguments = args;
    if (asNobody) {
        arguments.prepend(program);
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                        QStringLiteral("--clear-groups")}
            + arguments;
        program = QStringLiteral("setpriv");
    }
    QProcess probe;
    if (asNobody) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolders::nobodysFolder());
        probe.setProcessEnvironment(environment);
    }
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(program, arguments);
    Run result;
    // A watchdog, not a timing: a step that never returns is killed here.
    if (!probe.waitForFinished(20000)) {
        probe.kill();
        probe.waitForFinished();
        return result;
    }
    result.finished = true;
    const QByteArray out = probe.readAllStandardOutput();
    const qsizetype eol = out.indexOf('\n');
    const QByteArray status = out.left(eol);
    result.text = QString::fromUtf8(out.mid(eol + 1));
    result.ok = probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 && status == "ok";
    if (status.startsWith("error "))
        result.code = status.mid(6).toInt();
    return result;
}

// Every entry under `root` with its type, mode, owner, links and, for
// regular files and links only, content or target: pipes and devices are
// never opened.
inline QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(bytes.constData(), &st) != 0)
            continue;
        QByteArray value = QByteArray::number(uint(st.st_mode), 8) + ' ' + QByteArray::number(st.st_uid) + ':'
            + QByteArray::number(st.st_gid) + " n" + QByteArray::number(qulonglong(st.st_nlink)) + ' ';
        if (S_ISREG(st.st_mode)) {
            QFile file(path);
            value += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(bytes.constData(), target, sizeof target);
            value += "-> " + QByteArray(target, length > 0 ? int(length) : 0);
        }
        entries.insert(QDir(root).relativeFilePath(path), value);
    }
    return entries;
}

} // namespace storage_probe
