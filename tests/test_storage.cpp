#include "app/storage/ArquivoHora.h"
#include "platform/Errors.h"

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

    void fixedPathUnderHome()
    {
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(root_.path()));
        const QString path = CaminhoArquivoHora();
        qputenv("HOME", home);
        QCOMPARE(path, root_.path() + QStringLiteral("/ponto/arqtxt.doc"));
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

    // A write killed halfway leaves its copy behind: the saved time survives,
    // is what a read returns, and the next write clears the leftover.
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
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(folder_).entryList(all).size(), 2); // the file and the half-written copy
        QCOMPARE(ReadBytes(file_), QByteArray("17:30\r\n"));

        QString handed;
        LerHora(file_, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("17:30"));

        GravarHora(file_, QStringLiteral("18:00"));
        QCOMPARE(ReadBytes(file_), QByteArray("18:00\r\n"));
        QCOMPARE(QDir(folder_).entryList(all), QStringList{QStringLiteral("arqtxt.doc")});
    }
};

QTEST_APPLESS_MAIN(TestStorage)
#include "test_storage.moc"
