// SPDX-License-Identifier: MIT
#include "platform/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxErrorDisplay::show(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // Returns only once the user has closed the box; events are served meanwhile.
    box.exec();
}

QString errorText(const QString &message)
{
    QString text = message.trimmed();
    // "falha " becomes "falha."; a blank message stays empty.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
