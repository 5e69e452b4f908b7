#include "platform/Application.h"
#include "platform/MaskEdit.h"
#include "support/RecordingErrorDisplay.h"
#include "support/RecordingSound.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTestEventList>

#include <memory>

namespace {

using Call = RecordingSound::Call;

const QString Refusal = QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações.");

// A line edit, the field and a button, in tab order, in an active window.
struct Form {
    RecordingSound sound;
    QWidget window;
    QLineEdit *other = new QLineEdit;
    MaskEdit *field = new MaskEdit(sound);
    QPushButton *ok = new QPushButton(QStringLiteral("OK"));

    Form()
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(field);
        layout->addWidget(ok);
        window.show();
        window.activateWindow();
    }
};

// Keys as text: plain characters are typed, <Name> is a named key.
QTestEventList Keys(const QString &script)
{
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named = {
        {QStringLiteral("Home"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("End"), {Qt::Key_End, Qt::NoModifier}},
        {QStringLiteral("Left"), {Qt::Key_Left, Qt::NoModifier}},
        {QStringLiteral("Right"), {Qt::Key_Right, Qt::NoModifier}},
        {QStringLiteral("BS"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("Del"), {Qt::Key_Delete, Qt::NoModifier}},
        {QStringLiteral("SelAll"), {Qt::Key_A, Qt::ControlModifier}},
        {QStringLiteral("ShiftEnd"), {Qt::Key_End, Qt::ShiftModifier}},
    };
    QTestEventList list;
    for (int i = 0; i < script.size(); ++i) {
        if (script.at(i) == QLatin1Char('<')) {
            const int end = script.indexOf(QLatin1Char('>'), i);
            const QString name = script.mid(i + 1, end - i - 1);
            if (!named.contains(name))
                qFatal("unknown key <%s>", qPrintable(name));
            list.addKeyClick(named[name].first, named[name].second);
            i = end;
        } else {
            list.addKeyClick(script.at(i).toLatin1());
        }
    }
    return list;
}

QString Shown(QString text) { return text.replace(QLatin1Char(' '), QLatin1Char('_')); }

enum Leave { Tab, Backtab, Enter, Return, Click, ClickThroughWindow, ClickOtherEdit, DoubleClick };

} // namespace

Q_DECLARE_METATYPE(Leave)

class TestMaskEdit : public QObject {
    Q_OBJECT
public:
    explicit TestMaskEdit(RecordingErrorDisplay &display) : display_(display) {}

private slots:
    void init()
    {
        form_ = std::make_unique<Form>();
        QVERIFY(QTest::qWaitForWindowActive(&form_->window));
        display_.shown.clear();
    }
    void cleanup() { form_.reset(); }

    void programTextIsLaidOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("complete");
        QTest::newRow("full") << "18:00" << "18:00" << true;
        QTest::newRow("one-digit hour") << "8:30" << " 8:30" << true;
        QTest::newRow("one digit each") << "8:5" << " 8: 5" << false;
        QTest::newRow("seconds: minutes part cut to its last two") << "14:15:00" << "14:00" << true;
        QTest::newRow("empty") << "" << "  :  " << false;
        QTest::newRow("no separator: all hours") << "7" << " 7:  " << false;
        QTest::newRow("no separator, long: last two") << "1234" << "34:  " << false;
        QTest::newRow("minutes only") << ":45" << "  :45" << false;
        QTest::newRow("long parts: last two of each") << "123:4567" << "23:67" << true;
        QTest::newRow("no check of the characters") << "ab:cd" << "ab:cd" << true;
    }
    void programTextIsLaidOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, complete);
        form_->field->SetText(text);
        QCOMPARE(form_->field->Text(), expected);
        QCOMPARE(form_->field->displayText(), Shown(expected));
        QCOMPARE(form_->field->IsComplete(), complete);
    }

    void typing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("select all replaces from the start") << "18:00" << "<SelAll>1730" << "17:30";
        QTest::newRow("one-digit hour typed at position 2") << "" << "<Home><Right>805" << " 8:05";
        QTest::newRow("first position deleted, then 805") << "18:00" << "<Home><Del><Right>805" << " 8:05";
        QTest::newRow("four digits from the start") << "" << "<Home>0805" << "08:05";
        QTest::newRow("digits overwrite") << "18:00" << "<Home>2" << "28:00";
        QTest::newRow("':' jumps to the minutes") << "" << "<Home>8:05" << "8 :05";
        QTest::newRow("':' after the hours stays") << "" << "<Home>17:30" << "17:30";
        QTest::newRow("non-digits dropped") << "" << "<Home>a1-b2x" << "12:  ";
        QTest::newRow("non-digit leaves a selection alone") << "18:30" << "<SelAll>x" << "18:30";
        QTest::newRow("nothing typed past the end") << "18:00" << "<End>9" << "18:00";
        QTest::newRow("backspace steps over the separator") << "18:00" << "<End><BS><BS><BS>" << "1 :  ";
        QTest::newRow("backspace at the start does nothing") << "18:00" << "<Home><BS>" << "18:00";
        QTest::newRow("delete keeps the cursor") << "18:30" << "<Home><Del><Del>" << " 8:30";
        QTest::newRow("delete a selection") << "18:30" << "<SelAll><Del>" << "  :  ";
        QTest::newRow("shift+end selection deleted") << "18:30" << "<Home><Right><ShiftEnd><Del>" << "1 :  ";
        QTest::newRow("typing over a selection") << "18:30" << "<Home><Right><ShiftEnd>9" << "19:  ";
        QTest::newRow("left steps over the separator") << "18:00" << "<End><Left><Left><Left>7" << "17:00";
        QTest::newRow("right steps over the separator") << "" << "<Home><Right><Right>5" << "  :5 ";
    }
    void typing()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        MaskEdit *field = form_->field;
        field->SetText(start);
        field->setFocus(Qt::OtherFocusReason);
        Keys(keys).simulate(field);
        QCOMPARE(field->Text(), expected);
        QCOMPARE(field->displayText(), Shown(expected));
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(form_->sound.calls.isEmpty());
        QVERIFY(display_.shown.isEmpty());
    }

    void incompleteEditIsRefused_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("attempts");
        QTest::newRow("tab") << "" << "<Home><Right>8" << Tab << 3 << 1;
        QTest::newRow("backtab") << "" << "<Home><Right>8" << Backtab << 3 << 1;
        QTest::newRow("enter") << "" << "<Home><Right>8" << Enter << 3 << 1;
        QTest::newRow("return") << "" << "<Home><Right>8" << Return << 3 << 1;
        QTest::newRow("click on the button") << "" << "<Home><Right>8" << Click << 3 << 1;
        QTest::newRow("click through the window") << "" << "<Home><Right>8" << ClickThroughWindow << 3 << 1;
        QTest::newRow("click on another edit") << "" << "<Home><Right>8" << ClickOtherEdit << 3 << 1;
        QTest::newRow("double click: each press refused") << "" << "<Home><Right>8" << DoubleClick << 3 << 2;
        QTest::newRow("last minute digit, tab") << "18:00" << "<End><BS>" << Tab << 4 << 1;
        QTest::newRow("second hour digit, click") << "18:00" << "<Home><Right><Del>" << Click << 1 << 1;
        QTest::newRow("all blanked, window click") << "18:00" << "<SelAll><Del>" << ClickThroughWindow << 1 << 1;
    }
    void incompleteEditIsRefused()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(Leave, leave);
        QFETCH(int, gap);
        QFETCH(int, attempts);
        MaskEdit *field = form_->field;
        field->SetText(start);
        field->setFocus(Qt::OtherFocusReason);
        Keys(keys).simulate(field);
        const QString edited = field->Text();
        QSignalSpy clicked(form_->ok, &QPushButton::clicked);

        LeaveBy(leave);
        QCoreApplication::processEvents();

        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->cursorPosition(), gap);
        QVERIFY(!field->hasSelectedText());
        QCOMPARE(field->Text(), edited);
        QCOMPARE(form_->sound.calls.size(), attempts);
        for (const Call &call : form_->sound.calls)
            QVERIFY(call == (Call{Call::MessageBeep, 0, 0, 0}));
        QCOMPARE(display_.shown.size(), attempts);
        for (const auto &shown : display_.shown)
            QCOMPARE(shown, qMakePair(App()->title(), Refusal));
        QCOMPARE(clicked.count(), 0);
    }

    void escapeRestoresTextBeforeEdit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("refusedFirst");
        QTest::newRow("incomplete edit") << "18:00" << "<SelAll>7" << false;
        QTest::newRow("after a refusal") << "18:00" << "<SelAll>7" << true;
        QTest::newRow("complete edit") << " 8:30" << "<SelAll>1745" << false;
        QTest::newRow("blank program text") << "" << "<Home>1" << true;
    }
    void escapeRestoresTextBeforeEdit()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(bool, refusedFirst);
        MaskEdit *field = form_->field;
        field->SetText(start);
        const QString before = field->Text();
        field->setFocus(Qt::OtherFocusReason);
        Keys(keys).simulate(field);
        if (refusedFirst) {
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(display_.shown.size(), 1);
            display_.shown.clear();
            form_->sound.calls.clear();
        }

        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->Text(), before);
        QCOMPARE(field->displayText(), Shown(before));

        // Restored is unedited: leaving is no longer refused, even blank.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->ok);
        QVERIFY(display_.shown.isEmpty());
        QVERIFY(form_->sound.calls.isEmpty());
    }

    void escapeRestoresLastAcceptedText()
    {
        MaskEdit *field = form_->field;
        field->SetText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        Keys(QStringLiteral("<SelAll>1730")).simulate(field);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->ok);

        QTest::mouseClick(field, Qt::LeftButton);
        Keys(QStringLiteral("<End><BS>")).simulate(field);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->Text(), QStringLiteral("17:30"));
    }

    void escapeWithoutEditGoesOn()
    {
        // An unedited field leaves Escape to the window (a dialog closes on it).
        MaskEdit *field = form_->field;
        field->setFocus(Qt::OtherFocusReason);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(field, &escape);
        QVERIFY(!escape.isAccepted());
    }

    void completeEditLeaves_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<Leave>("leave");
        QTest::newRow("tab") << "<SelAll>1730" << "17:30" << Tab;
        QTest::newRow("click") << "<SelAll>1730" << "17:30" << Click;
        QTest::newRow("click through the window") << "<SelAll>1730" << "17:30" << ClickThroughWindow;
        QTest::newRow("enter") << "<SelAll>1730" << "17:30" << Enter;
        QTest::newRow("optional hour digit blank, click") << "<Home><Del><Right>805" << " 8:05" << Click;
        QTest::newRow("optional hour digit blank, backtab") << "<Home><Del><Right>805" << " 8:05" << Backtab;
    }
    void completeEditLeaves()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(Leave, leave);
        MaskEdit *field = form_->field;
        field->SetText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        Keys(keys).simulate(field);
        QSignalSpy clicked(form_->ok, &QPushButton::clicked);

        LeaveBy(leave);
        QCoreApplication::processEvents();

        QCOMPARE(field->Text(), expected);
        QCOMPARE(QApplication::focusWidget(), LeftFor(leave));
        QCOMPARE(clicked.count(), ClicksFor(leave));
        QVERIFY(form_->sound.calls.isEmpty());
        QVERIFY(display_.shown.isEmpty());
    }

    void programTextIsNoEdit_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Leave>("leave");
        QTest::newRow("blank, tab") << "" << "" << Tab;
        QTest::newRow("blank, enter") << "" << "" << Enter;
        QTest::newRow("hour only, click") << "" << "8" << Click;
        QTest::newRow("minute digit only, click through the window") << "" << ":5" << ClickThroughWindow;
        QTest::newRow("set over an incomplete edit, click") << "<SelAll>7" << "" << Click;
        QTest::newRow("set over an incomplete edit, tab") << "<Home>9" << "1" << Tab;
    }
    void programTextIsNoEdit()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(Leave, leave);
        MaskEdit *field = form_->field;
        field->setFocus(Qt::OtherFocusReason);
        Keys(keys).simulate(field);
        field->SetText(text);
        QSignalSpy clicked(form_->ok, &QPushButton::clicked);

        LeaveBy(leave);
        QCoreApplication::processEvents();

        QCOMPARE(QApplication::focusWidget(), LeftFor(leave));
        QCOMPARE(clicked.count(), ClicksFor(leave));
        QVERIFY(form_->sound.calls.isEmpty());
        QVERIFY(display_.shown.isEmpty());
    }

    void otherWindowTakingFocusIsNoLeave()
    {
        MaskEdit *field = form_->field;
        field->SetText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        Keys(QStringLiteral("<End><BS>")).simulate(field);

        {
            QWidget box;
            box.show();
            box.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            QCoreApplication::processEvents();
            QVERIFY(display_.shown.isEmpty());
            QVERIFY(form_->sound.calls.isEmpty());
        }
        form_->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form_->window));
        QCOMPARE(QApplication::focusWidget(), field);

        // The edit is still under way.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(display_.shown.size(), 1);
        QCOMPARE(form_->sound.calls.size(), 1);
    }

private:
    static Application *App() { return qobject_cast<Application *>(QCoreApplication::instance()); }

    void LeaveBy(Leave leave)
    {
        QPushButton *ok = form_->ok;
        switch (leave) {
        case Tab:
            return QTest::keyClick(form_->field, Qt::Key_Tab);
        case Backtab:
            return QTest::keyClick(form_->field, Qt::Key_Backtab, Qt::ShiftModifier);
        case Enter:
            return QTest::keyClick(form_->field, Qt::Key_Enter, Qt::KeypadModifier);
        case Return:
            return QTest::keyClick(form_->field, Qt::Key_Return);
        case Click:
            return QTest::mouseClick(ok, Qt::LeftButton);
        case ClickThroughWindow:
            // The way the window system delivers it: to the window, which
            // finds the widget and grabs the mouse for the release.
            return QTest::mouseClick(form_->window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                     ok->mapTo(&form_->window, ok->rect().center()));
        case ClickOtherEdit:
            return QTest::mouseClick(form_->other, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
        case DoubleClick:
            QTest::mousePress(ok, Qt::LeftButton);
            QTest::mouseRelease(ok, Qt::LeftButton);
            QTest::mouseDClick(ok, Qt::LeftButton);
            QTest::mouseRelease(ok, Qt::LeftButton);
            return;
        }
    }

    // Where the focus lands when leaving is let through.
    QWidget *LeftFor(Leave leave) const
    {
        switch (leave) {
        case Backtab:
        case ClickOtherEdit:
            return form_->other;
        case Enter:
        case Return:
            return form_->field;
        default:
            return form_->ok;
        }
    }

    static int ClicksFor(Leave leave)
    {
        return leave == Click || leave == ClickThroughWindow ? 1 : leave == DoubleClick ? 2 : 0;
    }

    RecordingErrorDisplay &display_;
    std::unique_ptr<Form> form_;
};

int main(int argc, char **argv)
{
    RecordingErrorDisplay display;
    Application app(argc, argv, &display);
    TestMaskEdit test(display);
    return QTest::qExec(&test, argc, argv);
}

#include "test_maskedit.moc"
