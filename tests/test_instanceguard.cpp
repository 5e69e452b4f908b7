// SPDX-License-Identifier: MIT
// The one-copy guard on a session bus of the test's own: copies of this
// program in other processes, copies started together, copies killed or
// hung, another program on the name, no bus, and the name per display.
#include "platform/InstanceGuard.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>
#include <signal.h>
#include <vector>

namespace {

using Claim = InstanceGuard::Claim;

const QString Name = QStringLiteral("io.github.ponto.Ponto.x_test");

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

// A connection of its own for each guard, as each copy has.
QDBusConnection Connect(const QString &address)
{
    static int count = 0;
    return QDBusConnection::connectToBus(address, QStringLiteral("guard-%1").arg(++count));
}

// This program run as "hold <address>" is a copy of the program in a process
// of its own: it claims the name and prints its claim; the first copy then
// stays, printing "forward" at every request, until it is killed.
// As "squat <address>" it is another program of the user that owns the name
// and answers nothing on it.
int Hold(const QString &how, const QString &address)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("hold"));
    QTextStream out(stdout);
    if (how == QLatin1String("squat")) {
        const bool owned = bus.interface()->registerService(Name).value() == QDBusConnectionInterface::ServiceRegistered;
        out << (owned ? "owned" : "refused") << Qt::endl;
        return QCoreApplication::exec();
    }
    InstanceGuard guard(bus, Name);
    const Claim claim = guard.claim();
    out << ClaimName(claim) << Qt::endl;
    if (claim != Claim::First)
        return 0;
    QObject::connect(&guard, &InstanceGuard::comeForwardRequested, [&out] { out << "forward" << Qt::endl; });
    return QCoreApplication::exec();
}

// A process run from here, killed (as with kill -9) when it goes.
struct Process {
    QProcess process;

    Process(const QString &program, const QStringList &arguments, bool quiet = false)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (quiet)
            process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
    }
    ~Process()
    {
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished(5000);
    }

    // The next line it prints, empty if none comes in time.
    QString line(int ms = 10000)
    {
        // With events handled meanwhile: the guard it calls may be this
        // process's.
        (void)QTest::qWaitFor([this] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
                              ms);
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    // Its exit status once it has ended by itself; -1 if it has not.
    int status(int ms = 5000)
    {
        (void)QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, ms);
        return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
                   ? process.exitCode()
                   : -1;
    }
};

// A copy of the program in another process.
struct Copy : Process {
    explicit Copy(const QString &address, const QString &how = QStringLiteral("hold"))
        : Process(QCoreApplication::applicationFilePath(), {how, address})
    {
    }
};

// A session bus of the test's own, as the user's session has one.
struct Bus : Process {
    explicit Bus(const QString &folder)
        : Process(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--print-address=1"), QStringLiteral("--address=unix:path=") + folder +
                                                            QStringLiteral("/bus")},
                  true)
    {
        address = line();
    }
    QString address;
};

} // namespace

class TestInstanceGuard : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(folder_.isValid());
        bus_ = std::make_unique<Bus>(folder_.path());
        QVERIFY2(!bus_->address.isEmpty(), "dbus-daemon did not start (package dbus-daemon)");
    }
    void cleanup() { bus_.reset(); }

    // The first guard owns the name; each later start reaches it, is told
    // to end, and the first is asked to come forward once per start.
    void laterStartsReachTheFirst()
    {
        InstanceGuard first(Connect(address()), Name);
        QCOMPARE(first.claim(), Claim::First);
        QVERIFY2(first.problem().isEmpty(), qPrintable(first.problem()));
        QSignalSpy forward(&first, &InstanceGuard::comeForwardRequested);
        for (int start = 1; start <= 3; ++start) {
            Copy later(address());
            QCOMPARE(later.line(), QStringLiteral("forwarded"));
            QCOMPARE(later.status(), 0);
            QCOMPARE(forward.count(), start);
        }
    }

    // A copy that ends normally gives the name up for the next start.
    void endedCopyFreesTheName()
    {
        QDBusConnection bus = Connect(address());
        {
            InstanceGuard first(bus, Name);
            QCOMPARE(first.claim(), Claim::First);
            QVERIFY(bus.interface()->isServiceRegistered(Name));
        }
        QVERIFY(!bus.interface()->isServiceRegistered(Name));
        InstanceGuard next(Connect(address()), Name);
        QCOMPARE(next.claim(), Claim::First);
    }

    // Across processes: a running copy is reached; once it is killed the
    // next start runs at once, and a start after that reaches the new copy.
    void copyInAnotherProcess()
    {
        auto running = std::make_unique<Copy>(address());
        QCOMPARE(running->line(), QStringLiteral("first"));
        {
            InstanceGuard later(Connect(address()), Name);
            QCOMPARE(later.claim(), Claim::Forwarded);
        }
        QCOMPARE(running->line(), QStringLiteral("forward"));

        running.reset(); // killed
        InstanceGuard next(Connect(address()), Name);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(next.claim(), Claim::First);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QSignalSpy forward(&next, &InstanceGuard::comeForwardRequested);
        Copy after(address());
        QCOMPARE(after.line(), QStringLiteral("forwarded"));
        QCOMPARE(after.status(), 0);
        QCOMPARE(forward.count(), 1);
    }

    // Copies started at the same moment: exactly one stays, every other one
    // reached it; also as the copy that had the name is killed.
    void startedTogether_data()
    {
        QTest::addColumn<bool>("afterKilledCopy");
        QTest::newRow("fresh bus") << false;
        QTest::newRow("as a copy is killed") << true;
    }
    void startedTogether()
    {
        QFETCH(bool, afterKilledCopy);
        auto killed = std::make_unique<Copy>(address());
        QCOMPARE(killed->line(), QStringLiteral("first"));
        if (!afterKilledCopy)
            killed.reset();
        constexpr int Copies = 8;
        std::vector<std::unique_ptr<Copy>> copies;
        for (int i = 0; i < Copies; ++i)
            copies.push_back(std::make_unique<Copy>(address()));
        killed.reset();
        Copy *first = nullptr;
        int forwarded = 0;
        for (auto &copy : copies) {
            const QString claim = copy->line();
            if (claim == QLatin1String("first")) {
                QVERIFY2(!first, "two copies own the name");
                first = copy.get();
            } else {
                QCOMPARE(claim, QStringLiteral("forwarded"));
                QCOMPARE(copy->status(), 0);
                ++forwarded;
            }
        }
        // Those that reached the killed copy before it went ended too.
        QVERIFY(first);
        int forwards = 0;
        while (first->line(1000) == QLatin1String("forward"))
            ++forwards;
        QVERIFY2(forwards <= forwarded, qPrintable(QString::number(forwards)));
        if (!afterKilledCopy)
            QCOMPARE(forwards, Copies - 1);
    }

    // The name is owned but nothing answers on it: a copy that hangs,
    // another program of the user, or the copy that owns it waiting in this
    // very thread. The start gives up after the time it was given and says
    // why.
    void unanswered_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a hung copy") << QStringLiteral("hold");
        QTest::newRow("another program owns the name") << QStringLiteral("squat");
        QTest::newRow("the owner in the same thread") << QString();
    }
    void unanswered()
    {
        QFETCH(QString, how);
        std::unique_ptr<Copy> owner;
        InstanceGuard here(Connect(address()), Name);
        if (how.isEmpty()) {
            QCOMPARE(here.claim(), Claim::First);
        } else {
            owner = std::make_unique<Copy>(address(), how);
            QVERIFY(QStringList({"first", "owned"}).contains(owner->line()));
        }
        if (how == QLatin1String("hold"))
            QCOMPARE(::kill(pid_t(owner->process.processId()), SIGSTOP), 0);
        InstanceGuard later(Connect(address()), Name);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(later.claim(300), Claim::Unanswered);
        QVERIFY(timer.elapsed() >= 300);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(later.problem().contains(QStringLiteral("não atendeu")));
    }

    // With no bus to be had the program runs all the same, unchecked, and
    // says so; a second one is not refused either.
    void noBus_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("no address") << QString();
        QTest::newRow("nothing at the address") << QStringLiteral("missing");
        QTest::newRow("the bus ended") << QStringLiteral("ended");
    }
    void noBus()
    {
        QFETCH(QString, where);
        QString at;
        if (where == QLatin1String("missing"))
            at = QStringLiteral("unix:path=") + folder_.path() + QStringLiteral("/none");
        else if (where == QLatin1String("ended"))
            at = address();
        QDBusConnection bus = Connect(at);
        if (where == QLatin1String("ended")) {
            QVERIFY(bus.isConnected());
            bus_.reset();
        }
        InstanceGuard guard(bus, Name);
        QCOMPARE(guard.claim(300), Claim::Unguarded);
        QVERIFY2(guard.problem().contains(QStringLiteral("esta cópia segue sem verificar")),
                 qPrintable(guard.problem()));
        InstanceGuard other(Connect(at), Name);
        QCOMPARE(other.claim(300), Claim::Unguarded);
    }

    // One name per display, whatever its screen, and one the bus takes.
    void nameOfDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("name");
        QTest::newRow("local") << ":0" << "io.github.ponto.Ponto.x_0";
        QTest::newRow("its second screen") << ":0.1" << "io.github.ponto.Ponto.x_0";
        QTest::newRow("another display") << ":12" << "io.github.ponto.Ponto.x_12";
        QTest::newRow("over ssh") << "localhost:10.0" << "io.github.ponto.Ponto.xlocalhost_10";
        QTest::newRow("a launchd path") << "/tmp/launch-x/org.x:0" << "io.github.ponto.Ponto.x_tmp_launch_x_org_x_0";
        QTest::newRow("none") << "" << "io.github.ponto.Ponto.x";
    }
    void nameOfDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, name);
        QCOMPARE(instanceBusName(display), name);
        InstanceGuard guard(Connect(address()), name);
        QCOMPARE(guard.claim(), Claim::First);
    }

private:
    QString address() const { return bus_->address; }
    QTemporaryDir folder_;
    std::unique_ptr<Bus> bus_;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && (qstrcmp(argv[1], "hold") == 0 || qstrcmp(argv[1], "squat") == 0))
        return Hold(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TestInstanceGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_instanceguard.moc"
