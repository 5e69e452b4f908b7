// SPDX-License-Identifier: MIT
// What stderr says when the sound device fails.
#include "logic/SoundProblem.h"

#include <QTest>

#include <cerrno>

// Checks the text that soundProblem() makes of an error code and a flag for exhausted descriptors.
// Qt Test runs cause() once for each row that cause_data() fills in, and compares the whole
// string, number included. The numbers are Linux errno values shown without their sign, so -ENOENT
// must read as 2.
class TestSoundProblem : public QObject {
    Q_OBJECT
private slots:
    void cause_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("noDescriptors");
        QTest::addColumn<QString>("said");
        // As ALSA returns them: negated.
        QTest::newRow("no card") << -ENOENT << false << "nenhum dispositivo de som (erro 2 do ALSA)";
        QTest::newRow("sound server down") << -EHOSTDOWN << false << "o servidor de som não está no ar (erro 112 do ALSA)";
        QTest::newRow("stream gone") << -EPIPE << false << "o fluxo de som parou (erro 32 do ALSA)";
        QTest::newRow("unplugged") << -ENODEV << false << "o dispositivo de som foi desconectado (erro 19 do ALSA)";
        // Passed positive, unlike the negated codes around it: the text must show 110 whichever
        // sign comes in.
        QTest::newRow("hung") << ETIMEDOUT << false << "o dispositivo de som não responde (erro 110 do ALSA)";
        QTest::newRow("unnamed cause") << -EXDEV << false << "erro 18 do ALSA";
        // A failure that comes of the descriptor limit says so, whatever
        // ALSA made of it.
        QTest::newRow("descriptors, told") << -EMFILE << false << "descritores de arquivo esgotados (erro 24 do ALSA)";
        // The flag decides the words, the code still gives the number: ECONNREFUSED stays visible
        // as 111.
        QTest::newRow("descriptors, hidden") << -ECONNREFUSED << true << "descritores de arquivo esgotados (erro 111 do ALSA)";
        // With code 0 there is no number to show, so the bracket goes too.
        QTest::newRow("descriptors, library") << 0 << true << "descritores de arquivo esgotados";
    }
    void cause()
    {
        QFETCH(int, code);
        QFETCH(bool, noDescriptors);
        QFETCH(QString, said);
        QCOMPARE(QString::fromStdString(soundProblem(code, noDescriptors)), said);
    }
};

QTEST_APPLESS_MAIN(TestSoundProblem)
#include "test_soundproblem.moc"
