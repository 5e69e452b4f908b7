#include "platform/ErrorDisplay.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxErrorDisplay::Show(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

QString ErrorText(const QString &message)
{
    QString text = message.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
