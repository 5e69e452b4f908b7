#include "app/alarm/Tick.h"

#include "platform/Errors.h"

#include <algorithm>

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
    constexpr int Fixo = 580;
    const int left = std::max(0, std::min(Fixo, areaCliente.width() - botao.width()));
    const int top = std::max(0, std::min(Fixo, areaCliente.height() - botao.height()));
    return {left, top};
}
