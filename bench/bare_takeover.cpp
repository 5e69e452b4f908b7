// SPDX-License-Identifier: MIT
// The floor for the screen takeover: a bare window of the program's size and
// place with a panel where the clock panel is, which at one wall-clock second
// turns the panel red and takes the screen over through the calls the
// program makes (stay on top on the window as it is, maximise, focus on the
// panel, activation), with no clock, banner or sound.
//   bench_bare_takeover <departure, epoch ms>
#include "platform/BringToFront.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace {

void fill(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const qint64 due = std::atoll(argv[1]);

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare takeover"));
    window.resize(376, 194);
    window.move(622, 14);
    auto *panel = new QFrame(&window);
    panel->setGeometry(87, 8, 177, 73);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    fill(panel, QColor(0, 0, 128));

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now <= due) { // woken early: wait the rest
            timer.start(bareDelay(now, due));
            return;
        }
        fill(panel, Qt::red);
        window.overrideWindowFlags(window.windowFlags() | Qt::WindowStaysOnTopHint);
        if (QWindow *handle = window.windowHandle())
            handle->setFlags(window.windowFlags());
        window.showMaximized();
        panel->setFocus();
        QtWindow qt;
        qt.onTop = qt.maximised = true;
        qt.active = window.isActiveWindow();
        const WindowReading seen = readWindow(window, planReading(TakeoverState(), qt));
        sendRequests(window, seen, decideTakeover(seen, TakeoverState(), qt).requests);
    });
    timer.start(bareDelay(QDateTime::currentMSecsSinceEpoch(), due));
    window.show();
    return app.exec();
}
