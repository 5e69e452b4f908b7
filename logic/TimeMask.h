// SPDX-License-Identifier: MIT
#pragma once
#include <QString>

#include <optional>

// What the departure-time field holds under the mask "!90:00;1;_": an
// optional hour digit, a required one, the time separator, two required
// minute digits. The text is always five characters with ':' third, a blank
// where a position is unfilled (' 8:30', '  :  '); it is shown with "_" for
// each blank.
//
// An edit works at a Place, a cursor or a selection, and returns where the
// cursor goes afterwards. Typing overwrites the position at the cursor and
// steps over the separator; a blank typed at the optional hour position
// leaves it unfilled (' 805' types ' 8:05'); anything else that is neither a
// digit nor ':' is dropped, and so is what comes past the last position. A paste that reads as one whole
// time (hours and minutes, with or without the ':', blanks around; "17:45",
// "830", the field's own "_8:30") replaces the field, the hours
// right-aligned; any other text is typed, its blanks dropped.
//
// It also keeps the text from before the edit under way, which Escape
// brings back, and so knows whether the field may be left.
class TimeMask {
public:
    static constexpr int length = 5;
    static constexpr int separator = 2;

    // A cursor at `start`, or the `selected` positions from there.
    struct Place {
        int start;
        int selected = 0;
    };

    TimeMask();

    QString text() const { return positions_; }
    QString shown() const;
    // The required positions (all digits but the first) are filled.
    bool isComplete() const;
    // The first unfilled required position; 0 when there is none.
    int firstGap() const;

    // A text the program puts in, laid out with no check; it is no edit. The
    // part before the first ':' (all of it when there is none) fills the
    // hours, the part after it the minutes, each right-aligned and cut to its
    // last two characters.
    void setText(const QString &text);

    // Nothing when nothing of the text can be typed: the cursor and the
    // selection stay as they are.
    std::optional<int> type(const QString &text, Place at);
    std::optional<int> paste(const QString &text, Place at);
    int eraseBackward(Place at);
    int eraseForward(Place at);
    // Where a cursor moved from `from` to `to` stops: never on the separator.
    static int stepped(int from, int to);

    // Leaving is free unless an edit left a required position unfilled.
    bool mayLeave() const { return !edited_ || isComplete(); }
    bool isEdited() const { return edited_; }
    // Leaving accepted: this text is the one Escape comes back to.
    void acceptEdit();
    // Escape: the text from before the edit.
    void restore();

private:
    void changeTo(const QString &positions);

    QString positions_;
    QString beforeEdit_;
    bool edited_ = false;
};
