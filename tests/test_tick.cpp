// The tick's decisions and the tone table, without a window.
#include "app/alarm/Tick.h"
#include "app/alarm/ToneTable.h"
#include "platform/Errors.h"

#include <QTest>

Q_DECLARE_METATYPE(std::vector<Tone>)

namespace {
TTime At(int h, int m, int s = 0, int ms = 0) { return (((h * 60 + m) * 60 + s) * 1000 + ms) / MSecsPerDay; }
} // namespace

class TestTick : public QObject {
    Q_OBJECT
private slots:
    void takeOver_data()
    {
        QTest::addColumn<QString>("alarme");
        QTest::addColumn<double>("agora");
        QTest::addColumn<int>("ligado");
        QTest::addColumn<bool>("assume");
        QTest::newRow("one ms before") << "18:00" << At(17, 59, 59, 999) << 1 << false;
        QTest::newRow("exactly at it") << "18:00" << At(18, 0) << 1 << false;
        QTest::newRow("one ms after") << "18:00" << At(18, 0, 0, 1) << 1 << true;
        QTest::newRow("not armed") << "18:00" << At(18, 30) << 0 << false;
        QTest::newRow("only 1 arms") << "18:00" << At(18, 30) << 2 << false;
        QTest::newRow("empty text never") << "" << At(23, 59, 59) << 1 << false;
        QTest::newRow("after midnight") << "23:00" << At(0, 0, 0, 500) << 1 << false;
        QTest::newRow("one-digit hour") << " 8:05" << At(8, 5, 1) << 1 << true;
        QTest::newRow("seconds count") << "14:15:00" << At(14, 15, 0, 1) << 1 << true;
    }
    void takeOver()
    {
        QFETCH(QString, alarme);
        QFETCH(double, agora);
        QFETCH(int, ligado);
        QFETCH(bool, assume);
        QCOMPARE(DeveAssumir(alarme, agora, std::uint8_t(ligado)), assume);
    }

    void takeOverDoesNotGuardItsConversion()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, DeveAssumir(QStringLiteral("abc"), At(12, 0), 1));
    }

    void recovery_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("anterior");
        QTest::addColumn<double>("ultimo");
        QTest::addColumn<QString>("substituto");
        QTest::newRow("converts") << "18:00" << 0.0 << At(18, 0) << QString();
        QTest::newRow("bad after 18:00") << "abc" << At(18, 0) << At(18, 0) << "18:00:00";
        QTest::newRow("never converted") << "" << 0.0 << 0.0 << "00:00:00";
        QTest::newRow("out of range") << "25:00" << At(7, 5, 9) << At(7, 5, 9) << "07:05:09";
    }
    void recovery()
    {
        QFETCH(QString, texto);
        QFETCH(double, anterior);
        QFETCH(double, ultimo);
        QFETCH(QString, substituto);
        const Recuperacao r = Recuperar(texto, anterior);
        QCOMPARE(r.UltimoAjuste, ultimo);
        QCOMPARE(r.Substituto.value_or(QString()), substituto);
        QCOMPARE(r.Substituto.has_value(), !substituto.isEmpty());
    }

    void tones_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<std::vector<Tone>>("toques");
        QTest::newRow("01") << "01" << std::vector<Tone>{{3000, 500}, {1000, 500}};
        QTest::newRow("02") << "02" << std::vector<Tone>{{2000, 500}};
        QTest::newRow("03") << "03" << std::vector<Tone>{{1000, 500}};
        QTest::newRow("04") << "04" << std::vector<Tone>{{2000, 220}};
        for (const char *other : {"05", "1", " 01", "01 ", "", "O1"})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(other)))) << other << std::vector<Tone>{};
    }
    void tones()
    {
        QFETCH(QString, codigo);
        QFETCH(std::vector<Tone>, toques);
        QVERIFY(TonesFor(codigo) == toques);
    }

    void exitButton_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("large screen keeps 580,580") << QSize(1280, 997) << QPoint(580, 580);
        QTest::newRow("just fits") << QSize(741, 605) << QPoint(580, 580);
        QTest::newRow("one pixel short each way") << QSize(740, 604) << QPoint(579, 579);
        QTest::newRow("800x600 screen") << QSize(800, 571) << QPoint(580, 546);
        QTest::newRow("narrow") << QSize(640, 997) << QPoint(479, 580);
        QTest::newRow("tiny never negative") << QSize(100, 20) << QPoint(0, 0);
    }
    void exitButton()
    {
        QFETCH(QSize, area);
        QFETCH(QPoint, pos);
        QCOMPARE(PosicaoSair(area, QSize(161, 25)), pos);
    }
};

QTEST_APPLESS_MAIN(TestTick)
#include "test_tick.moc"
