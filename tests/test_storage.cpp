// SPDX-License-Identifier: MIT
#include "storage/ArquivoHora.h"
#include "logic/Errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Is any descriptor of this process open on `path` or below it?
bool OpenUnder(const QString &path)
{
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target == wanted || target.startsWith(wanted + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Every entry under `root` with its mode and content, to show a failed step
// changed nothing.
QMap<QString, QByteArray> Snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        entries.insert(QDir(root).relativeFilePath(path),
            QByteArray::number(uint(st.st_mode), 8) + ':' + (S_ISDIR(st.st_mode) ? QByteArray() : ReadBytes(path)));
    }
    return entries;
}

std::optional<EInOutError> Failure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const EInOutError &error) {
        return error;
    }
    return std::nullopt;
}

// Runs `body` in a child process and returns its wait status; for what must
// not touch this process (resource limits, a crash).
int InChild(const std::function<int()> &body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

void LimitFileSize(rlim_t bytes)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

enum class Before { NoFolder, NoFile, FolderAtPath, ReadOnlyFile };

} // namespace

Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestStorage : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    QString folder_;
    QString file_;

private slots:
    void init()
    {
        QVERIFY(root_.isValid());
        folder_ = root_.filePath(QStringLiteral("ponto"));
        file_ = folder_ + QStringLiteral("/arqtxt.doc");
        QVERIFY(QDir(folder_).removeRecursively());
        QVERIFY(QDir().mkpath(folder_));
    }

    // The home as the system knows it, its bytes as they are.
    void pathUnderHome_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("home");
        QTest::addColumn<QByteArray>("expected"); // <pw>: the password database's home
        QTest::newRow("HOME") << std::optional<QByteArray>("/casa/ana") << QByteArray("/casa/ana/ponto/arqtxt.doc");
        QTest::newRow("trailing slash") << std::optional<QByteArray>("/casa/ana/") << QByteArray("/casa/ana/ponto/arqtxt.doc");
        QTest::newRow("root folder") << std::optional<QByteArray>("/") << QByteArray("/ponto/arqtxt.doc");
        QTest::newRow("not UTF-8 kept byte for byte")
            << std::optional<QByteArray>("/casa/jos\xe9") << QByteArray("/casa/jos\xe9/ponto/arqtxt.doc");
        QTest::newRow("unset") << std::optional<QByteArray>() << QByteArray("<pw>/ponto/arqtxt.doc");
        QTest::newRow("empty") << std::optional<QByteArray>("") << QByteArray("<pw>/ponto/arqtxt.doc");
        QTest::newRow("relative") << std::optional<QByteArray>("casa") << QByteArray("<pw>/ponto/arqtxt.doc");
    }
    void pathUnderHome()
    {
        QFETCH(std::optional<QByteArray>, home);
        QFETCH(QByteArray, expected);
        const passwd *user = ::getpwuid(::getuid());
        QVERIFY(user && user->pw_dir);
        QByteArray pw(user->pw_dir);
        if (pw.endsWith('/'))
            pw.chop(1);
        expected.replace("<pw>", pw);

        const QByteArray saved = qgetenv("HOME");
        const bool wasSet = qEnvironmentVariableIsSet("HOME");
        if (home)
            qputenv("HOME", *home);
        else
            qunsetenv("HOME");
        const QByteArray path = departureFilePath().bytes();
        if (wasSet)
            qputenv("HOME", saved);
        else
            qunsetenv("HOME");
        QCOMPARE(path, expected);
    }

    // A home whose name is not valid text is still found, written and read.
    void savesUnderHomeThatIsNotText()
    {
        const QByteArray home = QFile::encodeName(root_.path()) + "/jos\xe9";
        QVERIFY(::mkdir(home.constData(), 0700) == 0);
        QVERIFY(::mkdir((home + "/ponto").constData(), 0700) == 0);
        // QDir cannot name this folder to remove it.
        const auto removeHome = qScopeGuard([&] {
            ::unlink((home + "/ponto/arqtxt.doc").constData());
            ::rmdir((home + "/ponto").constData());
            ::rmdir(home.constData());
        });
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", home);
        const FilePath path = departureFilePath();
        qputenv("HOME", saved);

        GravarHora(path, QStringLiteral("18:00"));
        struct stat st {};
        QVERIFY(::stat((home + "/ponto/arqtxt.doc").constData(), &st) == 0);
        QCOMPARE(qint64(st.st_size), qint64(7));
        QString handed;
        LerHora(path, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("18:00"));

        // Gone, it is named as missing, shown with a mark for the odd byte.
        QVERIFY(::unlink((home + "/ponto/arqtxt.doc").constData()) == 0);
        const auto error = Failure([&] { LerHora(path, [](const QString &) {}); });
        QVERIFY(error);
        QCOMPARE(error->message(),
            QStringLiteral("Erro de E/S 2: arquivo %1/jos\uFFFD/ponto/arqtxt.doc não encontrado").arg(root_.path()));
    }

    void readsFirstLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as written") << QByteArray("18:00\r\n") << "18:00";
        QTest::newRow("no line end") << QByteArray("18:00") << "18:00";
        QTest::newRow("LF alone ends the line") << QByteArray("18:00\n13:00") << "18:00";
        QTest::newRow("longer line cut to 10") << QByteArray("17:45:30 extra\r\n") << "17:45:30 e";
        QTest::newRow("CR LF right after 10") << QByteArray("0123456789\r\n") << "0123456789";
        QTest::newRow("further lines ignored") << QByteArray("12:00\r\n13:00\r\n") << "12:00";
        QTest::newRow("Ctrl-Z ends the text") << QByteArray("09:\x1A" "30\r\n") << "09:";
        QTest::newRow("lone CR dropped") << QByteArray("18:\r00\r\n") << "18:00";
        QTest::newRow("lone CRs do not count") << QByteArray("\r1\r2\r3\r4\r5\r6\r7\r8\r9\r0\rX") << "1234567890";
        QTest::newRow("CR at end of file") << QByteArray("18:00\r") << "18:00";
        QTest::newRow("empty line") << QByteArray("\r\n18:00\r\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("Latin-1 byte") << QByteArray("\xE9t\xE9\r\n") << QString::fromUtf8("été");
    }
    void readsFirstLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        WriteBytes(file_, content);

        QStringList handed;
        bool openWhileHanded = false;
        LerHora(file_, [&](const QString &text) {
            handed << text;
            openWhileHanded = OpenUnder(file_);
        });
        QCOMPARE(handed, QStringList{expected});
        QVERIFY2(openWhileHanded, "the text must be handed over before the file is closed");
        QVERIFY(!OpenUnder(file_));
    }

    void readsHugeLineCheaply()
    {
        QFile file(file_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("17:45:30 extra");
        if (!file.resize(qint64(4) << 30))
            QSKIP("no sparse 4 GiB file here");
        file.close();

        QString handed;
        LerHora(file_, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("17:45:30 e"));
    }

    void writesOneLine_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("new file") << QByteArray() << "18:00" << QByteArray("18:00\r\n");
        QTest::newRow("blank hour") << QByteArray() << " 8:30" << QByteArray(" 8:30\r\n");
        QTest::newRow("cut to 10") << QByteArray() << "123456789012" << QByteArray("1234567890\r\n");
        QTest::newRow("empty text") << QByteArray() << "" << QByteArray("\r\n");
        QTest::newRow("Latin-1") << QByteArray() << QString::fromUtf8("été") << QByteArray("\xE9t\xE9\r\n");
        QTest::newRow("over longer content")
            << QByteArray("a much longer first line\r\nsecond\r\n") << "18:00" << QByteArray("18:00\r\n");
    }
    void writesOneLine()
    {
        QFETCH(QByteArray, previous);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        if (!previous.isNull())
            WriteBytes(file_, previous);

        GravarHora(file_, text);
        QCOMPARE(ReadBytes(file_), expected);
        QCOMPARE(QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("arqtxt.doc")});
        QVERIFY(!OpenUnder(folder_));
    }

    // Replacing the file must not lose what the user set on it.
    void keepsLinkAndMode()
    {
        const QString real = root_.filePath(QStringLiteral("real.doc"));
        WriteBytes(real, "17:30\r\n");
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QFile::link(real, file_));

        GravarHora(file_, QStringLiteral("18:00"));
        QVERIFY(QFileInfo(file_).isSymLink());
        QCOMPARE(ReadBytes(real), QByteArray("18:00\r\n"));
        QCOMPARE(QFile::permissions(real), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    void failsLeavingAllAsItWas_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // with <folder> and <file> filled in
        QTest::newRow("write, no folder")
            << Before::NoFolder << true << ENOENT << "Erro de E/S 2: pasta <folder> não encontrada";
        QTest::newRow("read, no folder")
            << Before::NoFolder << false << ENOENT << "Erro de E/S 2: pasta <folder> não encontrada";
        QTest::newRow("read, no file")
            << Before::NoFile << false << ENOENT << "Erro de E/S 2: arquivo <file> não encontrado";
        QTest::newRow("write, folder at path")
            << Before::FolderAtPath << true << EISDIR << "Erro de E/S 21: <file> é uma pasta";
        QTest::newRow("read, folder at path")
            << Before::FolderAtPath << false << EISDIR << "Erro de E/S 21: <file> é uma pasta";
        QTest::newRow("write, read-only file")
            << Before::ReadOnlyFile << true << EACCES << "Erro de E/S 13: arquivo <file> somente leitura";
    }
    void failsLeavingAllAsItWas()
    {
        QFETCH(Before, before);
        QFETCH(bool, writing);
        QFETCH(int, code);
        QFETCH(QString, message);
        switch (before) {
        case Before::NoFolder:
            QVERIFY(QDir(folder_).removeRecursively());
            break;
        case Before::NoFile:
            break;
        case Before::FolderAtPath:
            QVERIFY(QDir().mkdir(file_));
            break;
        case Before::ReadOnlyFile:
            WriteBytes(file_, "17:30\r\n");
            QVERIFY(QFile::setPermissions(file_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            break;
        }
        const auto previous = Snapshot(root_.path());

        int handed = 0;
        const auto error = Failure([&] {
            if (writing)
                GravarHora(file_, QStringLiteral("18:00"));
            else
                LerHora(file_, [&](const QString &) { ++handed; });
        });
        QVERIFY2(error, "no input/output error");
        QCOMPARE(error->errorCode, code);
        QCOMPARE(error->message(), QString(message).replace("<folder>", folder_).replace("<file>", file_));
        QCOMPARE(handed, 0);
        QCOMPARE(Snapshot(root_.path()), previous);
        QVERIFY(!OpenUnder(root_.path()));
    }

    void fullDiskKeepsPreviousTime()
    {
        WriteBytes(file_, "17:30\r\n");
        const auto previous = Snapshot(root_.path());
        const QString expected = QStringLiteral("Erro de E/S 27: arquivo %1 excede o tamanho máximo permitido").arg(file_);

        const int status = InChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            LimitFileSize(3);
            try {
                GravarHora(file_, QStringLiteral("18:00"));
            } catch (const EInOutError &error) {
                if (error.errorCode != EFBIG)
                    return 2;
                return error.message() == expected ? 0 : 3;
            } catch (...) {
                return 4;
            }
            return 1;
        });
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // 1 no error, 2 wrong code, 3 wrong message, 4 other exception
        QCOMPARE(Snapshot(root_.path()), previous);
    }

    // A write killed halfway: the saved time survives, is what a read
    // returns, and the next write leaves nothing of it behind.
    void crashLeavesPreviousTime()
    {
        WriteBytes(file_, "17:30\r\n");
        const int status = InChild([&] {
            std::signal(SIGXFSZ, SIG_DFL);
            LimitFileSize(3);
            GravarHora(file_, QStringLiteral("18:00"));
            return 0;
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        QCOMPARE(ReadBytes(file_), QByteArray("17:30\r\n"));

        QString handed;
        LerHora(file_, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("17:30"));

        GravarHora(file_, QStringLiteral("18:00"));
        QCOMPARE(ReadBytes(file_), QByteArray("18:00\r\n"));
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(folder_).entryList(all), QStringList{QStringLiteral("arqtxt.doc")});
    }

    // Two running copies of the program saving at once, one of them killed
    // in the middle: a read never finds the file empty or half written, and
    // the next save leaves nothing of theirs behind.
    void secondCopyNeverEmptiesTheFile()
    {
        WriteBytes(file_, "17:30\r\n");
        const auto saver = [&](const char *text) {
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (;;) {
                    try {
                        GravarHora(file_, QString::fromLatin1(text));
                    } catch (const EInOutError &) {
                        // what the other copy does to this one shows in the reads
                    }
                }
            }
            return pid;
        };
        const pid_t first = saver("09:15");
        const pid_t second = saver("23:45");
        const QStringList valid{QStringLiteral("17:30"), QStringLiteral("09:15"), QStringLiteral("23:45")};
        QStringList seen;
        for (int i = 0; i < 20000; ++i) {
            QString handed;
            LerHora(file_, [&](const QString &text) { handed = text; });
            if (!valid.contains(handed)) {
                seen << handed;
                break;
            }
            if (i == 10000)
                ::kill(first, SIGKILL);
        }
        ::kill(first, SIGKILL);
        ::kill(second, SIGKILL);
        ::waitpid(first, nullptr, 0);
        ::waitpid(second, nullptr, 0);
        QCOMPARE(seen, QStringList());
        QVERIFY(QList<QByteArray>({"09:15\r\n", "23:45\r\n"}).contains(ReadBytes(file_)));

        GravarHora(file_, QStringLiteral("18:00"));
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(folder_).entryList(all), QStringList{QStringLiteral("arqtxt.doc")});
    }

    // Copies a crashed save left under the copies' names are cleared by the
    // next save; the copy of a save still running elsewhere (it holds its
    // lock), or a name with another link, is not.
    void staleCopies_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a crash") << false << false << true;
        QTest::newRow("save running elsewhere") << true << false << false;
        QTest::newRow("another name of a file") << false << true << false;
    }
    void staleCopies()
    {
        QFETCH(bool, locked);
        QFETCH(bool, linked);
        QFETCH(bool, removed);
        WriteBytes(file_, "17:30\r\n");
        const QString copy = folder_ + QStringLiteral("/.arqtxt.doc.k3x9q0zz.tmp");
        const QString other = root_.filePath(QStringLiteral("other.doc"));
        if (linked) {
            WriteBytes(other, "kept\n");
            QVERIFY(::link(QFile::encodeName(other).constData(), QFile::encodeName(copy).constData()) == 0);
        } else {
            WriteBytes(copy, "18:");
        }
        QFile holder(copy);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        if (locked)
            QVERIFY(::flock(holder.handle(), LOCK_EX | LOCK_NB) == 0);

        GravarHora(file_, QStringLiteral("18:00"));
        QCOMPARE(ReadBytes(file_), QByteArray("18:00\r\n"));
        QCOMPARE(!QFileInfo::exists(copy), removed);
        if (linked)
            QCOMPARE(ReadBytes(other), QByteArray("kept\n"));
    }
};

QTEST_APPLESS_MAIN(TestStorage)
#include "test_storage.moc"
