#pragma once
// The tick's decisions, on plain values, so they run without a window.
#include "platform/TimeOfDay.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

// Recovery of the alarm-time text. When the text converts, `UltimoAjuste` is
// its time; when it does not, `Substituto` holds the text to put in its place
// (the last time that converted, in the long time format), and the caller
// sounds the default beep.
struct Recuperacao {
    TTime UltimoAjuste;
    std::optional<QString> Substituto;
};
Recuperacao Recuperar(const QString &textoAlarme, TTime ultimoAjuste);

// Whether the tick takes the screen over: an empty alarm-time text never
// does; otherwise the text is converted (unguarded: a failure propagates) and
// the alarm must be armed (exactly 1) and the time strictly past it.
bool DeveAssumir(const QString &textoAlarme, TTime agora, std::uint8_t alarmeLigado);

// Where the exit button goes at the takeover: (580, 580), or just far
// enough up and left to lie wholly inside a smaller client area.
QPoint PosicaoSair(QSize areaCliente, QSize botao);
