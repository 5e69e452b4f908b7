// SPDX-License-Identifier: MIT
// Runs every corpus file through the fuzz entry, so the corpus is checked on
// every build, not only where the fuzzer is built.
#include "fuzz/FuzzStrToTime.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestFuzzCorpus : public QObject {
    Q_OBJECT
private slots:
    void corpusPassesTheFuzzChecks_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(PONTO_FUZZ_CORPUS));
        const QFileInfoList files = corpus.entryInfoList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(corpus.path()));
        for (const QFileInfo &file : files)
            QTest::newRow(qPrintable(file.fileName())) << file.filePath();
    }

    void corpusPassesTheFuzzChecks()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray bytes = file.readAll();
        // The entry aborts on a failed property, which fails this test.
        QCOMPARE(fuzzStrToTime(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                               std::size_t(bytes.size())),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "test_fuzz_corpus.moc"
