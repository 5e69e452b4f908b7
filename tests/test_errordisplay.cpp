// SPDX-License-Identifier: MIT
// How an error reads in its box: the title from the executable's name, the
// text with its full stop.
#include "widgets/ErrorDisplay.h"

#include <QTest>

// Checks two text functions, programTitle and errorText, against tables of examples. Each _data
// slot fills a table, and Qt Test then runs the slot of the same name once per row, fetching the
// columns by name. Nothing passes between rows, and no GUI is started.
class TestErrorDisplay : public QObject {
    Q_OBJECT
private slots:
    void title_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("title");
        QTest::newRow("the program") << "/usr/bin/ponto" << "ponto";
        QTest::newRow("first letter kept") << "/opt/Ponto" << "Ponto";
        QTest::newRow("rest lower-cased") << "/opt/PONTO" << "Ponto";
        QTest::newRow("up to the first dot") << "/opt/meu.ponto.bin" << "meu";
        // With no folder in the path the whole text is the name: cut at the first dot it is PONTO,
        // then the letters after the first are lowered.
        QTest::newRow("dotted and upper") << "PONTO.EXE" << "Ponto";
    }
    void title()
    {
        QFETCH(QString, executable);
        QFETCH(QString, title);
        QCOMPARE(programTitle(executable), title);
    }

    void text_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full stop added") << "Erro de E/S 2" << "Erro de E/S 2.";
        QTest::newRow("full stop kept") << "Hora inválida." << "Hora inválida.";
        QTest::newRow("blanks around") << "  '25:00' não é um horário válido \n" << "'25:00' não é um horário válido.";
    }
    void text()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorText(message), shown);
    }
};

QTEST_GUILESS_MAIN(TestErrorDisplay)
#include "test_errordisplay.moc"
