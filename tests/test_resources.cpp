// SPDX-License-Identifier: MIT
// The pictures: the installed icons, and what is compiled into the program.
// The compiled-in ones must reach every executable that links ponto_core (a
// resource object dropped by the linker leaves ":/" empty without any build
// error), match the drawings they come from and keep the look the window
// relies on.
#include <QImage>
#include <QImageReader>
#include <QResource>
#include <QTest>

namespace {
bool transparent(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

// Read the way the program reads them: as BMP, nothing detected.
QImage compiled(const QString &path)
{
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

QImage installed(int size)
{
    return QImage(QStringLiteral(PONTO_RESOURCES_DIR "/icons/ponto-%1.png").arg(size))
        .convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestResources : public QObject {
    Q_OBJECT
private slots:
    void programIcon_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d px", size) << size;
    }
    // A star on a transparent square: corners clear, body opaque and yellow.
    void programIcon()
    {
        QFETCH(int, size);
        const QImage icon = installed(size);
        QVERIFY2(!icon.isNull(), "icon missing");
        QCOMPARE(icon.size(), QSize(size, size));
        const int last = size - 1;
        QVERIFY(transparent(icon, 0, 0));
        QVERIFY(transparent(icon, last, 0));
        QVERIFY(transparent(icon, 0, last));
        QVERIFY(transparent(icon, last, last));
        // Between the eyes, above the smile: the star's own yellow.
        const QColor body = icon.pixelColor(size / 2, size * 3 / 8);
        QCOMPARE(body.alpha(), 255);
        QVERIFY2(body.red() > 200 && body.green() > 150 && body.blue() < body.red() - 80, qPrintable(body.name()));
    }

    void windowIcon_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64})
            QTest::addRow("%d px", size) << size;
    }
    // The window's own icon is the installed one, pixel for pixel, alpha
    // included: a stale or flattened copy shows up here.
    void windowIcon()
    {
        QFETCH(int, size);
        const QString path = QStringLiteral(":/icons/ponto-%1.bmp").arg(size);
        const QImage icon = compiled(path);
        QVERIFY2(!icon.isNull(), "icon missing from the resources");
        QCOMPARE(icon, installed(size));
        QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
    }

    void okGlyph()
    {
        const QImage glyph = compiled(QStringLiteral(":/ok.bmp"));
        QVERIFY2(!glyph.isNull(), "glyph missing from the resources");
        QCOMPARE(glyph.size(), QSize(20, 20));
        // The button's face shows through everywhere but the mark itself.
        QVERIFY(transparent(glyph, 0, 0));
        QVERIFY(transparent(glyph, 19, 0));
        QVERIFY(transparent(glyph, 0, 19));
        QVERIFY(transparent(glyph, 19, 19));
        const QColor centre = glyph.pixelColor(10, 10);
        QCOMPARE(centre.alpha(), 255);
        QVERIFY2(centre.green() > 2 * centre.red() && centre.green() > 2 * centre.blue(), qPrintable(centre.name()));
    }

    // HiDPI screens get the 40 px glyph; it must be the same drawing with
    // every pixel doubled, not a blurred or stale copy.
    void okGlyphDoubleDensity()
    {
        const QImage small = compiled(QStringLiteral(":/ok.bmp"));
        const QImage big = compiled(QStringLiteral(":/ok@2x.bmp"));
        QVERIFY2(!big.isNull(), "double-density glyph missing from the resources");
        QCOMPARE(big.size(), QSize(40, 40));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(big.pixel(x, y), small.pixel(x / 2, y / 2));
    }
};

QTEST_MAIN(TestResources)
#include "test_resources.moc"
