// SPDX-License-Identifier: MIT
// The causes of a failed sound device, in Portuguese.
#include "logic/SoundProblem.h"

#include <cerrno>
#include <cstdlib>

namespace {

const char *causeOf(int code)
{
    switch (code) {
    case ENOENT:
        return "nenhum dispositivo de som";
    case ENODEV:
    case ENXIO:
        return "o dispositivo de som foi desconectado";
    case EBUSY:
        return "o dispositivo de som está ocupado";
    case EACCES:
    case EPERM:
        return "sem permissão para usar o dispositivo de som";
    case EHOSTDOWN:
    case ECONNREFUSED:
    case ECONNRESET:
    case ENOTCONN:
        return "o servidor de som não está no ar";
    case EPIPE:
        return "o fluxo de som parou";
    case ESTRPIPE:
        return "o dispositivo de som está suspenso";
    case EIO:
        return "erro de entrada e saída no dispositivo de som";
    case EMFILE:
    case ENFILE:
        return "descritores de arquivo esgotados";
    case ENOMEM:
        return "memória esgotada";
    case EINVAL:
        return "o dispositivo de som recusou o formato dos toques";
    case ETIMEDOUT:
        return "o dispositivo de som não responde";
    default:
        return nullptr;
    }
}

} // namespace

std::string soundProblem(int code, bool descriptorsExhausted)
{
    const int positive = std::abs(code);
    const std::string number = "erro " + std::to_string(positive) + " do ALSA";
    const char *cause = causeOf(descriptorsExhausted ? EMFILE : positive);
    if (!cause)
        return number;
    return positive ? std::string(cause) + " (" + number + ")" : std::string(cause);
}
