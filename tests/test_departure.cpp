// SPDX-License-Identifier: MIT
// Setting the departure time with OK and restoring it at start, through the
// real window, real key and mouse events and real files.
#include "app/Alarm1.h"
#include "widgets/MaskEdit.h"
#include "support/WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace {
// What a user does in the window.
struct Day : WindowFixture {
    // Clicks into the field, retypes it from the start, presses OK.
    void typeAndConfirm(const QString &digits)
    {
        QTest::mouseClick(w->Edit1, Qt::LeftButton);
        QTest::keyClick(w->Edit1, Qt::Key_Home);
        QTest::keyClicks(w->Edit1, digits);
        clickOk();
    }
    void clickOk() { QTest::mouseClick(w->BitBtn1, Qt::LeftButton); }
    bool ringsAt(int h, int m, int s, int ms = 0)
    {
        tickAt(h, m, s, ms);
        return takenOver();
    }
};
} // namespace

class TestDeparture : public QObject {
    Q_OBJECT
private slots:
    void confirmSavesArmsAndLoadsBack_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QTime>("alarm");
        QTest::newRow("17:30") << "1730" << QByteArray("17:30\r\n") << QTime(17, 30);
        QTest::newRow("midnight") << "0000" << QByteArray("00:00\r\n") << QTime(0, 0);
        QTest::newRow("23:59") << "2359" << QByteArray("23:59\r\n") << QTime(23, 59);
    }
    void confirmSavesArmsAndLoadsBack()
    {
        QFETCH(QString, keys);
        QFETCH(QByteArray, saved);
        QFETCH(QTime, alarm);
        Day day;
        QVERIFY(day.open(QByteArray("12:00\r\n")));
        day.typeAndConfirm(keys);
        QCOMPARE(day.errors(), QStringList());
        QCOMPARE(day.saved(), saved);
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(1));
        // The departure may be hours ahead: OK opens no sound device.
        QCOMPARE(day.sound.preparations, 0);
        QCOMPARE(day.w->txtAjuste->text(), QString::fromLatin1(saved.left(5)));
        if (alarm > QTime(0, 0))
            QVERIFY(!day.ringsAt(alarm.hour(), alarm.minute(), alarm.second()));
        QVERIFY(day.ringsAt(alarm.hour(), alarm.minute(), 0, 1));
    }

    // A one-digit hour as a user types it, the optional hour digit left
    // unfilled: deleted, or its blank typed. The field is reached by Tab
    // from OK, which selects it whole; OK is clicked.
    void oneDigitHour_data()
    {
        QTest::addColumn<QTestEventList>("keys");
        QTestEventList deleted;
        deleted.addKeyClick(Qt::Key_Home);
        deleted.addKeyClick(Qt::Key_Delete);
        deleted.addKeyClick(Qt::Key_Right);
        deleted.addKeyClicks(QStringLiteral("805"));
        QTestEventList blankFromHome;
        blankFromHome.addKeyClick(Qt::Key_Home);
        blankFromHome.addKeyClicks(QStringLiteral(" 805"));
        QTestEventList overTheSelection;
        overTheSelection.addKeyClicks(QStringLiteral(" 8:05"));
        QTest::newRow("first digit deleted, then 805") << deleted;
        QTest::newRow("' 805' from Home") << blankFromHome;
        QTest::newRow("' 8:05' over the selected field") << overTheSelection;
    }
    void oneDigitHour()
    {
        QFETCH(QTestEventList, keys);
        Day day;
        QVERIFY(day.open(QByteArray("17:30\r\n")));
        QCOMPARE(QApplication::focusWidget(), day.w->BitBtn1);
        QTest::keyClick(day.w->BitBtn1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), day.w->Edit1);
        keys.simulate(day.w->Edit1);
        QCOMPARE(day.w->Edit1->maskedText(), QStringLiteral(" 8:05"));
        day.clickOk();
        QCOMPARE(day.errors(), QStringList());
        QCOMPARE(day.sound.messageBeeps(), 0);
        QCOMPARE(day.saved(), QByteArray(" 8:05\r\n"));
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(1));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral(" 8:05"));
        QVERIFY(!day.ringsAt(8, 5, 0));
        QVERIFY(day.ringsAt(8, 5, 0, 1));
    }

    // A keyboard user types the time, goes back to OK and presses it with
    // the keyboard: Enter does what Space does.
    void okPressedFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void okPressedFromTheKeyboard()
    {
        QFETCH(int, key);
        Day day;
        QVERIFY(day.open(QByteArray("12:00\r\n")));
        QCOMPARE(QApplication::focusWidget(), day.w->BitBtn1);
        QTest::keyClick(day.w->BitBtn1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), day.w->Edit1);
        QTest::keyClick(day.w->Edit1, Qt::Key_Home);
        QTest::keyClicks(day.w->Edit1, QStringLiteral("1745"));
        QTest::keyClick(day.w->Edit1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), day.w->BitBtn1);
        QTest::keyClick(day.w->BitBtn1, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(day.errors(), QStringList());
        QCOMPARE(day.saved(), QByteArray("17:45\r\n"));
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(1));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("17:45"));
    }

    // An entry that cannot be used never arms and never touches the file.
    void unusableEntries_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        QTest::newRow("hour 25") << "2500" << "'25:00' não é um horário válido.";
        QTest::newRow("minute 60") << "1260" << "'12:60' não é um horário válido.";
    }
    void unusableEntries()
    {
        QFETCH(QString, keys);
        QFETCH(QString, message);
        Day day;
        QVERIFY(day.open(QByteArray("12:00\r\n")));
        day.typeAndConfirm(keys);
        QCOMPARE(day.errors(), QStringList{message});
        QCOMPARE(day.saved(), QByteArray("12:00\r\n"));
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(0));
        QCOMPARE(day.sound.preparations, 0);
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("12:00"));
    }

    void halfFilledFieldNeverLetsOkRun()
    {
        Day day;
        QVERIFY(day.open(QByteArray("12:00\r\n")));
        QTest::mouseClick(day.w->Edit1, Qt::LeftButton);
        QTest::keyClick(day.w->Edit1, Qt::Key_End);
        QTest::keyClick(day.w->Edit1, Qt::Key_Backspace);
        day.clickOk();
        QCOMPARE(day.errors().size(), 1);
        QCOMPARE(day.errors().first(),
                 QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações."));
        QCOMPARE(QApplication::focusWidget(), day.w->Edit1);
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(0));
        QCOMPARE(day.sound.preparations, 0);
        QCOMPARE(day.saved(), QByteArray("12:00\r\n"));
    }

    void restore_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("alarmText");
        QTest::addColumn<QString>("field");
        QTest::newRow("09:15") << QByteArray("09:15\r\n") << "09:15" << "09:15";
        QTest::newRow("14:15:00") << QByteArray("14:15:00\r\n") << "14:15:00" << "14:00";
        QTest::newRow("empty file") << QByteArray() << "" << "  :  ";
        QTest::newRow("8:5 without line end") << QByteArray("8:5") << "8:5" << " 8: 5";
    }
    void restore()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, alarmText);
        QFETCH(QString, field);
        Day day;
        QVERIFY(day.open(content));
        QCOMPARE(day.errors(), QStringList());
        QCOMPARE(day.w->txtAjuste->text(), alarmText);
        QCOMPARE(day.w->Edit1->maskedText(), field);
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(0));
        QVERIFY(!day.ringsAt(23, 59, 59));
    }

    void restoredLongTimeConfirmsAsShown()
    {
        Day day;
        QVERIFY(day.open(QByteArray("14:15:00\r\n")));
        day.clickOk();
        QCOMPARE(day.errors(), QStringList());
        QCOMPARE(day.saved(), QByteArray("14:00\r\n"));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("14:00"));
        QVERIFY(day.ringsAt(14, 0, 0, 1));
    }

    void emptyRestoreIsRefusedAtOk()
    {
        Day day;
        QVERIFY(day.open(QByteArray("")));
        day.clickOk();
        QCOMPARE(day.errors(), QStringList{QStringLiteral("'  :  ' não é um horário válido.")});
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(0));
        QCOMPARE(day.saved(), QByteArray());
    }

    void noFolderAtStart()
    {
        Day day;
        QVERIFY(day.open(std::nullopt, false, 1));
        QCOMPARE(day.errors().size(), 1);
        QVERIFY2(day.errors().first().contains(QStringLiteral("pasta")), qPrintable(day.errors().first()));
        QVERIFY(day.errors().first().contains(day.folder));
        QCOMPARE(day.w->Edit1->maskedText(), QStringLiteral("18:00"));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("14:15:00"));
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(0));
        // The window stays usable and the clock runs.
        day.clock.set(10, 20, 30);
        day.w->Timer1Timer();
        QCOMPARE(day.w->Relogio->text(), QStringLiteral("10:20:30"));
    }

    // A failed save still arms, at the time the user just confirmed, never
    // at the hidden one from before.
    void failedSaveArmsAtTheTypedTime()
    {
        Day day;
        // The restore at opening fails the same way: that error is not
        // the one looked at here.
        QVERIFY(day.open(std::nullopt, false, 1));
        QVERIFY(day.errors().first().contains(QStringLiteral("pasta")));
        ShownErrors().shown.clear();
        day.typeAndConfirm(QStringLiteral("1715"));
        QCOMPARE(day.errors().size(), 1);
        QVERIFY(day.errors().first().contains(QStringLiteral("pasta")));
        QVERIFY(!QDir(day.folder).exists());
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(1));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("17:15"));
        QVERIFY(!day.ringsAt(14, 15, 1));
        QVERIFY(day.ringsAt(17, 15, 0, 1));
    }

    void readOnlyFileIsKeptAndStillArms()
    {
        Day day;
        QVERIFY(day.open(QByteArray("12:00\r\n")));
        QVERIFY(::chmod(QFile::encodeName(day.file).constData(), 0444) == 0);
        day.typeAndConfirm(QStringLiteral("1640"));
        QCOMPARE(day.errors().size(), 1);
        QCOMPARE(day.saved(), QByteArray("12:00\r\n"));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("16:40"));
        QCOMPARE(day.w->alarmeLigado(), std::uint8_t(1));
    }

    // Only the first activation restores: coming back to the window later
    // does not reload the file over what the user has typed.
    void onlyTheFirstActivationRestores()
    {
        Day day;
        QVERIFY(day.open(QByteArray("09:15\r\n")));
        QVERIFY(day.write(QByteArray("11:11\r\n")));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        day.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(day.w.get()));
        QCOMPARE(day.w->Edit1->maskedText(), QStringLiteral("09:15"));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("09:15"));
    }

    void takeoverDoesNotRestoreAgain()
    {
        Day day;
        QVERIFY(day.open(QByteArray("09:15\r\n")));
        day.typeAndConfirm(QStringLiteral("1000"));
        QVERIFY(day.write(QByteArray("11:11\r\n")));
        QVERIFY(day.ringsAt(10, 0, 1));
        QTRY_VERIFY(day.w->isMaximized());
        QVERIFY(QTest::qWaitForWindowActive(day.w.get()));
        QCOMPARE(day.w->Edit1->maskedText(), QStringLiteral("10:00"));
        QCOMPARE(day.w->txtAjuste->text(), QStringLiteral("10:00"));
    }
};

PONTO_TEST_MAIN(TestDeparture)
#include "test_departure.moc"
