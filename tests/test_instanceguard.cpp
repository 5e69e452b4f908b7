// SPDX-License-Identifier: MIT
// The one-copy guard: guards of one process, copies of this program in other
// processes, copies started together, copies killed, folders it cannot use,
// whatever else lies at the lock's name, and a crowd on the socket.
#include "platform/InstanceGuard.h"
#include "storage/ArquivoHora.h"
#include "logic/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Claim = InstanceGuard::Claim;

const char *ClaimName(Claim claim)
{
    switch (claim) {
    case Claim::First:
        return "first";
    case Claim::Forwarded:
        return "forwarded";
    case Claim::Unanswered:
        return "unanswered";
    case Claim::Unguarded:
        return "unguarded";
    }
    return "?";
}

// This program run as "hold <folder>" is a copy of the program in a process
// of its own: it claims the folder and prints its claim; the first copy then
// stays, printing "forward" at every request, until it is killed.
int Hold(const QString &folder)
{
    InstanceGuard guard(folder);
    const Claim claim = guard.claim();
    QTextStream out(stdout);
    out << ClaimName(claim) << Qt::endl;
    if (claim != Claim::First)
        return 0;
    QObject::connect(&guard, &InstanceGuard::comeForwardRequested, [&out] { out << "forward" << Qt::endl; });
    return QCoreApplication::exec();
}

// This program run as "crowd <socket> <count>" is another program of the
// same user that opens that many connections to the socket and sends
// nothing. It raises its own descriptor limit for them, prints "held <n>"
// once it has as many as it could get within ten seconds, and keeps them
// until it is killed; "short" when its limit cannot be raised that far.
int Crowd(const QString &socketPath, int count)
{
    QTextStream out(stdout);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < rlim_t(count + 64)) {
        out << "short" << Qt::endl;
        return 0;
    }
    limit.rlim_cur = rlim_t(count + 64);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QElapsedTimer timer;
    timer.start();
    int held = 0;
    while (held < count && timer.elapsed() < 10000) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            break;
        // A full queue refuses at once: tried again until there is room.
        while (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 &&
               errno == EAGAIN && timer.elapsed() < 10000)
            QThread::usleep(200);
        ++held;
    }
    out << "held " << held << Qt::endl;
    for (;;)
        ::pause();
}

// CPU time this process has used, user and system, in clock ticks.
long long CpuTicks()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which ends at the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime, stime
}

// The limit on open descriptors, set lower for a test's time and put back.
struct DescriptorLimit {
    rlimit saved{};
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lower = saved;
        lower.rlim_cur = std::min(soft, saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
};

// A copy in another process, killed (as with kill -9) when it goes.
struct Copy {
    QProcess process;

    explicit Copy(const QString &folder, const QStringList &how = {QStringLiteral("hold")})
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), how + QStringList{folder});
    }
    ~Copy()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // The next line it prints, empty if none comes in time.
    QString line(int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < ms)
            if (!process.waitForReadyRead(int(ms - timer.elapsed())) && process.state() == QProcess::NotRunning)
                break;
        return QString::fromUtf8(process.readLine()).trimmed();
    }
};

} // namespace

class TestInstanceGuard : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(folder_->isValid()); }
    void cleanup() { folder_.reset(new QTemporaryDir); }

    // The first guard holds the folder; each later one reaches it, is told
    // to end, and the first is asked to come forward once per start.
    void laterStartsReachTheFirst()
    {
        InstanceGuard first(dir());
        QCOMPARE(first.claim(), Claim::First);
        QVERIFY2(first.problem().isEmpty(), qPrintable(first.problem()));
        QSignalSpy forward(&first, &InstanceGuard::comeForwardRequested);
        for (int start = 1; start <= 3; ++start) {
            InstanceGuard later(dir());
            QCOMPARE(later.claim(), Claim::Forwarded);
            QVERIFY(later.problem().isEmpty());
            QTRY_COMPARE(forward.count(), start);
        }
        // Only this user may connect to the socket.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFileInfo::exists(first.socketPath()));
        QCOMPARE(QFileInfo(first.socketPath()).permissions() & others, QFile::Permissions());
    }

    // Whatever connects without asking does not pull the window forward.
    void strayConnectionIsIgnored()
    {
        InstanceGuard first(dir());
        QCOMPARE(first.claim(), Claim::First);
        QSignalSpy forward(&first, &InstanceGuard::comeForwardRequested);
        QLocalSocket stray;
        stray.connectToServer(first.socketPath());
        QVERIFY(stray.waitForConnected(1000));
        stray.write("hello\n");
        QVERIFY(stray.waitForBytesWritten(1000));
        QTest::qWait(200);
        QCOMPARE(forward.count(), 0);
    }

    // A copy that ends normally leaves the folder free for the next start.
    void endedCopyFreesTheFolder()
    {
        QString lock, socket;
        {
            InstanceGuard first(dir());
            QCOMPARE(first.claim(), Claim::First);
            lock = first.lockPath();
            socket = first.socketPath();
        }
        QVERIFY(!QFileInfo::exists(lock));
        QVERIFY(!QFileInfo::exists(socket));
        InstanceGuard next(dir());
        QCOMPARE(next.claim(), Claim::First);
    }

    // Across processes: a running copy is reached; once it is killed, its
    // lock and socket are still there, yet the next start runs, and a start
    // after that reaches the new copy, not the dead socket.
    void copyInAnotherProcess()
    {
        auto running = std::make_unique<Copy>(dir());
        QCOMPARE(running->line(), QStringLiteral("first"));
        {
            InstanceGuard later(dir());
            QCOMPARE(later.claim(), Claim::Forwarded);
        }
        QCOMPARE(running->line(), QStringLiteral("forward"));

        running.reset(); // killed
        QVERIFY(QFileInfo::exists(dir() + QStringLiteral("/ponto.lock")));
        QVERIFY(QFileInfo::exists(dir() + QStringLiteral("/ponto.socket")));
        InstanceGuard next(dir());
        QCOMPARE(next.claim(), Claim::First);
        QSignalSpy forward(&next, &InstanceGuard::comeForwardRequested);
        Copy after(dir());
        QCOMPARE(after.line(), QStringLiteral("forwarded"));
        QVERIFY(after.process.waitForFinished(5000));
        QCOMPARE(after.process.exitCode(), 0);
        QTRY_COMPARE(forward.count(), 1);
    }

    // Copies started at the same moment: exactly one stays, every other one
    // reached it. Also over the lock and socket of a killed copy, where all
    // of them find a stale lock to take over at once.
    // And over a link planted at the lock's name, which every one of them
    // finds and would remove.
    void startedTogether_data()
    {
        QTest::addColumn<bool>("afterKilledCopy");
        QTest::addColumn<bool>("overLink");
        QTest::newRow("fresh folder") << false << false;
        QTest::newRow("after a killed copy") << true << false;
        QTest::newRow("over a planted link") << false << true;
    }
    void startedTogether()
    {
        QFETCH(bool, afterKilledCopy);
        QFETCH(bool, overLink);
        if (afterKilledCopy) {
            Copy killed(dir());
            QCOMPARE(killed.line(), QStringLiteral("first"));
        }
        const QString target = dir() + QStringLiteral("/target");
        if (overLink) {
            QVERIFY(writeFile(target, "keep\n"));
            QVERIFY(QFile::link(target, dir() + QStringLiteral("/ponto.lock")));
        }
        constexpr int Copies = 8;
        std::vector<std::unique_ptr<Copy>> copies;
        for (int i = 0; i < Copies; ++i)
            copies.push_back(std::make_unique<Copy>(dir()));
        Copy *first = nullptr;
        int forwarded = 0;
        for (auto &copy : copies) {
            const QString claim = copy->line();
            if (claim == QLatin1String("first")) {
                QVERIFY2(!first, "two copies hold the folder");
                first = copy.get();
            } else {
                QCOMPARE(claim, QStringLiteral("forwarded"));
                QVERIFY(copy->process.waitForFinished(5000));
                QCOMPARE(copy->process.exitCode(), 0);
                ++forwarded;
            }
        }
        QVERIFY(first);
        QCOMPARE(forwarded, Copies - 1);
        for (int i = 0; i < forwarded; ++i)
            QCOMPARE(first->line(), QStringLiteral("forward"));
        if (overLink)
            QCOMPARE(readFile(target), QByteArray("keep\n"));
    }

    // A live process holds the lock but never listens: the start gives up
    // after the time it was given and says why.
    void holderThatNeverAnswers()
    {
        const int held = ::open(QFile::encodeName(dir() + QStringLiteral("/ponto.lock")).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        const auto release = qScopeGuard([held] { ::close(held); });
        QVERIFY(::flock(held, LOCK_EX | LOCK_NB) == 0);
        InstanceGuard later(dir());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(later.claim(300), Claim::Unanswered);
        QVERIFY(timer.elapsed() >= 300);
        QVERIFY(later.problem().contains(QStringLiteral("não atendeu")));
    }

    // Whatever lies at the lock's name with no live copy holding it is taken
    // over at once: a start comes up, holds the folder for the next one, and
    // what a planted link points to is neither followed nor changed. A folder
    // there cannot be taken over: the copy runs unchecked and says so.
    void plantedLock_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Claim>("expected");
        const QByteArray foreign = QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                                   QCoreApplication::applicationName().toUtf8() + "\nanother-host\n";
        QTest::newRow("empty") << QByteArray() << "file" << Claim::First;
        QTest::newRow("garbage") << QByteArray("\x01\xff not a lock\n\n\n9999999999\n") << "file" << Claim::First;
        QTest::newRow("written on another host by a live process") << foreign << "file" << Claim::First;
        QTest::newRow("unreadable, another user's") << QByteArray("1\n") << "unreadable" << Claim::First;
        QTest::newRow("a link to a file") << foreign << "link" << Claim::First;
        QTest::newRow("a link to nothing") << QByteArray() << "dangling link" << Claim::First;
        QTest::newRow("a link to a folder") << QByteArray() << "link to a folder" << Claim::First;
        QTest::newRow("a folder") << QByteArray() << "folder" << Claim::Unguarded;
    }
    void plantedLock()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(Claim, expected);
        const QString lock = dir() + QStringLiteral("/ponto.lock");
        const QString target = dir() + QStringLiteral("/elsewhere/target");
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("elsewhere")));
        if (kind == QLatin1String("file") || kind == QLatin1String("unreadable")) {
            QVERIFY(writeFile(lock, content));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir()).mkdir(QStringLiteral("ponto.lock")));
        } else if (kind == QLatin1String("link to a folder")) {
            QVERIFY(QFile::link(dir() + QStringLiteral("/elsewhere"), lock));
        } else {
            if (kind == QLatin1String("link"))
                QVERIFY(writeFile(target, content));
            QVERIFY(QFile::link(target, lock));
        }
        if (kind == QLatin1String("unreadable")) {
            // Another user's, mode 0: root may open it, everyone else may not.
            QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0) == 0);
            if (::getuid() == 0)
                QVERIFY(::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0);
        }
        struct stat before {};
        const bool hadTarget = ::stat(QFile::encodeName(target).constData(), &before) == 0;

        {
            InstanceGuard guard(dir());
            QCOMPARE(guard.claim(), expected);
            if (expected == Claim::First) {
                QVERIFY2(guard.problem().isEmpty(), qPrintable(guard.problem()));
                QVERIFY(!QFileInfo(lock).isSymLink());
                InstanceGuard later(dir());
                QCOMPARE(later.claim(300), Claim::Forwarded);
            } else {
                QVERIFY2(guard.problem().contains(dir()), qPrintable(guard.problem()));
            }
        }
        if (hadTarget) {
            struct stat after {};
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_size, before.st_size);
            QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            QCOMPARE(readFile(target), content);
        } else if (kind == QLatin1String("dangling link")) {
            QVERIFY(!QFileInfo::exists(target));
        }
        if (kind == QLatin1String("link to a folder"))
            QCOMPARE(QDir(dir() + QStringLiteral("/elsewhere")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                     QStringList());
    }

    // Another program of this user holds 1,100 connections to the socket
    // and sends nothing, under the usual limit of 1,024 descriptors: the
    // copy goes on as before. Its timer ticks every second, a save works, a
    // later start reaches it, and it does not spin on the socket.
    void crowdedSocket()
    {
        const DescriptorLimit limit(1024);
        InstanceGuard guard(dir());
        QCOMPARE(guard.claim(), Claim::First);
        QSignalSpy forward(&guard, &InstanceGuard::comeForwardRequested);
        Copy crowd(guard.socketPath(), {QStringLiteral("crowd"), QStringLiteral("1100")});
        QTRY_VERIFY_WITH_TIMEOUT(crowd.process.canReadLine(), 20000);
        const QString held = QString::fromUtf8(crowd.process.readLine()).trimmed();
        if (held == QLatin1String("short"))
            QSKIP("the descriptor limit cannot be raised to 1,164 here");
        QCOMPARE(held, QStringLiteral("held 1100"));

        int ticks = 0;
        QTimer second;
        connect(&second, &QTimer::timeout, [&ticks] { ++ticks; });
        const long long cpuBefore = CpuTicks();
        QElapsedTimer wall;
        wall.start();
        second.start(1000);
        QTest::qWait(1500);
        try {
            GravarHora(FilePath(dir() + QStringLiteral("/arqtxt.doc")), QStringLiteral("18:00"));
        } catch (const EInOutError &error) {
            QFAIL(qPrintable(QStringLiteral("the save failed: ") + error.message()));
        }
        QCOMPARE(readFile(dir() + QStringLiteral("/arqtxt.doc")), QByteArray("18:00\r\n"));
        {
            Copy later(dir());
            QTRY_VERIFY_WITH_TIMEOUT(later.process.canReadLine(), 10000);
            QCOMPARE(QString::fromUtf8(later.process.readLine()).trimmed(), QStringLiteral("forwarded"));
            QTRY_COMPARE_WITH_TIMEOUT(later.process.state(), QProcess::NotRunning, 5000);
            QCOMPARE(later.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(later.process.exitCode(), 0);
        }
        QTRY_COMPARE(forward.count(), 1);
        QTest::qWait(int(qMax<qint64>(0, 4000 - wall.elapsed())));
        const double cpuSeconds = double(CpuTicks() - cpuBefore) / double(::sysconf(_SC_CLK_TCK));
        const double seconds = double(wall.elapsed()) / 1000.0;
        QVERIFY2(ticks >= int(seconds) - 1, qPrintable(QStringLiteral("%1 ticks in %2 s").arg(ticks).arg(seconds)));
        // A coarse bound: an accept that fails and is retried at once keeps
        // a core busy, a quiet socket costs next to nothing.
        QVERIFY2(cpuSeconds < 0.05 * seconds,
                 qPrintable(QStringLiteral("%1 s of CPU in %2 s").arg(cpuSeconds).arg(seconds)));
    }

    // With every descriptor of the process taken by something else, a
    // connection cannot be accepted the usual way: a request is still
    // answered, and the socket does not spin meanwhile.
    void noDescriptorLeft()
    {
        InstanceGuard guard(dir());
        QCOMPARE(guard.claim(), Claim::First);
        QSignalSpy forward(&guard, &InstanceGuard::comeForwardRequested);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(guard.socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(client >= 0);
        const auto closeClient = qScopeGuard([client] { ::close(client); });

        const DescriptorLimit limit(256);
        std::vector<int> taken;
        const auto release = qScopeGuard([&taken] {
            for (const int fd : taken)
                ::close(fd);
        });
        const long long cpuBefore = CpuTicks();
        QElapsedTimer wall;
        wall.start();
        for (int fd; (fd = ::fcntl(client, F_DUPFD_CLOEXEC, 0)) >= 0;)
            taken.push_back(fd);
        QCOMPARE(errno, EMFILE);
        QVERIFY(::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
        QCOMPARE(::write(client, "raise\n", 6), ssize_t(6));
        QTRY_COMPARE_WITH_TIMEOUT(forward.count(), 1, 3000);
        QTest::qWait(1500);
        for (const int fd : taken)
            ::close(fd);
        taken.clear();
        const double cpuSeconds = double(CpuTicks() - cpuBefore) / double(::sysconf(_SC_CLK_TCK));
        const double seconds = double(wall.elapsed()) / 1000.0;
        QVERIFY2(cpuSeconds < 0.05 * seconds,
                 qPrintable(QStringLiteral("%1 s of CPU in %2 s").arg(cpuSeconds).arg(seconds)));
        // And the socket works as before once they are free.
        InstanceGuard later(dir());
        QCOMPARE(later.claim(), Claim::Forwarded);
        QTRY_COMPARE(forward.count(), 2);
    }

    // Where no lock can be made the program runs all the same, unchecked,
    // and says so with the folder named. Every row fails for root as well.
    void unusableFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("why");
        QTest::newRow("none") << QString() << QStringLiteral("não há pasta");
        QTest::newRow("missing") << QStringLiteral("absent") << QStringLiteral("não existe");
        QTest::newRow("a file, not a folder") << QStringLiteral("file") << QStringLiteral("não é uma pasta");
        QTest::newRow("under a file") << QStringLiteral("file/run") << QStringLiteral("não existe");
    }
    void unusableFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, why);
        QFile file(dir() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = folder.isEmpty() ? folder : dir() + QLatin1Char('/') + folder;
        InstanceGuard guard(path);
        QCOMPARE(guard.claim(), Claim::Unguarded);
        QVERIFY2(guard.problem().contains(why), qPrintable(guard.problem()));
        QVERIFY2(guard.problem().contains(path), qPrintable(guard.problem()));
        // A second one there is not refused either.
        InstanceGuard other(path);
        QCOMPARE(other.claim(), Claim::Unguarded);
    }

    // The runtime folder from the environment; with none usable at all, an
    // empty one (which the guard reports), and no word from Qt.
    void runtimeFolder_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the user's own") << QStringLiteral("run") << QStringLiteral("tmp") << QStringLiteral("run");
        QTest::newRow("a file, Qt's fallback in the temporary folder")
            << QStringLiteral("file") << QStringLiteral("tmp") << QStringLiteral("tmp/runtime-");
        QTest::newRow("a file, and a file for the temporary folder")
            << QStringLiteral("file") << QStringLiteral("file") << QString();
    }
    void runtimeFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, temp);
        QFETCH(QString, expected);
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("run")));
        QVERIFY(QFile::setPermissions(dir() + QStringLiteral("/run"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir(dir()).mkdir(QStringLiteral("tmp")));
        QFile file(dir() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir() + QLatin1Char('/') + runtime));
        qputenv("TMPDIR", QFile::encodeName(dir() + QLatin1Char('/') + temp));
        const QString found = userRuntimeFolder();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("TMPDIR", savedTemp);

        if (expected.isEmpty())
            QCOMPARE(found, QString());
        else // the fallback's name ends in the user's
            QVERIFY2(found.startsWith(dir() + QLatin1Char('/') + expected), qPrintable(found));
    }

private:
    QString dir() const { return folder_->path(); }
    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    std::unique_ptr<QTemporaryDir> folder_ = std::make_unique<QTemporaryDir>();
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "hold") == 0)
        return Hold(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && qstrcmp(argv[1], "crowd") == 0)
        return Crowd(QString::fromLocal8Bit(argv[3]), QByteArray(argv[2]).toInt());
    TestInstanceGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_instanceguard.moc"
