// SPDX-License-Identifier: MIT
// The yardstick: a bare Qt Widgets window, one label, no timer, the same
// size and place as the program's window.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("09:30:15"));
    label.resize(376, 194);
    label.move(622, 14);
    label.show();
    return app.exec();
}
