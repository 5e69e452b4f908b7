// SPDX-License-Identifier: MIT
#include "app/Application.h"
#include "widgets/MaskEdit.h"
#include "support/RecordingErrorDisplay.h"
#include "support/RecordingSound.h"
#include "support/TestMain.h"

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTestEventList>
#include <QTimer>

#include <memory>
#include <type_traits>

namespace {

using Call = RecordingSound::Call;

// The text a refused leave has to show. It is compared whole, together with the application's
// title, so a change of wording in the field must be made here too.
const QString refusal = QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações.");

// Records, with each message, how many sounds had played before it.
struct OrderedErrorDisplay : RecordingErrorDisplay {
    // Keeps a reference, not a copy, so that it sees the sounds recorded later. The sound must
    // therefore outlive this display.
    explicit OrderedErrorDisplay(const RecordingSound &sound) : sound(sound) {}
    void show(const QString &title, const QString &text) override
    {
        // Counted before the base class records the message, so entry i here belongs to entry i of
        // `shown`. A beep that came after its message would leave the count one too low.
        soundsBefore.append(sound.calls.size());
        RecordingErrorDisplay::show(title, text);
    }
    const RecordingSound &sound;
    QList<int> soundsBefore;
};

// A line edit, the field and a button, in tab order, in an active window.
struct Form {
    // The order of these members matters. `errors` refers to `sound`, so `sound` is built first;
    // members go in reverse order, so the window deletes the field while the two recorders handed
    // to it still exist.
    RecordingSound sound;
    OrderedErrorDisplay errors{sound};
    QWidget window;
    QLineEdit *other = new QLineEdit;
    MaskEdit *field = new MaskEdit(sound, errors);
    QPushButton *ok = new QPushButton(QStringLiteral("OK"));

    Form()
    {
        // Adding the widgets to the window's layout makes the window their parent and owner, so
        // the bare pointers need no delete. The order of the three calls is also the tab order the
        // tests count on: Tab goes from the field to the button, Backtab to the line edit.
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(field);
        layout->addWidget(ok);
        window.show();
        window.activateWindow();
    }
};

// Keys as text: plain characters are typed, <Name> is a named key.
QTestEventList keyScript(const QString &script)
{
    // Built once, at the first script. A new name needs no more than a new entry here; SelAll is
    // Ctrl+A, and ShiftEnd selects from the cursor to the end.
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
        // In "<Home>8" the '<' is at 0 and '>' at 5, so the name is the 4 characters from 1.
        // Setting i to 5 lets the loop's own step go on at the '8'. A '<' itself can therefore not
        // be typed by a script.
        if (script.at(i) == QLatin1Char('<')) {
            const int end = script.indexOf(QLatin1Char('>'), i);
            const QString name = script.mid(i + 1, end - i - 1);
            if (!named.contains(name))
                qFatal("unknown key <%s>", qPrintable(name));
            // A known name is certain here, as an unknown one has already ended the program: a
            // misspelt key would otherwise go out as a default entry and the row would test
            // something else.
            list.addKeyClick(named[name].first, named[name].second);
            i = end;
        } else {
            // A blank in a script is typed like any other character; some rows depend on that,
            // because the mask takes a blank at position 0.
            list.addKeyClick(script.at(i).toLatin1());
        }
    }
    return list;
}

// Works on its own copy of the text. The field holds a blank for an empty position and displays
// '_' for it: " 8:30" held is "_8:30" shown.
QString asShown(QString text) { return text.replace(QLatin1Char(' '), QLatin1Char('_')); }

// A point in the field that puts the cursor at `position`: the middle of the
// stretch of x that maps there.
QPoint pointAt(MaskEdit *field, int position)
{
    // Asks the field itself about each x along its middle height, so the result holds for whatever
    // font and margins are in use. When no x maps to the position it gives (-1, -1), which a
    // caller can tell by the negative x.
    const int y = field->height() / 2;
    QList<int> xs;
    for (int x = 0; x < field->width(); ++x)
        if (field->cursorPositionAt(QPoint(x, y)) == position)
            xs.append(x);
    return xs.isEmpty() ? QPoint(-1, -1) : QPoint(xs.at(xs.size() / 2), y);
}

// Drags `mime` onto the field at `at` and drops it there, as the window
// system's drag delivers it; returns the drop, or nullptr when the drag was
// turned away on entering.
std::unique_ptr<QDropEvent> dragAndDrop(MaskEdit *field, const QMimeData *mime, QPoint at, Qt::DropActions actions)
{
    // Sends enter, move and drop straight to the field, each handled before the next is made. The
    // events point to `mime` without owning it, so the caller has to keep it alive for as long as
    // it uses the returned drop. Acceptance is looked at after the enter alone; the answer to the
    // move is not checked.
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    if (!enter.isAccepted())
        return nullptr;
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    auto drop = std::make_unique<QDropEvent>(QPointF(at), actions, mime, Qt::LeftButton, Qt::NoModifier);
    // The drop starts with the action the field chose on entering, as a real drag would carry it
    // over. A field that changes move to copy on entering is thus seen to keep that choice.
    drop->setDropAction(enter.dropAction());
    QApplication::sendEvent(field, drop.get());
    return drop;
}

// The ways out of the field, used as a test column. A new one needs a case in leaveBy, and its
// outcome in focusAfter and clicksFor where the defaults there do not suit it.
enum Leave { Tab, Backtab, Enter, Return, Click, ClickThroughWindow, ClickOtherEdit, DoubleClick };
enum Paste { CtrlV, ShiftInsert, MiddleClick, Drop };

// QLineEdit's editing calls are out of the field's interface.
#define PONTO_CALLABLE(name, call)                                                                                     \
    template <class T, class = void> struct name : std::false_type {};                                                 \
    template <class T> struct name<T, std::void_t<decltype(std::declval<T &>().call)>> : std::true_type {};
// Each line defines a trait that is true when the call compiles on a T from outside the class. The
// second template is chosen only if the expression is well formed, and access counts in that: a
// member made private or protected in MaskEdit gives false instead of a compile error.
PONTO_CALLABLE(CanSetText, setText(QString()))
PONTO_CALLABLE(CanInsert, insert(QString()))
PONTO_CALLABLE(CanPaste, paste())
PONTO_CALLABLE(CanReadText, text())
static_assert(CanSetText<QLineEdit>::value && !CanSetText<MaskEdit>::value);
// The QLineEdit half guards the other one. A misspelt call would compile on neither class, and the
// MaskEdit half alone would then hold without proving anything.
static_assert(CanInsert<QLineEdit>::value && !CanInsert<MaskEdit>::value);
static_assert(CanPaste<QLineEdit>::value && !CanPaste<MaskEdit>::value);
static_assert(CanReadText<QLineEdit>::value && !CanReadText<MaskEdit>::value);

} // namespace

// Lets a test column hold the enum. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Paste)

class TestMaskEdit : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row, so each starts with a new form, empty recorders and an unedited
    // field. The wait is needed because a widget has the application's focus only while its window
    // is active; key and focus checks made earlier would fail by chance.
    void init()
    {
        form_ = std::make_unique<Form>();
        QVERIFY(QTest::qWaitForWindowActive(&form_->window));
        ShownErrors().shown.clear();
    }
    void cleanup()
    {
        // Destroyed before the check, so that a message shown while the form goes away is caught
        // as well.
        form_.reset();
        // The field shows its refusal through the display it was given:
        // nothing reaches the application's.
        QVERIFY(ShownErrors().shown.isEmpty());
    }

    // `expected` is the five positions of the field: hours at 0 and 1, the separator at 2, minutes
    // at 3 and 4. Each part is set against the right of its two positions, so "8:5" gives " 8: 5".
    // Position 0 may stay blank in a complete time; a blank at 1, 3 or 4 makes it incomplete, as
    // the 3 does in that row.
    void programTextIsLaidOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("complete");
        QTest::newRow("full") << "18:00" << "18:00" << true;
        QTest::newRow("one-digit hour") << "8:30" << " 8:30" << true;
        QTest::newRow("one digit each") << "8:5" << " 8: 5" << false;
        // The first ':' divides the text, so the minutes part is "15:00" and its last two
        // characters, "00", are kept. The 15 is lost.
        QTest::newRow("seconds: minutes part cut to its last two") << "14:15:00" << "14:00" << true;
        QTest::newRow("empty") << "" << "  :  " << false;
        QTest::newRow("no separator: all hours") << "7" << " 7:  " << false;
        // Program text is not read as a time when the ':' is missing: all of it is hours, and the
        // last two characters stay. The same digits pasted by the user are split into hours and
        // minutes, see pasting_data.
        QTest::newRow("no separator, long: last two") << "1234" << "34:  " << false;
        QTest::newRow("minutes only") << ":45" << "  :45" << false;
        QTest::newRow("long parts: last two of each") << "123:4567" << "23:67" << true;
        // Completeness looks at blanks alone. Letters or an impossible time set by the program
        // count as complete.
        QTest::newRow("no check of the characters") << "ab:cd" << "ab:cd" << true;
    }
    void programTextIsLaidOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, complete);
        form_->field->setMaskedText(text);
        QCOMPARE(form_->field->maskedText(), expected);
        QCOMPARE(form_->field->displayText(), asShown(expected));
        QCOMPARE(form_->field->isComplete(), complete);
    }

    // Typing writes over positions and never shifts the rest. A digit goes in at the cursor, which
    // then moves on and passes over the separator; a selection is blanked first. Nothing is moved
    // to the right as it is in program text.
    void typing_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("select all replaces from the start") << "18:00" << "<SelAll>1730" << "17:30";
        // Right takes the cursor to 1, where the 8 goes; the separator is passed over, and 0 and 5
        // go to 3 and 4.
        QTest::newRow("one-digit hour typed at position 2") << "" << "<Home><Right>805" << " 8:05";
        QTest::newRow("first position deleted, then 805") << "18:00" << "<Home><Del><Right>805" << " 8:05";
        QTest::newRow("four digits from the start") << "" << "<Home>0805" << "08:05";
        // The blank is accepted at position 0, the one that may be empty, and moves the cursor on
        // to 1. Were it dropped, the 8 would land at 0 and give "8 :05".
        QTest::newRow("' 8:05' over the selection: its blank typed") << "18:00" << "<SelAll> 8:05" << " 8:05";
        QTest::newRow("' 805' from Home: its blank typed") << "17:30" << "<Home> 805" << " 8:05";
        // Position 1 is required, so the blank is dropped and the cursor stays; the 7 then
        // replaces the 8 there.
        QTest::newRow("blank at a required position dropped") << "18:00" << "<Home><Right> 7" << "17:00";
        QTest::newRow("digits overwrite") << "18:00" << "<Home>2" << "28:00";
        // After the 8 at 0 the cursor is at 1; ':' takes it to 3 and leaves 1 blank. The 8 is not
        // moved over, so this edit is incomplete.
        QTest::newRow("':' jumps to the minutes") << "" << "<Home>8:05" << "8 :05";
        QTest::newRow("':' after the hours stays") << "" << "<Home>17:30" << "17:30";
        QTest::newRow("non-digits dropped") << "" << "<Home>a1-b2x" << "12:  ";
        QTest::newRow("non-digit leaves a selection alone") << "18:30" << "<SelAll>x" << "18:30";
        QTest::newRow("nothing typed past the end") << "18:00" << "<End>9" << "18:00";
        // From the end the three presses blank 4, 3 and then 1, as the separator cannot be erased.
        // The 1 at position 0 is left.
        QTest::newRow("backspace steps over the separator") << "18:00" << "<End><BS><BS><BS>" << "1 :  ";
        QTest::newRow("backspace at the start does nothing") << "18:00" << "<Home><BS>" << "18:00";
        // The second Del acts on position 0 again, already blank, so the 8 survives. If the cursor
        // moved on, the result would be "  :30".
        QTest::newRow("delete keeps the cursor") << "18:30" << "<Home><Del><Del>" << " 8:30";
        QTest::newRow("delete a selection") << "18:30" << "<SelAll><Del>" << "  :  ";
        QTest::newRow("shift+end selection deleted") << "18:30" << "<Home><Right><ShiftEnd><Del>" << "1 :  ";
        // The selection covers 1 to the end. Its digits are blanked, then the 9 goes in at 1,
        // where the selection began; the minutes do not come back.
        QTest::newRow("typing over a selection") << "18:30" << "<Home><Right><ShiftEnd>9" << "19:  ";
        // The cursor goes from 5 to 4, 3 and then 1, never resting on the separator at 2, so the 7
        // replaces the 8.
        QTest::newRow("left steps over the separator") << "18:00" << "<End><Left><Left><Left>7" << "17:00";
        QTest::newRow("right steps over the separator") << "" << "<Home><Right><Right>5" << "  :5 ";
    }
    void typing()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        MaskEdit *field = form_->field;
        field->setMaskedText(start);
        // A line edit selects its whole text when Tab brings the focus. This reason avoids that,
        // and the scripts put the cursor or selection where they need it.
        field->setFocus(Qt::OtherFocusReason);
        keyScript(keys).simulate(field);
        QCOMPARE(field->maskedText(), expected);
        QCOMPARE(field->displayText(), asShown(expected));
        QCOMPARE(QApplication::focusWidget(), field);
        // A dropped key makes no sound and shows no message: the refusal belongs to leaving the
        // field, not to typing.
        QVERIFY(form_->sound.calls.isEmpty());
        QVERIFY(form_->errors.shown.isEmpty());
    }

    // `gap` is the first required position that is blank, where the cursor has to be put after the
    // refusal. With the 8 at position 1 the field is " 8:  ", and the first gap is 3. `attempts`
    // is how many times the row tries to leave, each with a beep and a message of its own.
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
        // Positions 0, 1, 3 and 4 are all blank, yet the gap is 1, because position 0 is optional.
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
        field->setMaskedText(start);
        field->setFocus(Qt::OtherFocusReason);
        keyScript(keys).simulate(field);
        const QString edited = field->maskedText();
        QSignalSpy clicked(form_->ok, &QPushButton::clicked);

        leaveBy(leave);
        // Lets posted events run, so that the focus is checked where it settles and not where it
        // stood for a moment during the click.
        QCoreApplication::processEvents();

        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->cursorPosition(), gap);
        // A selection left over here would be blanked by the next digit, and the user would lose
        // the part already typed.
        QVERIFY(!field->hasSelectedText());
        QCOMPARE(field->maskedText(), edited);
        QCOMPARE(form_->sound.calls.size(), attempts);
        for (const Call &call : form_->sound.calls)
            QVERIFY(call == (Call{Call::MessageBeep, 0, 0, 0}));
        QCOMPARE(form_->errors.shown.size(), attempts);
        for (const auto &shown : form_->errors.shown)
            QCOMPARE(shown, qMakePair(Application::title(), refusal));
        for (int i = 0; i < attempts; ++i)
            QCOMPARE(form_->errors.soundsBefore.at(i), i + 1); // the sound comes before its message
        // The button must miss the whole click. A release that still reached it, or a press held
        // back until the message closed, could save an incomplete time.
        QCOMPARE(clicked.count(), 0);
    }

    // Escape undoes the whole edit at once and not the last key. The rows cover a complete edit
    // too, which Escape takes back in the same way, and a refusal in between, which must not
    // become the text to go back to.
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
        field->setMaskedText(start);
        // Taken from the field after layout, not from `start`: for "" the text to come back is "
        // :  ".
        const QString before = field->maskedText();
        field->setFocus(Qt::OtherFocusReason);
        keyScript(keys).simulate(field);
        if (refusedFirst) {
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(form_->errors.shown.size(), 1);
            // Emptied so that the checks at the end speak of the second Tab alone.
            form_->errors.shown.clear();
            form_->sound.calls.clear();
        }

        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->maskedText(), before);
        QCOMPARE(field->displayText(), asShown(before));

        // Restored is unedited: leaving is no longer refused, even blank.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->ok);
        QVERIFY(form_->errors.shown.isEmpty());
        QVERIFY(form_->sound.calls.isEmpty());
    }

    void escapeRestoresLastAcceptedText()
    {
        // Leaving with a complete edit makes that text the new one to go back to. Escape in the
        // next edit gives 17:30, not the 18:00 the program had set.
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        keyScript(QStringLiteral("<SelAll>1730")).simulate(field);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->ok);

        // A second edit starts here; the script's End and Backspace turn the text into "17:3 ".
        QTest::mouseClick(field, Qt::LeftButton);
        keyScript(QStringLiteral("<End><BS>")).simulate(field);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->maskedText(), QStringLiteral("17:30"));
    }

    void escapeWithoutEditGoesOn()
    {
        // An unedited field leaves Escape to the window (a dialog closes on it).
        MaskEdit *field = form_->field;
        field->setFocus(Qt::OtherFocusReason);
        // Made by hand because the answer is in the event itself: a key event starts as accepted,
        // so finding it not accepted means the field ignored it and the window could have it.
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
        QTest::newRow("' 8:05' typed over the selection, click") << "<SelAll> 8:05" << " 8:05" << Click;
        QTest::newRow("' 805' typed from Home, tab") << "<Home> 805" << " 8:05" << Tab;
    }
    // The counterpart of incompleteEditIsRefused, with the same ways of leaving. The typed text is
    // kept as it is, and both the focus and the button's clicks must be what they would be with a
    // plain line edit.
    void completeEditLeaves()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(Leave, leave);
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        keyScript(keys).simulate(field);
        QSignalSpy clicked(form_->ok, &QPushButton::clicked);

        leaveBy(leave);
        QCoreApplication::processEvents();

        QCOMPARE(field->maskedText(), expected);
        QCOMPARE(QApplication::focusWidget(), focusAfter(leave));
        QCOMPARE(clicked.count(), clicksFor(leave));
        QVERIFY(form_->sound.calls.isEmpty());
        QVERIFY(form_->errors.shown.isEmpty());
    }

    // Whether leaving is refused depends on an edit by the user, not on blanks. Incomplete text
    // set by the program may be left freely, even when it replaced an edit that would have been
    // refused.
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
        keyScript(keys).simulate(field);
        // Set after the keys, the other way round from most tests here, so that it has an edit to
        // end. Set before them it would merely be the text the edit starts from.
        field->setMaskedText(text);
        QSignalSpy clicked(form_->ok, &QPushButton::clicked);

        leaveBy(leave);
        QCoreApplication::processEvents();

        QCOMPARE(QApplication::focusWidget(), focusAfter(leave));
        QCOMPARE(clicked.count(), clicksFor(leave));
        QVERIFY(form_->sound.calls.isEmpty());
        QVERIFY(form_->errors.shown.isEmpty());
    }

    void otherWindowTakingFocusIsNoLeave()
    {
        // The field loses the focus when another window becomes active, but the user has not left
        // it within its own window. Refusing then would bring up a message whenever someone
        // switches windows in the middle of typing.
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        keyScript(QStringLiteral("<End><BS>")).simulate(field);

        {
            // Lives in this block alone, so it is gone before the form is activated again and
            // cannot take the activation back.
            QWidget box;
            box.show();
            box.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            QCoreApplication::processEvents();
            QVERIFY(form_->errors.shown.isEmpty());
            QVERIFY(form_->sound.calls.isEmpty());
        }
        // Activating the window gives the focus back to the widget that had it, the field, without
        // the test setting it.
        form_->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form_->window));
        QCOMPARE(QApplication::focusWidget(), field);

        // The edit is still under way.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(form_->errors.shown.size(), 1);
        QCOMPARE(form_->sound.calls.size(), 1);
    }

    // Pasted text is first tried as a whole time, which replaces the field and puts a one-digit
    // hour at the right. What cannot be read so has its digits written from the cursor on, as if
    // typed, and is cut at the last position.
    void pasting_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        // A whole time replaces the field wherever the cursor is.
        QTest::newRow("time, cursor at the end") << "18:00" << "<End>" << "17:45" << "17:45";
        // Typed at position 4 this would change one digit, to "18:01"; as a whole time it replaces
        // the field.
        QTest::newRow("time, cursor in the minutes") << "18:00" << "<End><Left>" << "17:45" << "17:45";
        QTest::newRow("time without ':'") << "18:00" << "<Home>" << "1745" << "17:45";
        QTest::newRow("one-digit hour with its blank") << "18:00" << "<Home>" << " 8:30" << " 8:30";
        QTest::newRow("one-digit hour, right-aligned") << "18:00" << "<SelAll>" << "8:30" << " 8:30";
        // Three digits are one for the hour and two for the minutes: 8 and 30. Typed from position
        // 0 they would give "83:0 ".
        QTest::newRow("three digits: one-digit hour") << "  :  " << "<Home>" << "830" << " 8:30";
        QTest::newRow("copied out of the field, '_' for the blank") << "18:00" << "<SelAll>" << "_8:30" << " 8:30";
        QTest::newRow("line break and blanks around") << "18:00" << "<SelAll>" << "\t17:45\n" << "17:45";
        // The shape makes it a time, not the values. The mask looks after positions and leaves the
        // range of hours and minutes alone.
        QTest::newRow("no check of the values") << "18:00" << "<Home>" << "99:99" << "99:99";
        // Anything else is typed at the cursor, or over the selection.
        QTest::newRow("minutes alone, at the minutes") << "18:00" << "<End><Left><Left>" << "45" << "18:45";
        // The 7 replaces the 1 and the rest stays, as pasting over no selection blanks nothing.
        // The result is no time of day, but the mask holds it.
        QTest::newRow("one digit overwrites") << "18:00" << "<Home>" << "7" << "78:00";
        QTest::newRow("over a selection, the rest blank") << "18:30" << "<Home><Right><ShiftEnd>" << "9" << "19:  ";
        // The selection is kept when the text brings no digit. Blanking it first would lose the
        // 18:00 for nothing.
        QTest::newRow("no digits: nothing changes") << "18:00" << "<SelAll>" << "abc" << "18:00";
        QTest::newRow("empty: nothing changes") << "18:00" << "<SelAll>" << "" << "18:00";
        QTest::newRow("long digits: cut at the end") << "  :  " << "<Home>" << "123456789" << "12:34";
        QTest::newRow("seconds dropped past the end") << "  :  " << "<Home>" << "17:45:30" << "17:45";
        // The blank after the first word must not count as the empty hour position. Taken as a
        // typed blank it would push the digits on by one, to " 1:74".
        QTest::newRow("digits out of a sentence") << "18:00" << "<Home>" << "saída 17h45 hoje" << "17:45";
        QTest::newRow("two times: the first fills it") << "  :  " << "<Home>" << "17:45 ou 18:00" << "17:45";
    }
    void pasting()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        MaskEdit *field = form_->field;
        field->setMaskedText(start);
        field->setFocus(Qt::OtherFocusReason);
        keyScript(keys).simulate(field);
        QGuiApplication::clipboard()->setText(pasted);

        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);

        QCOMPARE(field->maskedText(), expected);
        QCOMPARE(field->displayText(), asShown(expected));
        // Pasting reads the clipboard and must leave it as it was, so the same text can be pasted
        // again elsewhere.
        QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
    }

    void copiedTimePastesBack()
    {
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral(" 8:30"));
        field->setFocus(Qt::OtherFocusReason);
        keyScript(QStringLiteral("<SelAll>")).simulate(field);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        // Changes the text after the copy, so that the last check cannot pass on what was already
        // there.
        field->setMaskedText(QStringLiteral("18:00"));

        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->maskedText(), QStringLiteral(" 8:30"));
    }

    // Every way text is pasted or dropped lands in the positions the same
    // way, and what the field shows is what it holds. A paste that leaves a
    // gap is an edit like typing: leaving is refused.
    void pasteRoutes_data()
    {
        QTest::addColumn<Paste>("route");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("refused");
        const QList<QPair<Paste, const char *>> routes = {
            {CtrlV, "ctrl+v"}, {ShiftInsert, "shift+insert"}, {MiddleClick, "middle click"}, {Drop, "drop"}};
        for (const auto &entry : routes) {
            const Paste route = entry.first;
            const char *name = entry.second;
            // Starts a row with the route in its first column and returns it, so the << after each
            // call add the other columns in their order. Six cases for each of four routes make 24
            // rows, named like "drop: leaves a gap".
            const auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s: %s", name, what) << route; };
            // The cursor is at the minutes, but a whole time starts at position 0 all the same.
            row("time from the minutes") << "18:00" << 3 << "07:15" << "07:15" << false;
            row("one-digit hour") << "18:00" << 0 << " 8:30" << " 8:30" << false;
            row("minutes typed at the cursor") << "18:00" << 3 << "45" << "18:45" << false;
            // "0718:00" has too many digits for a time, so it is typed from position 3: 0 and 7
            // fill the minutes and the rest has nowhere to go.
            row("long text cut at the end") << "18:00" << 3 << "0718:00" << "18:07" << false;
            row("letters: nothing") << "18:00" << 1 << "abc" << "18:00" << false;
            row("leaves a gap") << "  :  " << 3 << "4" << "  :4 " << true;
        }
    }
    void pasteRoutes()
    {
        QFETCH(Paste, route);
        QFETCH(QString, start);
        QFETCH(int, at);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QFETCH(bool, refused);
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Middle click pastes the X selection, which other platforms lack. The skip ends this row
        // only; the other routes still run.
        if (route == MiddleClick && !clipboard->supportsSelection())
            QSKIP("this platform has no X selection");
        MaskEdit *field = form_->field;
        field->setMaskedText(start);
        field->setFocus(Qt::OtherFocusReason);
        // Found after the text is set, because the x of a position depends on what is shown.
        const QPoint point = pointAt(field, at);
        QVERIFY(point.x() >= 0);

        switch (route) {
        case CtrlV:
        case ShiftInsert:
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, point);
            // Makes sure the click landed, or a paste at the wrong place would be blamed on the
            // mask.
            QCOMPARE(field->cursorPosition(), at);
            clipboard->setText(pasted);
            if (route == CtrlV)
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            else
                QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case MiddleClick:
            // The clipboard and the selection are two stores. This text without digits shows up a
            // middle click that reads the wrong one: the field would stay unchanged.
            clipboard->setText(QStringLiteral("not this"));
            clipboard->setText(pasted, QClipboard::Selection);
            QTest::mouseClick(field, Qt::MiddleButton, Qt::NoModifier, point);
            break;
        case Drop: {
            QMimeData mime;
            mime.setText(pasted);
            // Both actions are offered, as an editor does when text is dragged out of it, so the
            // field itself has to settle on copying.
            const auto drop = dragAndDrop(field, &mime, point, Qt::CopyAction | Qt::MoveAction);
            QVERIFY(drop);
            QVERIFY(drop->isAccepted());
            QCOMPARE(drop->dropAction(), Qt::CopyAction); // the source keeps its text
            break;
        }
        }

        QCOMPARE(field->maskedText(), expected);
        QCOMPARE(field->displayText(), asShown(expected));
        QCOMPARE(QApplication::focusWidget(), field);
        // Tab tells an edit with a gap from a complete one: "  :4 " lacks position 4 and is
        // refused, the other rows go on to the button.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), refused ? static_cast<QWidget *>(field) : form_->ok);
        QCOMPARE(form_->errors.shown.size(), refused ? 1 : 0);
        QCOMPARE(form_->sound.calls.size(), refused ? 1 : 0);
    }

    // With a move the source deletes its text after the drop. The field takes a drag only if it
    // has text and can be copied; otherwise it turns it away on entering and no drop is sent.
    void dragIsTakenOnlyAsCopiedText_data()
    {
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<Qt::DropActions>("actions");
        QTest::addColumn<bool>("taken");
        QTest::newRow("text, copy or move") << true << Qt::DropActions(Qt::CopyAction | Qt::MoveAction) << true;
        QTest::newRow("text, copy only") << true << Qt::DropActions(Qt::CopyAction) << true;
        QTest::newRow("text, move only: the source would lose it") << true << Qt::DropActions(Qt::MoveAction) << false;
        QTest::newRow("no text") << false << Qt::DropActions(Qt::CopyAction) << false;
    }
    void dragIsTakenOnlyAsCopiedText()
    {
        QFETCH(bool, hasText);
        QFETCH(Qt::DropActions, actions);
        QFETCH(bool, taken);
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral("18:00"));
        QMimeData mime;
        if (hasText)
            mime.setText(QStringLiteral("1745"));
        else
            mime.setData(QStringLiteral("application/octet-stream"), QByteArrayLiteral("1745"));

        const auto drop = dragAndDrop(field, &mime, pointAt(field, 0), actions);

        QCOMPARE(bool(drop), taken);
        QCOMPARE(field->maskedText(), taken ? QStringLiteral("17:45") : QStringLiteral("18:00"));
        QCOMPARE(field->displayText(), asShown(field->maskedText()));
    }

    void dropTakesTheFocus()
    {
        // Else a gap dropped in would never be refused, and OK would save it.
        MaskEdit *field = form_->field;
        field->setMaskedText(QString());
        // The focus starts elsewhere, so that the drop itself has to bring it to the field.
        // Refusal hangs on leaving, and a field without the focus cannot be left.
        form_->other->setFocus(Qt::OtherFocusReason);
        QMimeData mime;
        mime.setText(QStringLiteral("4"));

        QVERIFY(dragAndDrop(field, &mime, pointAt(field, 3), Qt::CopyAction));

        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->maskedText(), QStringLiteral("  :4 "));
        QTest::mouseClick(form_->ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(form_->errors.shown.size(), 1);
    }

    // Text committed by an input method follows the rules of typing and not those of pasting.
    // "8:30" puts the 8 at 0 and the ':' jumps on, giving "8 :30", where a paste would give "
    // 8:30".
    void inputMethodCommitIsTyped_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits over a selection") << "<SelAll>" << "" << "1730" << "17:30";
        QTest::newRow("typed, not pasted: no right-alignment") << "<SelAll>" << "" << "8:30" << "8 :30";
        QTest::newRow("letters dropped") << "<Home>" << "" << "a7" << "78:00";
        // Text still being composed has not been entered. It may not blank the selection or show
        // in the field, since the user can still give it up.
        QTest::newRow("composing alone changes nothing") << "<SelAll>" << "17" << "" << "18:00";
    }
    void inputMethodCommitIsTyped()
    {
        QFETCH(QString, keys);
        QFETCH(QString, preedit);
        QFETCH(QString, commit);
        QFETCH(QString, expected);
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        keyScript(keys).simulate(field);

        // The first argument is the text being composed, with no formatting; what is finally
        // entered is set apart as the commit string.
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QApplication::sendEvent(field, &event);

        QCOMPARE(field->maskedText(), expected);
        QCOMPARE(field->displayText(), asShown(expected));
    }

    // The line edit's own editing, called through a QLineEdit pointer or by
    // an accessibility client, cannot put into the field what the mask does
    // not hold. Events sent to it go through the mask.
    void lineEditCallsCannotBypass_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        // These calls must leave 18:00 as it was, even where the new text would be a good time,
        // like 07:15. The three rows added below send events instead, which the mask handles as
        // input from the user.
        for (const char *call : {"setText", "setProperty text", "insert", "paste", "cut", "del", "backspace", "clear",
                                 "undo after setText", "setText 99:99", "accessible value", "accessible insert",
                                 "accessible delete"})
            QTest::newRow(call) << call << "18:00";
        QTest::newRow("key sent to it") << "key sent to it" << "17:45";
        QTest::newRow("input method sent to it") << "input method sent to it" << "07:15";
        QTest::newRow("drop sent to it") << "drop sent to it" << "07:15";
    }
    void lineEditCallsCannotBypass()
    {
        QFETCH(QString, call);
        QFETCH(QString, expected);
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        QGuiApplication::clipboard()->setText(QStringLiteral("07"));
        // Through the base class the calls hidden in MaskEdit compile again, which is how other
        // code could still reach them.
        QLineEdit *line = field;
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(field);
        QVERIFY(access && access->editableTextInterface());
        // Gives cut, del, backspace and insert something to act on. Without a selection some of
        // them would change nothing in any line edit, and their rows would prove nothing.
        line->selectAll();
        if (call == QLatin1String("setText"))
            line->setText(QStringLiteral("0718:00"));
        else if (call == QLatin1String("setProperty text"))
            line->setProperty("text", QStringLiteral("07:15"));
        else if (call == QLatin1String("insert"))
            line->insert(QStringLiteral("07"));
        else if (call == QLatin1String("paste"))
            line->paste();
        else if (call == QLatin1String("cut"))
            line->cut();
        else if (call == QLatin1String("del"))
            line->del();
        else if (call == QLatin1String("backspace"))
            line->backspace();
        else if (call == QLatin1String("clear"))
            line->clear();
        else if (call == QLatin1String("undo after setText")) {
            // Two ways in at once: the set must not get through, and undo must find no earlier
            // text to put back.
            line->setText(QStringLiteral("07:15"));
            line->undo();
        } else if (call == QLatin1String("setText 99:99"))
            line->setText(QStringLiteral("99:99"));
        else if (call == QLatin1String("accessible value"))
            access->setText(QAccessible::Value, QStringLiteral("07:15"));
        else if (call == QLatin1String("accessible insert"))
            access->editableTextInterface()->insertText(0, QStringLiteral("07"));
        else if (call == QLatin1String("accessible delete"))
            access->editableTextInterface()->deleteText(0, 2);
        else if (call == QLatin1String("key sent to it"))
            QTest::keyClicks(line, QStringLiteral("1745"));
        else if (call == QLatin1String("input method sent to it")) {
            QInputMethodEvent event(QString(), {});
            event.setCommitString(QStringLiteral("0715"));
            QApplication::sendEvent(line, &event);
        } else if (call == QLatin1String("drop sent to it")) {
            QMimeData mime;
            mime.setText(QStringLiteral("07:15"));
            QVERIFY(dragAndDrop(field, &mime, QPoint(5, 5), Qt::CopyAction));
        } else
            QFAIL("unknown call");

        QCOMPARE(field->maskedText(), expected);
        // Compared without asShown, as no expected text in these rows has a blank. The four checks
        // ask the field, its display, the base class and the accessible object, which must agree.
        QCOMPARE(field->displayText(), expected);
        QCOMPARE(line->text(), expected);
        QCOMPARE(access->text(QAccessible::Value), expected);
        // Nothing was edited, or the edit is complete: leaving is free.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->ok);
    }

    // The field is the line edit: one editable text to an accessibility
    // client, with nothing inside, and a line edit's focus, cursor and
    // selection.
    void isOneLineEdit()
    {
        MaskEdit *field = form_->field;
        field->setMaskedText(QStringLiteral("18:00"));
        QVERIFY(field->findChildren<QWidget *>().isEmpty());
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(field);
        QVERIFY(access);
        QCOMPARE(access->role(), QAccessible::EditableText);
        QCOMPARE(access->childCount(), 0);
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form_->window);
        // Counts how often the field appears among the window's accessible children: once, neither
        // missing nor doubled by a wrapper.
        int listed = 0;
        for (int i = 0; i < window->childCount(); ++i)
            listed += window->child(i)->object() == field;
        QCOMPARE(listed, 1);

        form_->other->setFocus();
        // Coming in by Tab selects the whole text, as in a line edit, so a new time can be typed
        // at once. The click further down sets the cursor and selects nothing.
        QTest::keyClick(form_->other, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), QStringLiteral("18:00"));
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form_->other);

        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, pointAt(field, 1));
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->cursorPosition(), 1);
        QVERIFY(!field->hasSelectedText());
        // A drag across it selects, as in any line edit.
        QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, pointAt(field, 0));
        // A line edit extends its selection on a move only while the left button is held, so the
        // event says that in its state of buttons; the button that caused it is none, as for any
        // move.
        QMouseEvent drag(QEvent::MouseMove, pointAt(field, 5), field->mapToGlobal(pointAt(field, 5)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drag);
        QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, pointAt(field, 5));
        QCOMPARE(field->selectedText(), QStringLiteral("18:00"));
    }

    // The refusal keeps the press that left the field from the widget
    // clicked; its own error box, opened by that press, gets its click.
    void refusalBoxGetsItsClick()
    {
        // A real message box in place of the recorder, because the recorder opens no window and
        // cannot show whether the box receives its own mouse events.
        struct BoxDisplay : ErrorDisplay {
            void show(const QString &title, const QString &text) override
            {
                QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
                // Runs once the box's event loop has started, since exec() does not return before
                // the box closes. The box is the timer's context, so the timer cannot fire after
                // it is gone.
                QTimer::singleShot(0, &box, [&box] { QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton); });
                // If the click never arrives, this closes the box after 3 seconds, and the test
                // fails instead of hanging. The flag keeps such an end apart from a click on OK.
                QTimer::singleShot(3000, &box, [&] {
                    closedByTimeout = true;
                    box.reject();
                });
                box.exec();
                clickedOk = box.clickedButton() == box.button(QMessageBox::Ok);
            }
            bool clickedOk = false;
            bool closedByTimeout = false;
        } boxes;
        // Declared after `boxes` and before the window, so that both outlive the field the window
        // owns.
        RecordingSound sound;
        QWidget window;
        auto *field = new MaskEdit(sound, boxes);
        auto *ok = new QPushButton(QStringLiteral("OK"));
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(ok);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setMaskedText(QStringLiteral("18:00"));
        field->setFocus(Qt::OtherFocusReason);
        keyScript(QStringLiteral("<End><BS>")).simulate(field);
        QSignalSpy clicked(ok, &QPushButton::clicked);

        // The press opens the box and waits in it, so the box has come and gone before the release
        // is sent. That release must not click the button either.
        QTest::mouseClick(ok, Qt::LeftButton);

        QVERIFY(!boxes.closedByTimeout);
        QVERIFY(boxes.clickedOk);
        QCOMPARE(sound.calls.size(), 1);
        QCOMPARE(clicked.count(), 0);
        // The box had the activation; the focus can be checked only once the window has it again.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // Once a refusal is over, presses reach their widgets again, also when
    // the release of the refused click never came.
    void pressAfterRefusalGoesThrough_data()
    {
        // The field has to swallow the rest of a refused click, but must not wait for a release
        // that may never come, or the next click anywhere would be lost.
        QTest::addColumn<bool>("releaseCame");
        QTest::newRow("after the release") << true;
        QTest::newRow("release never came") << false;
    }
    void pressAfterRefusalGoesThrough()
    {
        QFETCH(bool, releaseCame);
        MaskEdit *field = form_->field;
        field->setMaskedText(QString());
        field->setFocus(Qt::OtherFocusReason);
        keyScript(QStringLiteral("<Home><Right>8")).simulate(field);
        QSignalSpy clicked(form_->ok, &QPushButton::clicked);
        QTest::mousePress(form_->ok, Qt::LeftButton);
        if (releaseCame)
            QTest::mouseRelease(form_->ok, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(form_->errors.shown.size(), 1);

        // The refusal left the cursor at the gap, position 3, so the 30 completes " 8:30" without
        // moving it first.
        QTest::keyClicks(field, QStringLiteral("30"));
        QCOMPARE(field->maskedText(), QStringLiteral(" 8:30"));
        QTest::mouseClick(form_->ok, Qt::LeftButton);
        QCoreApplication::processEvents();

        // One click in total: the second. The refused press added none, nor did it make the later
        // one count twice.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(QApplication::focusWidget(), form_->ok);
        QCOMPARE(form_->errors.shown.size(), 1);
        QCOMPARE(form_->sound.calls.size(), 1);
        // Another widget than the button refused before, to show that no press is held back any
        // more.
        QTest::mouseClick(form_->other, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
        QCOMPARE(QApplication::focusWidget(), form_->other);
    }

private:
    // Does the leaving and checks nothing, so the same ways serve the tests that expect a refusal
    // and those that expect to get through.
    void leaveBy(Leave leave)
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
            // A point inside the text of the line edit, near its left edge, in the edit's own
            // coordinates.
            return QTest::mouseClick(form_->other, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
        case DoubleClick:
            QTest::mousePress(ok, Qt::LeftButton);
            QTest::mouseRelease(ok, Qt::LeftButton);
            // The second press of a double click comes as a double-click event of its own kind. It
            // is a press on the button all the same, so a refusal has to stop it too, and the row
            // expects two.
            QTest::mouseDClick(ok, Qt::LeftButton);
            QTest::mouseRelease(ok, Qt::LeftButton);
            return;
        }
    }

    // Where the focus lands when leaving is let through.
    QWidget *focusAfter(Leave leave) const
    {
        // Enter and Return accept the edit without moving on, so the focus stays on the field. The
        // default covers Tab, which goes to the button next in order, and the clicks on the
        // button.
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

    static int clicksFor(Leave leave)
    {
        // Counts clicks on the button alone, so a click on the other edit gives 0, as the keys do.
        return leave == Click || leave == ClickThroughWindow ? 1 : leave == DoubleClick ? 2 : 0;
    }

    // Replaced by init and emptied by cleanup for each row; the helpers above may be called only
    // between the two.
    std::unique_ptr<Form> form_;
};

PONTO_TEST_MAIN(TestMaskEdit)

#include "test_maskedit.moc"
