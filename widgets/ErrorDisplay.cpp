// SPDX-License-Identifier: MIT
// The error box, its title and its text.
#include "widgets/ErrorDisplay.h"

#include "platform/CloseWhileBlocked.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

// Shows an error in a modal box that blocks until dismissed; title and text appear as passed,
// without going through programTitle or errorText here.
void MessageBoxErrorDisplay::show(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // Declared after the box so that it is destroyed first and covers the whole exec call.
    const CloseWhileBlocked closing(box);
    box.exec();
}

QString errorText(const QString &message)
{
    QString text = message.trimmed();
    // Blank input stays empty instead of becoming a lone full stop.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

QString programTitle(const QString &executable)
{
    const QString path = executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
    // Cuts at the first dot, so a name like ".ponto" gives an empty title.
    const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    return base.left(1) + base.mid(1).toLower();
}
