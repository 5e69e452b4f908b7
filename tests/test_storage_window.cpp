// SPDX-License-Identifier: MIT
// A hostile entry at the departure-time file through the real window: the
// start and OK show the refusal through the error display and the window, its
// clock and its alarm go on.
#include "app/Alarm1.h"
#include "widgets/MaskEdit.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Ends the test run when a step on the file never returns: the window's own
// thread is the one stuck, so no timer of its could tell.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              for (int tenths = 0; tenths < 300 && !done_; ++tenths)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!done_) {
                  std::fputs("FAIL: the window froze on the departure-time file\n", stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace

class TestStorageWindow : public QObject {
    Q_OBJECT
private slots:
    void hostileEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // <file> filled in
        QTest::newRow("FIFO") << "fifo"
                              << "Erro de E/S 22: <file> é um pipe nomeado (FIFO), não um arquivo comum";
        QTest::newRow("link to /dev/null")
            << "device"
            << "Erro de E/S 22: /dev/null é um dispositivo de caracteres, não um arquivo comum (apontado pelo link "
               "<file>)";
        QTest::newRow("folder") << "folder" << "Erro de E/S 21: <file> é uma pasta";
        // Put by another user where the folder lets others write.
        QTest::newRow("another user's link")
            << "others-link"
            << "Erro de E/S 13: link simbólico <file> não seguido: pertence a outro usuário (UID 4242) e está numa "
               "pasta em que outros usuários podem gravar";
    }
    void hostileEntry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Watchdog watchdog;
        WindowFixture fx;
        const QString &file = fx.file;
        QVERIFY(QDir().mkpath(fx.folder));
        const QString secret = fx.folder + QStringLiteral("/../segredo.doc");
        if (kind == QLatin1String("others-link")) {
            if (::geteuid() != 0)
                QSKIP("a link of another user needs the tests to run as root to make it");
            QFile f(secret);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("segredo\n");
            f.close();
            QVERIFY(QFile::link(secret, file));
            QVERIFY(::lchown(QFile::encodeName(file).constData(), 4242, 4242) == 0);
            QVERIFY(::chmod(QFile::encodeName(fx.folder).constData(), 0777) == 0);
        } else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0644) == 0);
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), file));
        else
            QVERIFY(QDir().mkdir(file));
        // The error display closes the message with a full stop.
        message.replace(QLatin1String("<file>"), file) += QLatin1Char('.');

        // The restore at opening refuses the entry: the one error expected.
        QVERIFY(fx.open(std::nullopt, true, 1));
        TovF_Principal &w = *fx.w;
        QTRY_COMPARE(fx.errors(), QStringList{message});
        QCOMPARE(w.Edit1->maskedText(), QStringLiteral("18:00"));

        QTest::mouseClick(w.Edit1, Qt::LeftButton);
        QTest::keyClick(w.Edit1, Qt::Key_Home);
        QTest::keyClicks(w.Edit1, QStringLiteral("1730"));
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        QCOMPARE(fx.errors(), (QStringList{message, message}));
        QCOMPARE(w.alarmeLigado(), std::uint8_t(1));

        fx.tickAt(10, 20, 30);
        QCOMPARE(w.Relogio->text(), QStringLiteral("10:20:30"));
        QVERIFY(w.Label2->isHidden());
        fx.tickAt(17, 30, 0, 1);
        QVERIFY(!w.Label2->isHidden()); // rings at the time just confirmed
        if (kind == QLatin1String("others-link")) {
            QFile f(secret);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("segredo\n"));
        }
    }
};

PONTO_TEST_MAIN(TestStorageWindow)
#include "test_storage_window.moc"
