// SPDX-License-Identifier: MIT
#pragma once
#include "widgets/ErrorDisplay.h"

#include <QList>
#include <QPair>

// Keeps the errors the application would have shown, as (title, text).
class RecordingErrorDisplay : public ErrorDisplay {
public:
    void show(const QString &title, const QString &text) override { shown.append({title, text}); }
    QList<QPair<QString, QString>> shown;
};
