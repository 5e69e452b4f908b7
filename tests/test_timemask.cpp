// SPDX-License-Identifier: MIT
// The departure-time mask's rules, without a widget: what each edit makes of
// the five positions, where it leaves the cursor, and when leaving is free.
#include "logic/TimeMask.h"

#include <QtTest>

namespace {

// Drives TimeMask directly with texts, cursors and selections and checks the five positions it
// then holds, where hours and minutes are digits or blanks around a fixed separator. Most cases
// start from programSet, which gives a mask with no edit under way, then apply one operation and
// compare the text, the returned cursor and the edited state. The last test follows a whole edit
// through leaving, restoring, accepting and being replaced. The enum names the operation that a
// row of edits_data asks for.
enum Edit { Type, Paste, EraseBackward, EraseForward };

// The mask with a text the program put in.
TimeMask programSet(const QString &text)
{
    TimeMask mask;
    mask.setText(text);
    return mask;
}

} // namespace

// Lets Edit be a data column. The macro specialises a Qt template, so it has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestTimeMask : public QObject {
    Q_OBJECT
private slots:
    void programTextIsLaidOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("shown");
        // The gap is the index of the first blank that must be filled. Index 0, the tens of the
        // hour, may stay blank, which leaves 0 free to mean that there is no gap.
        QTest::addColumn<int>("firstGap");
        QTest::newRow("full") << "18:00" << "18:00" << "18:00" << 0;
        QTest::newRow("one-digit hour: optional blank") << "8:30" << " 8:30" << "_8:30" << 0;
        QTest::newRow("one digit each") << "8:5" << " 8: 5" << "_8:_5" << 3;
        // The split is at the first separator: 14 goes to the hours, and the rest, 15:00, keeps
        // its last two characters, 00.
        QTest::newRow("seconds: minutes part cut to its last two") << "14:15:00" << "14:00" << "14:00" << 0;
        QTest::newRow("empty") << "" << "  :  " << "__:__" << 1;
        QTest::newRow("no separator: all hours") << "7" << " 7:  " << "_7:__" << 3;
        QTest::newRow("no separator, long: last two") << "1234" << "34:  " << "34:__" << 3;
        QTest::newRow("minutes only") << ":45" << "  :45" << "__:45" << 1;
        QTest::newRow("last minute digit missing") << "18:0 " << "18:0 " << "18:0_" << 4;
        QTest::newRow("long parts: last two of each") << "123:4567" << "23:67" << "23:67" << 0;
        QTest::newRow("no check of the characters") << "ab:cd" << "ab:cd" << "ab:cd" << 0;
    }
    void programTextIsLaidOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, shown);
        QFETCH(int, firstGap);
        TimeMask mask = programSet(text);
        QCOMPARE(mask.text(), expected);
        QCOMPARE(mask.shown(), shown);
        QCOMPARE(mask.firstGap(), firstGap);
        // Complete means only that no required position is blank; 23:67 counts as complete.
        QCOMPARE(mask.isComplete(), firstGap == 0);
        // A program-set text is no edit: leaving is free, even with a gap.
        QVERIFY(!mask.isEdited());
        QVERIFY(mask.mayLeave());
    }

    void edits_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("expected");
        // Cursor and at are indexes from 0 to 5, where 5 is past the last digit and 2 is the
        // separator; selected is a length.
        QTest::addColumn<int>("cursor"); // -1: nothing done, cursor and selection stay

        QTest::newRow("type: one digit overwrites") << "18:00" << Type << "2" << 0 << 0 << "28:00" << 1;
        QTest::newRow("type: steps over the separator") << "  :  " << Type << "8" << 1 << 0 << " 8:  " << 3;
        QTest::newRow("type: at the separator, into the minutes") << "18:00" << Type << "5" << 2 << 0 << "18:50" << 4;
        QTest::newRow("type: four digits") << "  :  " << Type << "0805" << 0 << 0 << "08:05" << 5;
        // The 8 goes to index 0, as typing fills from the left, then ':' skips index 1 and leaves
        // it blank. That blank is a gap, unlike one at index 0.
        QTest::newRow("type: ':' jumps to the minutes") << "  :  " << Type << "8:05" << 0 << 0 << "8 :05" << 5;
        QTest::newRow("type: ':' after the hours stays") << "  :  " << Type << "17:30" << 0 << 0 << "17:30" << 5;
        // Moving the cursor counts as something done, so 3 comes back, yet the text is unchanged
        // and the mask stays unedited.
        QTest::newRow("type: ':' alone moves the cursor") << "18:00" << Type << ":" << 0 << 0 << "18:00" << 3;
        QTest::newRow("type: non-digits dropped") << "  :  " << Type << "a1-b2x" << 0 << 0 << "12:  " << 3;
        // Input with nothing usable must leave the selection alone: the five selected positions
        // are not cleared first.
        QTest::newRow("type: nothing typeable") << "18:30" << Type << "x" << 0 << 5 << "18:30" << -1;
        QTest::newRow("type: empty") << "18:30" << Type << "" << 2 << 0 << "18:30" << -1;
        // A digit with no room is still usable input, so the result is the cursor 5 and not -1.
        QTest::newRow("type: nothing past the end") << "18:00" << Type << "9" << 5 << 0 << "18:00" << 5;
        QTest::newRow("type: cut at the end") << "  :  " << Type << "123456789" << 0 << 0 << "12:34" << 5;
        // The selection covers indexes 1 to 4. They are blanked first, then 9 goes to index 1, and
        // the cursor steps over the separator to 3.
        QTest::newRow("type: over a selection, the rest blank") << "18:30" << Type << "9" << 1 << 4 << "19:  " << 3;
        QTest::newRow("type: typed, not pasted: no right-alignment") << "18:00" << Type << "8:30" << 0 << 5 << "8 :30" << 5;
        QTest::newRow("type: blank at the optional hour position") << "17:30" << Type << " " << 0 << 0 << " 7:30" << 1;
        QTest::newRow("type: ' 805' from the start") << "17:30" << Type << " 805" << 0 << 0 << " 8:05" << 5;
        QTest::newRow("type: ' 8:05' over a selection") << "18:00" << Type << " 8:05" << 0 << 5 << " 8:05" << 5;
        QTest::newRow("type: blank over a selection from the start") << "18:00" << Type << " " << 0 << 5 << "  :  " << 1;
        // Nothing changes in the text, but the blank is accepted and the cursor moves on, so a
        // time typed with a leading blank lands correctly.
        QTest::newRow("type: blank where it already is") << " 8:30" << Type << " " << 0 << 0 << " 8:30" << 1;
        QTest::newRow("type: blank at a required position") << "18:00" << Type << " " << 1 << 0 << "18:00" << -1;
        QTest::newRow("type: blank in the minutes") << "18:00" << Type << " " << 3 << 2 << "18:00" << -1;
        QTest::newRow("type: blank after the first digit dropped") << "  :  " << Type << "1 2" << 0 << 0 << "12:  " << 3;

        QTest::newRow("paste: time, cursor at the end") << "18:00" << Paste << "17:45" << 5 << 0 << "17:45" << 5;
        QTest::newRow("paste: time without ':'") << "18:00" << Paste << "1745" << 0 << 0 << "17:45" << 5;
        QTest::newRow("paste: one-digit hour right-aligned") << "18:00" << Paste << "8:30" << 0 << 5 << " 8:30" << 5;
        // Three digits are taken as a whole time with a one-digit hour, so 830 is aligned to the
        // right; typed, it would begin at index 0.
        QTest::newRow("paste: three digits") << "  :  " << Paste << "830" << 0 << 0 << " 8:30" << 5;
        QTest::newRow("paste: the field's own '_'") << "18:00" << Paste << "_8:30" << 0 << 5 << " 8:30" << 5;
        QTest::newRow("paste: line break and blanks around") << "18:00" << Paste << "\t17:45\n" << 3 << 0 << "17:45" << 5;
        QTest::newRow("paste: no check of the values") << "18:00" << Paste << "99:99" << 0 << 0 << "99:99" << 5;
        // Two digits are no whole time, so they overwrite from the cursor, here the minutes, and
        // the hours stay.
        QTest::newRow("paste: minutes alone are typed") << "18:00" << Paste << "45" << 3 << 0 << "18:45" << 5;
        QTest::newRow("paste: seconds are typed, cut at the end") << "  :  " << Paste << "17:45:30" << 0 << 0 << "17:45" << 5;
        QTest::newRow("paste: digits out of a sentence") << "18:00" << Paste << "saída 17h45 hoje" << 0 << 0 << "17:45" << 5;
        QTest::newRow("paste: letters, nothing") << "18:00" << Paste << "abc" << 0 << 5 << "18:00" << -1;
        // The typed text ' 805' keeps its leading blank, but here only the digits 8 and 0 are
        // used, overwriting the hours from index 0.
        QTest::newRow("paste: blanks of other text are not typed") << "17:30" << Paste << " 8 0" << 0 << 0 << "80:30" << 3;
        QTest::newRow("paste: blanks alone, nothing") << "18:00" << Paste << "  " << 0 << 0 << "18:00" << -1;

        QTest::newRow("backspace: last digit") << "18:00" << EraseBackward << "" << 5 << 0 << "18:0 " << 4;
        // From index 3 the digit before is at index 1. It turns blank and the others do not shift,
        // so 18:00 becomes '1 :00'.
        QTest::newRow("backspace: over the separator") << "18:00" << EraseBackward << "" << 3 << 0 << "1 :00" << 1;
        QTest::newRow("backspace: at the start nothing") << "18:00" << EraseBackward << "" << 0 << 0 << "18:00" << 0;
        QTest::newRow("backspace: a selection") << "18:30" << EraseBackward << "" << 1 << 4 << "1 :  " << 1;
        QTest::newRow("delete: keeps the cursor") << "18:30" << EraseForward << "" << 0 << 0 << " 8:30" << 0;
        // The separator cannot be erased, so the digit at index 3 goes and the cursor moves there.
        QTest::newRow("delete: at the separator, the next digit") << "18:30" << EraseForward << "" << 2 << 0 << "18: 0" << 3;
        QTest::newRow("delete: at the end nothing") << "18:30" << EraseForward << "" << 5 << 0 << "18:30" << 5;
        QTest::newRow("delete: all selected") << "18:30" << EraseForward << "" << 0 << 5 << "  :  " << 0;
        QTest::newRow("delete: a selection of the separator alone") << "18:30" << EraseForward << "" << 2 << 1 << "18:30" << 2;
    }
    void edits()
    {
        QFETCH(QString, start);
        QFETCH(Edit, edit);
        QFETCH(QString, input);
        QFETCH(int, at);
        QFETCH(int, selected);
        QFETCH(QString, expected);
        QFETCH(int, cursor);
        // The start texts are already laid out in five characters, so setText keeps them as they
        // are, and comparing expected with start below shows whether a position changed.
        TimeMask mask = programSet(start);

        std::optional<int> after;
        switch (edit) {
        case Type:
            after = mask.type(input, {at, selected});
            break;
        case Paste:
            after = mask.paste(input, {at, selected});
            break;
        case EraseBackward:
            after = mask.eraseBackward({at, selected});
            break;
        case EraseForward:
            after = mask.eraseForward({at, selected});
            break;
        }

        QCOMPARE(mask.text(), expected);
        // The operations return no value when nothing was done; -1 stands for that because it is
        // no cursor position.
        QCOMPARE(after.value_or(-1), cursor);
        // Only a change of the positions is an edit.
        QCOMPARE(mask.isEdited(), expected != start);
    }

    void cursorNeverStopsOnTheSeparator_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("expected");
        QTest::newRow("right from the hours") << 1 << 2 << 3;
        QTest::newRow("home is no stop") << 0 << 0 << 0;
        QTest::newRow("left from the minutes") << 3 << 2 << 1;
        // The direction decides, not the distance: any move to 2 from the right goes on to 1, from
        // the left to 3.
        QTest::newRow("from the end") << 5 << 2 << 1;
        // With no move there is no direction, so a cursor already on the separator stays.
        QTest::newRow("already there, by a click") << 2 << 2 << 2;
        QTest::newRow("elsewhere, as moved") << 1 << 0 << 0;
        QTest::newRow("end") << 3 << 5 << 5;
    }
    void cursorNeverStopsOnTheSeparator()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, expected);
        QCOMPARE(TimeMask::stepped(from, to), expected);
    }

    // What leaving, Escape and the program's own text do to the edit under way.
    void editUnderWay_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("mayLeave");
        QTest::newRow("gap left") << "18:00" << "7" << 0 << false;
        QTest::newRow("complete") << "18:00" << "1745" << 0 << true;
        QTest::newRow("optional hour digit blank") << " 8:30" << "805" << 1 << true;
        QTest::newRow("optional hour digit typed blank") << "18:00" << " 805" << 0 << true;
        QTest::newRow("gap left in a blank text") << "" << "1" << 0 << false;
    }
    void editUnderWay()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(int, at);
        QFETCH(bool, mayLeave);
        TimeMask mask = programSet(start);
        // Taken from the mask and not from start, because setText lays the text out: an empty
        // start becomes blanks around the separator.
        const QString before = mask.text();
        // Clearing everything first means the result depends on the typed text alone, so a lone 7
        // leaves gaps instead of turning 18:00 into 78:00.
        mask.eraseForward({0, TimeMask::length});
        mask.type(typed, {at});
        QVERIFY(mask.isEdited());
        QCOMPARE(mask.mayLeave(), mayLeave);
        const QString edited = mask.text();

        // Each outcome below works on its own copy, so all three begin from the same edit.
        TimeMask escaped = mask;
        escaped.restore();
        QCOMPARE(escaped.text(), before);
        QVERIFY(!escaped.isEdited());
        QVERIFY(escaped.mayLeave());

        TimeMask accepted = mask;
        accepted.acceptEdit();
        QVERIFY(!accepted.isEdited());
        // Starts a new edit after the accepted one: 17:45 loses its 5, and restore must bring back
        // 17:45, not the 18:00 from before. In the rows with a gap the last position is already
        // blank.
        accepted.eraseBackward({TimeMask::length});
        accepted.restore();
        QCOMPARE(accepted.text(), edited); // Escape comes back to the accepted text

        // A text set by the program ends the edit and becomes what restore returns to. It may be
        // left although its minutes are blank.
        TimeMask setOver = mask;
        setOver.setText(QStringLiteral("1"));
        QVERIFY(setOver.mayLeave());
        setOver.restore();
        QCOMPARE(setOver.text(), QStringLiteral(" 1:  "));
    }
};

// Creates only a QCoreApplication, so the mask has to work without a GUI application.
QTEST_GUILESS_MAIN(TestTimeMask)

#include "test_timemask.moc"
