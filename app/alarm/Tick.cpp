#include "app/alarm/Tick.h"

#include "platform/Errors.h"
#include "platform/FitInside.h"

Recuperacao Recuperar(const QString &textoAlarme, TTime ultimoAjuste)
{
    try {
        return {StrToTime(textoAlarme), std::nullopt};
    } catch (const EConvertError &) {
        return {ultimoAjuste, TimeToStr(ultimoAjuste)};
    }
}

bool DeveAssumir(const QString &textoAlarme, TTime agora, std::uint8_t alarmeLigado)
{
    if (textoAlarme.isEmpty())
        return false;
    const TTime alarme = StrToTime(textoAlarme);
    return agora > alarme && alarmeLigado == 1;
}

QPoint PosicaoSair(QSize areaCliente, QSize botao)
{
    return FitInside(QRect(QPoint(0, 0), areaCliente), QRect(QPoint(580, 580), botao));
}
