// SPDX-License-Identifier: MIT
// The program started with a runtime folder Qt refuses: Qt's own English
// lines about it never reach the terminal, from the building of the
// application object on; the program's own lines are left as they are.
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class TestQtWarnings : public QObject {
    Q_OBJECT

    // The departure file's lock, wherever the runtime folder or Qt's
    // fallback for it lies: the program is up and has read its file.
    static bool lockUnder(const QString &root)
    {
        QDirIterator it(root, {QStringLiteral("ponto-arqtxt.lock")}, QDir::System | QDir::Hidden | QDir::Files,
            QDirIterator::Subdirectories);
        return it.hasNext();
    }

private slots:
    void runtimeFolderRefused_data()
    {
        QTest::addColumn<QString>("runtime"); // under the scratch folder; empty: not set
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("others");
        QTest::newRow("open to others") << "run" << 0755 << false << false;
        QTest::newRow("a link to the user's folder") << "run" << 0700 << true << false;
        QTest::newRow("another user's folder") << "run" << 0700 << false << true;
        QTest::newRow("not set") << "" << 0 << false << false;
    }
    void runtimeFolderRefused()
    {
        QFETCH(QString, runtime);
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(bool, others);
        if (others && ::geteuid() != 0)
            QSKIP("a folder of another user needs the tests to run as root to make it");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString home = scratch.filePath(QStringLiteral("home"));
        const QString temp = scratch.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/ponto")) && QDir().mkpath(temp));
        QFile saved(home + QStringLiteral("/ponto/arqtxt.doc"));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write("18:00\r\n");
        saved.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("TMPDIR"), temp); // where Qt falls back to
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty()) {
            const QString folder = scratch.filePath(runtime);
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)) == 0);
            if (others)
                QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
            QString named = folder;
            if (link) {
                named = folder + QStringLiteral("-link");
                QVERIFY(QFile::link(folder, named));
            }
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), named);
        }

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PONTO_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted());
        // A watchdog, not a timing: the program is up once its lock is.
        for (int tries = 0; !lockUnder(scratch.path()) && tries < 400; ++tries) {
            QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
            QThread::msleep(50);
        }
        QVERIFY2(lockUnder(scratch.path()), "the program never came up");
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        const QString said = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(!said.contains(QLatin1String("QStandardPaths")), qPrintable(said));
    }

    // What Qt says about anything else still reaches the terminal, its last
    // words before it gives up included: here, no display to connect to,
    // with a runtime folder Qt refuses as well.
    void otherMessagesPassOn()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString folder = scratch.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("HOME"), scratch.path());
        environment.insert(QStringLiteral("TMPDIR"), scratch.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setChildProcessModifier([] { // Qt ends it with abort(): no core file
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        });
        program.start(QStringLiteral(PONTO_PROGRAM), QStringList());
        QVERIFY(program.waitForFinished(20000));
        QVERIFY(program.exitStatus() == QProcess::CrashExit || program.exitCode() != 0);
        const QString said = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(said.contains(QLatin1String("could not connect to display")), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("no Qt platform plugin could be initialized")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("QStandardPaths")), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestQtWarnings)
#include "test_qtwarnings.moc"
