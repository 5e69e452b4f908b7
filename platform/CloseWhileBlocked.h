// SPDX-License-Identifier: MIT
#pragma once
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

// While one of the program's modal boxes is open, the desktop's close of
// the window behind it (Alt+F4, the taskbar's close) still closes that
// window: Qt drops a close request for a window a modal box blocks. This
// closes the box first, then the window, so the program ends as always.
//
// Made only for the life of one box. It must never meet a close of the box
// itself (Qt serves that), nor a window of another program (only the
// program's own top-level windows are looked up).
class CloseWhileBlocked : public QAbstractNativeEventFilter {
public:
    explicit CloseWhileBlocked(QWidget &box);
    ~CloseWhileBlocked() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWidget> box_;
    quint32 protocols_ = 0, deleteWindow_ = 0; // the X atoms; 0 off X11
};
