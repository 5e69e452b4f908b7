// SPDX-License-Identifier: MIT
// The window as a user sees it, and the tick driving it.
#include "app/Alarm1.h"
#include "widgets/MaskEdit.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QWindow>


using Call = RecordingSound::Call;
Q_DECLARE_METATYPE(QList<Call>)

namespace {
// No departure file here: its restore shows that the file is not found,
// the one error these tests expect at opening; it is forgotten once seen, so
// the tests see only the errors that come after.
struct Fixture : WindowFixture {
    [[nodiscard]] bool open()
    {
        if (!WindowFixture::open(std::nullopt, true, 1))
            return false;
        if (!errors().constFirst().contains(QStringLiteral("arquivo %1 não encontrado").arg(file))) {
            qWarning("unexpected error at opening: %s", qPrintable(errors().constFirst()));
            return false;
        }
        ShownErrors().shown.clear();
        return true;
    }
    void armAt(const QString &alarmText)
    {
        w->txtAjuste->setText(alarmText);
        w->RadioButton1Click();
    }
};

QColor pixelOf(QWidget *widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }
} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void components_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("visible");
        QTest::newRow("Panel1") << "Panel1" << QRect(87, 8, 177, 73) << true;
        QTest::newRow("Relogio") << "Relogio" << QRect(19, 16, 134, 41) << true;
        QTest::newRow("cmdSair") << "cmdSair" << QRect(208, 192, 161, 25) << false;
        QTest::newRow("optOnOff") << "optOnOff" << QRect(296, 120, 65, 17) << false;
        QTest::newRow("RadioButton1") << "RadioButton1" << QRect(296, 144, 57, 17) << false;
        QTest::newRow("txtAjuste") << "txtAjuste" << QRect(288, 56, 49, 21) << false;
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(233, 120, 60, 22) << true;
        QTest::newRow("Edit1") << "Edit1" << QRect(64, 120, 41, 21) << true;
        QTest::newRow("ovCB_Toque") << "ovCB_Toque" << QRect(328, 14, 37, 21) << true;
    }
    void components()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, visible);
        Fixture f;
        QVERIFY(f.open());
        auto *widget = f.w->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->isVisible(), visible);
    }

    void texts()
    {
        Fixture f;
        QVERIFY(f.open());
        TovF_Principal &w = *f.w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Ponto Eletrônico"));
        QCOMPARE(w.size(), QSize(376, 194));
        QCOMPARE(w.Label1->text(), QStringLiteral("Horário da saída:"));
        QCOMPARE(w.Label1->pos(), QPoint(62, 101));
        QCOMPARE(w.Label2->text(), QStringLiteral("Horário da Saída no Ponto Eletrônico!"));
        QCOMPARE(w.Label2->pos(), QPoint(184, 350));
        QCOMPARE(w.Label3->text(), QStringLiteral("Toque:"));
        QCOMPARE(w.Label3->pos(), QPoint(329, 0));
        QCOMPARE(w.cmdSair->text(), QStringLiteral("Sair"));
        QCOMPARE(w.BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(!w.BitBtn1->icon().isNull());
        QTRY_VERIFY(!w.windowIcon().isNull()); // set just after the first frame
        QCOMPARE(w.optOnOff->text(), QStringLiteral("Desligado"));
        QVERIFY(w.optOnOff->isChecked());
        QCOMPARE(w.RadioButton1->text(), QStringLiteral("Ligado"));
        QCOMPARE(w.txtAjuste->text(), QStringLiteral("14:15:00"));
        QCOMPARE(w.ovCB_Toque->currentText(), QStringLiteral("01"));
        QCOMPARE(w.ovCB_Toque->count(), 4);
        // "01" must fit in the narrow box without scrolling out of sight (a
        // line edit keeps 2 px each side).
        QLineEdit *toneText = w.ovCB_Toque->lineEdit();
        QVERIFY2(toneText->width() - 4 >= toneText->fontMetrics().horizontalAdvance(QStringLiteral("04")),
                 qPrintable(QStringLiteral("text field only %1 px wide").arg(toneText->width())));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.ovCB_Toque->itemText(i), QStringLiteral("0%1").arg(i + 1));
        // A title, no window menu; the window may be minimised, maximised
        // and closed through the desktop (the caption's hints are the
        // desktop test's).
        QVERIFY(w.windowFlags() & Qt::WindowTitleHint);
        QVERIFY(!(w.windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint)));
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(w.alarmeLigado(), std::uint8_t(0));
    }

    // What the first frame draws is there before it: every control, the
    // clock's time and the saved departure time, the window mapped only
    // then; a restore that fails is shown after that frame, once.
    void firstFrame_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("errorsAfterFrame");
        QTest::newRow("saved 07:45") << QByteArray("07:45\r\n") << QStringLiteral("07:45") << 0;
        QTest::newRow("saved one-digit hour") << QByteArray(" 8:05\r\n") << QStringLiteral(" 8:05") << 0;
        QTest::newRow("no file: 18:00, the error after the frame") << QByteArray() << QStringLiteral("18:00") << 1;
    }
    void firstFrame()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, field);
        QFETCH(int, errorsAfterFrame);
        WindowFixture f;
        f.clock.set(17, 31, 22, 999);
        QVERIFY(f.create(content.isEmpty() ? std::nullopt : std::optional<QByteArray>(content)));
        TovF_Principal &w = *f.w;
        QVERIFY(w.isVisible());
        QCOMPARE(w.Relogio->text(), QStringLiteral("17:31:22"));
        QCOMPARE(w.Edit1->maskedText(), field);
        for (QWidget *shown : QList<QWidget *>{w.Panel1, w.Relogio, w.Label1, w.Label3, w.BitBtn1, w.Edit1, w.ovCB_Toque})
            QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
        QVERIFY(WindowFixture::errors().isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Sized to their text by the time the window is exposed.
        for (QLabel *label : {w.Label1, w.Label3})
            QCOMPARE(label->size(), label->sizeHint());
        QTRY_COMPARE(int(ShownErrors().shown.size()), errorsAfterFrame);
        QTest::qWait(50);
        QCOMPARE(int(ShownErrors().shown.size()), errorsAfterFrame);
        QCOMPARE(w.Edit1->maskedText(), field);
        if (!content.isEmpty())
            QCOMPARE(w.txtAjuste->text(), field);
    }

    // A colour the window fixes carries its text colour, whatever the
    // desktop's palette; what it does not fix keeps the desktop's.
    void coloursUnderAnyPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("the style's own") << QApplication::style()->standardPalette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(35, 35, 35));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(53, 53, 53));
        dark.setColor(QPalette::ButtonText, Qt::white);
        QTest::newRow("dark") << dark;
        QPalette contrast(Qt::white, Qt::black);
        contrast.setColor(QPalette::Text, Qt::yellow);
        contrast.setColor(QPalette::Base, Qt::black);
        QTest::newRow("high contrast, white on black") << contrast;
    }
    void coloursUnderAnyPalette()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        QApplication::setPalette(palette);
        auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        Fixture f;
        QVERIFY(f.open());
        TovF_Principal &w = *f.w;
        const auto text = [](QWidget *widget) { return widget->palette().color(QPalette::WindowText); };
        for (QWidget *label : QList<QWidget *>{w.Relogio, w.Label1, w.Label3, w.Label2})
            QCOMPARE(text(label), QColor(Qt::black));
        // Drawn: the clock's darkest pixel is black on the panel's face.
        const QImage clock = w.Relogio->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < clock.height(); ++y)
            for (int x = 0; x < clock.width(); ++x)
                darkest = std::min(darkest, qGray(clock.pixel(x, y)));
        QCOMPARE(darkest, 0);
        QCOMPARE(pixelOf(w.Relogio, QPoint(1, 1)), QColor(240, 240, 240));
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 0, 1);
        QCOMPARE(pixelOf(w.Relogio, QPoint(1, 1)), QColor(255, 0, 0));
        QCOMPARE(text(w.Relogio), QColor(Qt::black));
        // The field, the buttons and the selector: the desktop's colours.
        QCOMPARE(w.BitBtn1->palette().color(QPalette::ButtonText), palette.color(QPalette::ButtonText));
        QCOMPARE(w.BitBtn1->palette().color(QPalette::Button), palette.color(QPalette::Button));
        QCOMPARE(w.ovCB_Toque->lineEdit()->palette().color(QPalette::Text), palette.color(QPalette::Text));
        QCOMPARE(w.ovCB_Toque->view()->palette().color(QPalette::Base), palette.color(QPalette::Base));
        QLineEdit *field = w.Edit1->findChild<QLineEdit *>();
        QCOMPARE((field ? field : static_cast<QWidget *>(w.Edit1))->palette().color(QPalette::Base),
                 palette.color(QPalette::Base));
    }

    // What a screen reader is given: the shown controls by their labels'
    // names, no hidden one, the banner an alert once shown, and a name on
    // the panel the takeover focuses.
    void accessibleTree()
    {
        Fixture f;
        QVERIFY(f.open());
        TovF_Principal &w = *f.w;
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&w);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Ponto Eletrônico"));
        const auto listed = [window] {
            QStringList names;
            for (int i = 0; i < window->childCount(); ++i)
                names << window->child(i)->object()->objectName();
            return names;
        };
        QCOMPARE(listed(), (QStringList{"Panel1", "Label1", "BitBtn1", "Edit1", "ovCB_Toque", "Label3"}));
        for (int i = 0; i < window->childCount(); ++i)
            QCOMPARE(window->indexOfChild(window->child(i)), i);
        const auto name = [](QObject *object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        QCOMPARE(name(w.Edit1), QStringLiteral("Horário da saída:"));
        QCOMPARE(name(w.ovCB_Toque), QStringLiteral("Toque:"));
        QCOMPARE(name(w.BitBtn1), QStringLiteral("OK"));
        QCOMPARE(name(w.Panel1), QStringLiteral("Relógio"));
        QAccessibleInterface *clock = QAccessible::queryAccessibleInterface(w.Relogio);
        QCOMPARE(clock->role(), QAccessible::StaticText);
        f.tickAt(12, 34, 56);
        QCOMPARE(clock->text(QAccessible::Name), QStringLiteral("12:34:56"));

        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 35, 0);
        QCOMPARE(listed(), (QStringList{"Panel1", "Label1", "cmdSair", "BitBtn1", "Label2", "Edit1", "ovCB_Toque",
                                        "Label3"}));
        QAccessibleInterface *banner = QAccessible::queryAccessibleInterface(w.Label2);
        QCOMPARE(banner->role(), QAccessible::AlertMessage);
        QCOMPARE(banner->text(QAccessible::Name), QStringLiteral("Horário da Saída no Ponto Eletrônico!"));
        QVERIFY(!banner->state().invisible);
        QCOMPARE(name(w.cmdSair), QStringLiteral("Sair"));
    }

    void fonts()
    {
        Fixture f;
        QVERIFY(f.open());
        TovF_Principal &w = *f.w;
        QCOMPARE(w.Relogio->font().pixelSize(), 32);
        QVERIFY(w.Relogio->font().bold());
        for (QWidget *bold8 : QList<QWidget *>{w.Label1, w.Label3, w.BitBtn1, w.Edit1}) {
            QCOMPARE(bold8->font().pixelSize(), 11);
            QVERIFY(bold8->font().bold());
        }
        QCOMPARE(w.Label2->font().pixelSize(), 35);
        // Where MS Sans Serif and Impact are not installed, the free faces
        // the set-up installs are drawn.
        QCOMPARE(QFontInfo(w.Relogio->font()).family(), QStringLiteral("Liberation Sans"));
        // The banner's: a narrow bold sans that is installed, whichever of the
        // program's narrow faces the release has.
        const QFontInfo banner(w.Label2->font());
        // A family several foundries make is named with its foundry: "Nimbus Sans Narrow [urw]".
        const QString family = banner.family().section(QStringLiteral(" ["), 0, 0);
        if (!QFontDatabase::hasFamily(QStringLiteral("Impact"))) {
            QVERIFY2(QFont::substitutes(QStringLiteral("Impact")).contains(family, Qt::CaseInsensitive),
                     qPrintable(banner.family() + " is none of the narrow faces the program names"));
        }
        QVERIFY2(QFontDatabase::families().contains(banner.family()), qPrintable(banner.family()));
        QVERIFY(banner.bold());
        QVERIFY2(QFontDatabase::styles(banner.family()).contains(QStringLiteral("Bold")),
                 qPrintable(banner.family() + " has no bold face of its own"));
        QFont wide = w.Label2->font();
        wide.setFamily(QFontInfo(w.Relogio->font()).family());
        const QString text = w.Label2->text();
        const int narrowWidth = QFontMetrics(w.Label2->font()).horizontalAdvance(text);
        const int wideWidth = QFontMetrics(wide).horizontalAdvance(text);
        QVERIFY2(narrowWidth * 10 < wideWidth * 9,
                 qPrintable(QStringLiteral("%1 draws the banner %2 px wide, the plain sans %3 px")
                                .arg(banner.family()).arg(narrowWidth).arg(wideWidth)));
    }

    void focusAndTabOrder()
    {
        Fixture f;
        QVERIFY(f.open());
        TovF_Principal &w = *f.w;
        QCOMPARE(QApplication::focusWidget(), w.BitBtn1);
        const QList<QWidget *> order = {w.Edit1, w.ovCB_Toque, w.BitBtn1, w.Edit1};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            // The editable combo box gives the focus to its line edit.
            if (focused && focused->parentWidget() == w.ovCB_Toque)
                focused = w.ovCB_Toque;
            QCOMPARE(focused, next);
        }
        // Backwards the same ring, the field's inner line edit no stop of its own.
        for (QWidget *previous : QList<QWidget *>{w.BitBtn1, w.ovCB_Toque, w.Edit1}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QWidget *focused = QApplication::focusWidget();
            if (focused && focused->parentWidget() == w.ovCB_Toque)
                focused = w.ovCB_Toque;
            QCOMPARE(focused, previous);
        }
    }

    void toneSelectorTakesAnyText()
    {
        Fixture f;
        QVERIFY(f.open());
        f.w->ovCB_Toque->setFocus();
        f.w->ovCB_Toque->lineEdit()->selectAll();
        QTest::keyClicks(f.w->ovCB_Toque->lineEdit(), QStringLiteral("xyz"));
        QCOMPARE(f.w->ovCB_Toque->currentText(), QStringLiteral("xyz"));
    }

    // No sound stream is held while the departure is far: not unarmed, not
    // at arming, not hours ahead; the tick gets the speaker ready in the
    // last seconds before the departure.
    void speakerGetsReadyJustBeforeTheDeparture()
    {
        Fixture f;
        QVERIFY(f.open());
        f.tickAt(11, 59, 58);
        QCOMPARE(f.sound.preparations, 0);
        f.armAt(QStringLiteral("12:00"));
        QCOMPARE(f.sound.preparations, 0);
        f.tickAt(9, 0, 0);
        f.tickAt(11, 59, 56);
        QCOMPARE(f.sound.preparations, 0);
        f.tickAt(11, 59, 58);
        QCOMPARE(f.sound.preparations, 1);
        QVERIFY(f.sound.calls.isEmpty());
    }

    // The tick's tones sound after the tick returns: the clock's caption is
    // set when they end, and the ticks that fall due meanwhile wait for it.
    void captionFollowsTheTones()
    {
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(11, 59, 59);
        f.sound.holdEnd = true;
        f.tickAt(12, 0, 0, 1);
        QVERIFY(f.takenOver());
        QCOMPARE(f.w->Relogio->text(), QStringLiteral("11:59:59"));
        QVERIFY(f.sound.tonesSounding());
        f.clock.set(12, 0, 1, 2);
        f.sound.endTones();
        QCOMPARE(f.w->Relogio->text(), QStringLiteral("12:00:01"));
        QCOMPARE(f.sound.beeps().size(), 2);
    }

    void toneListOpensAndPicks()
    {
        Fixture f;
        QVERIFY(f.open());
        QComboBox *box = f.w->ovCB_Toque;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 4);
        // Drops below the box rather than over it.
        QVERIFY(list->window()->geometry().top() >= box->mapToGlobal(QPoint(0, box->height() - 1)).y());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(box->currentText(), QStringLiteral("03"));
    }

    void tick_data()
    {
        QTest::addColumn<QString>("alarmText");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("takeover");
        QTest::addColumn<QList<Call>>("calls");
        const Call b3000{Call::Beep, 3000, 500, 0}, b1000{Call::Beep, 1000, 500, 0};
        const Call b2000{Call::Beep, 2000, 500, 0}, b2000s{Call::Beep, 2000, 220, 0};
        const Call ding{Call::MessageBeep, 0, 0, 0};
        QTest::newRow("armed, 1 ms before") << "18:00" << true << "01" << QTime(17, 59, 59, 999) << false << QList<Call>{};
        QTest::newRow("armed, exactly at") << "18:00" << true << "01" << QTime(18, 0) << false << QList<Call>{};
        QTest::newRow("armed, 1 ms after") << "18:00" << true << "01" << QTime(18, 0, 0, 1) << true << QList<Call>{b3000, b1000};
        QTest::newRow("not armed") << "18:00" << false << "01" << QTime(18, 30) << false << QList<Call>{};
        QTest::newRow("tone 02") << "18:00" << true << "02" << QTime(18, 1) << true << QList<Call>{b2000};
        QTest::newRow("tone 03") << "18:00" << true << "03" << QTime(18, 1) << true << QList<Call>{b1000};
        QTest::newRow("tone 04") << "18:00" << true << "04" << QTime(18, 1) << true << QList<Call>{b2000s};
        for (const char *silent : {"05", "1", " 01", ""})
            QTest::newRow(qPrintable(QStringLiteral("tone '%1' is silent").arg(QLatin1String(silent))))
                << "18:00" << true << silent << QTime(18, 1) << true << QList<Call>{};
        QTest::newRow("never converted, armed: midnight rings at once")
            << "abc" << true << "03" << QTime(0, 0, 1) << true << QList<Call>{ding, b1000};
        QTest::newRow("never converted, off") << "" << false << "01" << QTime(9, 0) << false << QList<Call>{ding};
    }
    void tick()
    {
        QFETCH(QString, alarmText);
        QFETCH(bool, armed);
        QFETCH(QString, tone);
        QFETCH(QTime, now);
        QFETCH(bool, takeover);
        QFETCH(QList<Call>, calls);
        Fixture f;
        QVERIFY(f.open());
        f.w->txtAjuste->setText(alarmText);
        if (armed)
            f.w->RadioButton1Click();
        f.w->ovCB_Toque->setCurrentText(tone);
        f.tickAt(now.hour(), now.minute(), now.second(), now.msec());
        QCOMPARE(f.takenOver(), takeover);
        QCOMPARE(f.sound.calls, calls);
        QCOMPARE(f.w->Relogio->text(), now.toString(QStringLiteral("HH:mm:ss")));
        QVERIFY(ShownErrors().shown.isEmpty());
    }

    void badTextFallsBackToTheLastGoodOne()
    {
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("18:00"));
        f.tickAt(17, 0, 0);
        f.w->txtAjuste->setText(QStringLiteral("abc"));
        f.tickAt(17, 0, 1);
        QCOMPARE(f.sound.messageBeeps(), 1);
        QCOMPARE(f.w->txtAjuste->text(), QStringLiteral("18:00:00"));
        QVERIFY(!f.takenOver());
        f.tickAt(18, 0, 0);
        QVERIFY(!f.takenOver());
        f.tickAt(18, 0, 0, 1);
        QVERIFY(f.takenOver());
        QCOMPARE(f.sound.messageBeeps(), 1);
    }

    void ringingStopsAfterMidnightButTakeoverStays()
    {
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("23:00"));
        f.tickAt(23, 59, 59);
        QCOMPARE(f.sound.beeps().size(), 2);
        f.sound.calls.clear();
        f.tickAt(0, 0, 0, 3);
        f.tickAt(0, 0, 1, 3);
        QVERIFY(f.sound.calls.isEmpty());
        QVERIFY(f.takenOver());
        QVERIFY(!f.w->cmdSair->isHidden());
        QCOMPARE(pixelOf(f.w->Relogio, QPoint(1, 1)), QColor(255, 0, 0));
        QCOMPARE(f.w->Relogio->text(), QStringLiteral("00:00:01"));
    }

    void disarmedWhileRingingGoesQuiet()
    {
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("10:00"));
        f.tickAt(10, 0, 5);
        f.w->optOnOffClick();
        f.sound.calls.clear();
        f.tickAt(10, 0, 6);
        QVERIFY(f.sound.calls.isEmpty());
        QVERIFY(f.takenOver());
    }

    void takeoverLooks()
    {
        Fixture f;
        QVERIFY(f.open());
        QCOMPARE(pixelOf(f.w->Relogio, QPoint(1, 1)), QColor(240, 240, 240));
        QCOMPARE(pixelOf(f.w.get(), QPoint(2, 60)), QColor(215, 228, 242));
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 0, 1);
        TovF_Principal &w = *f.w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.isMaximized());
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        // Window managers that follow the hints maximise only a window that
        // says it may be maximised.
        QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(pixelOf(w.Panel1, QPoint(3, 3)), QColor(255, 0, 0));
        QCOMPARE(pixelOf(w.Relogio, QPoint(1, 1)), QColor(255, 0, 0));
        QVERIFY(w.Label2->isVisible());
        QCOMPARE(w.Label2->size(), w.Label2->sizeHint());
        QVERIFY(w.cmdSair->isVisible());
        // Wholly inside the maximised client area, at 580, 580 where that fits.
        QTRY_VERIFY(w.rect().contains(w.cmdSair->geometry()));
        if (w.width() >= 741 && w.height() >= 605)
            QCOMPARE(w.cmdSair->pos(), QPoint(580, 580));
        else
            QCOMPARE(w.cmdSair->geometry().bottomRight(),
                     QPoint(std::min(580 + 160, w.width() - 1), std::min(580 + 24, w.height() - 1)));

        // Later ticks only ring: the window is not made again.
        const WId id = w.winId();
        f.sound.calls.clear();
        f.tickAt(12, 0, 2);
        QCOMPARE(w.winId(), id);
        QCOMPARE(f.sound.beeps().size(), 2);
    }

    // An alarm already due when the program starts takes over at the very
    // first tick, maybe before the window finished setting itself up.
    void takeoverBeforeTheEventLoopRuns()
    {
        WindowFixture f;
        QVERIFY(f.create());
        TovF_Principal &w = *f.w;
        w.txtAjuste->setText(QStringLiteral("12:00"));
        w.RadioButton1Click();
        f.tickAt(12, 0, 1);
        QVERIFY(!w.Label2->isHidden());
        QCOMPARE(w.Label2->size(), w.Label2->sizeHint());
        QVERIFY(w.Label2->width() > 400);
        QCOMPARE(f.sound.beeps().size(), 2);
        // Never drawn: the rest of the set-up still comes, a moment later.
        QTRY_VERIFY(!w.windowIcon().isNull());
        QCOMPARE(w.Label2->size(), w.Label2->sizeHint());
    }

    void restoredByUserIsMaximisedAgain()
    {
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 0, 1);
        QTRY_VERIFY(f.w->isMaximized());
        f.w->showNormal();
        QTRY_VERIFY(!f.w->isMaximized());
        f.tickAt(12, 0, 2);
        QTRY_VERIFY(f.w->isMaximized());
    }

    // Whatever the user did to the ringing window, the next tick undoes it.
    void undoneByTheNextTick_data()
    {
        QTest::addColumn<int>("userState");
        QTest::newRow("minimised") << int(Qt::WindowMinimized);
        // A maximised window the user minimises is both at once.
        QTest::newRow("minimised while maximised") << int(Qt::WindowMinimized | Qt::WindowMaximized);
        QTest::newRow("restored") << int(Qt::WindowNoState);
    }
    void undoneByTheNextTick()
    {
        QFETCH(int, userState);
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 0, 1);
        QTRY_COMPARE(f.w->windowState(), Qt::WindowMaximized);
        f.w->setWindowState(Qt::WindowStates(userState));
        QTRY_COMPARE(f.w->windowState(), Qt::WindowStates(userState));
        f.tickAt(12, 0, 2);
        QTRY_COMPARE(f.w->windowState(), Qt::WindowMaximized);
        QVERIFY(f.w->isVisible());
    }

    // The user is typing in another window when the alarm takes the focus:
    // the keys that follow land where they do nothing, not on "Sair", OK,
    // the field or the tone selector.
    void focusArrivesWhereKeysDoNothing()
    {
        Fixture f;
        QVERIFY(f.open());
        QFile::remove(f.file);
        QWidget other;
        other.setWindowTitle(QStringLiteral("outro programa"));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 0, 1);
        QTRY_VERIFY(f.w->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), f.w->Panel1);

        // Tab then Space would reach "Sair": the burst is dropped whole.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" 1730 "));
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space,
                            Qt::Key_Escape, Qt::Key_Down, Qt::Key_Enter})
            QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY(f.w->isVisible());
        QCOMPARE(f.w->Edit1->maskedText(), QStringLiteral("18:00"));
        QCOMPARE(f.w->ovCB_Toque->currentText(), QStringLiteral("01"));
        QVERIFY(!QFile::exists(f.file));
        QVERIFY(ShownErrors().shown.isEmpty());
        // Still ringing. Once the typing pauses the keys count again: Tab
        // reaches "Sair" and Space ends it.
        f.tickAt(12, 0, 2);
        QCOMPARE(f.sound.beeps().size(), 4);
        QTest::qWait(1100);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.w->cmdSair);
        QTest::keyClick(f.w->cmdSair, Qt::Key_Space);
        QVERIFY(f.w->isHidden());
    }

    // Back from the program's own box during the alarm, the user types at
    // once: a corrected time is not taken for a stray burst.
    void keysCountAfterTheProgramsOwnBox()
    {
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 0, 1);
        QTRY_VERIFY(f.w->isActiveWindow());
        QMessageBox box(QMessageBox::Critical, QStringLiteral("ponto"), QStringLiteral("Erro de E/S 2."),
                        QMessageBox::Ok, f.w.get());
        box.open();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(box.isHidden());
        QTRY_VERIFY(f.w->isActiveWindow());
        QTest::mouseClick(f.w->Edit1, Qt::LeftButton);
        QTest::keyClick(f.w->Edit1, Qt::Key_Home);
        QTest::keyClicks(f.w->Edit1, QStringLiteral("1730"));
        QCOMPARE(f.w->Edit1->maskedText(), QStringLiteral("17:30"));
    }

    // However the window is closed while a tone plays, that tone ends, no
    // other starts, and no later tick shows the window again.
    void closedWhileRinging_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Sair clicked") << "sair";
        QTest::newRow("Enter on Sair") << "enter";
        QTest::newRow("window manager's close") << "wm";
    }
    void closedWhileRinging()
    {
        QFETCH(QString, how);
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("12:00"));
        TovF_Principal *w = f.w.get();
        f.sound.whilePlaying = [w, how] {
            if (how == QLatin1String("sair")) {
                QTest::mouseClick(w->cmdSair, Qt::LeftButton);
            } else if (how == QLatin1String("enter")) {
                w->cmdSair->setFocus();
                QTest::keyClick(w->cmdSair, Qt::Key_Return);
            } else {
                w->windowHandle()->close();
            }
        };
        f.tickAt(12, 0, 1);
        QTRY_VERIFY(w->isHidden());
        QCOMPARE(f.sound.beeps().size(), 1);
        f.sound.whilePlaying = nullptr;
        for (int s = 2; s < 5; ++s)
            f.tickAt(12, 0, s);
        w->comeForward(); // a second start meanwhile
        QTest::qWait(50);
        QVERIFY(w->isHidden());
        QCOMPARE(f.sound.beeps().size(), 1);
    }

    // The screen here is 800 x 600: too narrow for (622, 14).
    void opensInsideTheScreen()
    {
        Fixture f;
        QVERIFY(f.open());
        const QRect available = f.w->screen()->availableGeometry();
        QVERIFY2(available.width() < 622 + 384, "this check needs a screen narrower than the window's place");
        QTRY_VERIFY(!f.w->windowIcon().isNull()); // the frame is checked again once drawn
        const QRect frame = f.w->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                           .arg(frame.x()).arg(frame.y())
                                                           .arg(frame.width()).arg(frame.height())));
        // Moved in no further than the window's 384-pixel outer width needs,
        // and kept at its top of 14.
        QCOMPARE(frame.left(), available.right() + 1 - 384);
        QCOMPARE(frame.top(), 14);
    }

    void sairEndsIt()
    {
        Fixture f;
        QVERIFY(f.open());
        f.armAt(QStringLiteral("12:00"));
        f.tickAt(12, 0, 1);
        QTRY_VERIFY(f.w->cmdSair->isVisible());
        QTest::mouseClick(f.w->cmdSair, Qt::LeftButton);
        // Closed, not just hidden: the last window's close ends the loop (the
        // desktop test checks the exit status).
        QVERIFY(f.w->isHidden());
        QVERIFY(!f.w->testAttribute(Qt::WA_WState_Visible));
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }
};

PONTO_TEST_MAIN(TestWindow)
#include "test_window.moc"
