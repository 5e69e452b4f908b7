// SPDX-License-Identifier: MIT
// The one-copy guard: guards of one process, copies of this program in other
// processes, copies started together, copies killed, folders it cannot use.
#include "platform/InstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>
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

// A copy in another process, killed (as with kill -9) when it goes.
struct Copy {
    QProcess process;

    explicit Copy(const QString &folder)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("hold"), folder});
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
    void startedTogether_data()
    {
        QTest::addColumn<bool>("afterKilledCopy");
        QTest::newRow("fresh folder") << false;
        QTest::newRow("after a killed copy") << true;
    }
    void startedTogether()
    {
        QFETCH(bool, afterKilledCopy);
        if (afterKilledCopy) {
            Copy killed(dir());
            QCOMPARE(killed.line(), QStringLiteral("first"));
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
    }

    // A live process holds the lock but never listens: the start gives up
    // after the time it was given and says why.
    void holderThatNeverAnswers()
    {
        QLockFile held(dir() + QStringLiteral("/ponto.lock"));
        QVERIFY(held.tryLock(0));
        InstanceGuard later(dir());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(later.claim(300), Claim::Unanswered);
        QVERIFY(timer.elapsed() >= 300);
        QVERIFY(later.problem().contains(QStringLiteral("não atendeu")));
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
    std::unique_ptr<QTemporaryDir> folder_ = std::make_unique<QTemporaryDir>();
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "hold") == 0)
        return Hold(QString::fromLocal8Bit(argv[2]));
    TestInstanceGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_instanceguard.moc"
