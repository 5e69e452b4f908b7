/*
 * Turns an errno value and a path into a Portuguese message and throws both as an EInOutError. A
 * caller passes each step's outcome to CheckFileStep, which does nothing on success and otherwise
 * goes through RaiseFileError to the text chosen by Cause. A read-only file takes its own way to
 * the same exception, with a fixed code and wording.
 */
#include "platform/FileErrors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString FolderOf(const QString &path)
{
    // absolutePath resolves a relative path against the current folder, so the message names the
    // folder in full.
    return Shown(QFileInfo(path).absolutePath());
}

QString Cause(int code, const QString &path)
{
    const QString file = Shown(path);
    switch (code) {
    case ENOENT:
        // Looked up while the message is built, after the failure: for /a/b.txt a missing /a is
        // reported as the folder, otherwise b.txt as the file.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            return QStringLiteral("pasta %1 não encontrada").arg(FolderOf(path));
        return QStringLiteral("arquivo %1 não encontrado").arg(file);
    case ENOTDIR:
        return QStringLiteral("pasta %1 não encontrada: parte do caminho não é uma pasta").arg(FolderOf(path));
    case EISDIR:
        return QStringLiteral("%1 é uma pasta").arg(file);
    case EACCES:
    case EPERM:
        return QStringLiteral("acesso negado ao arquivo %1").arg(file);
    case EROFS:
        return QStringLiteral("arquivo %1 está num sistema de arquivos somente leitura").arg(file);
    case EFBIG:
        return QStringLiteral("arquivo %1 excede o tamanho máximo permitido").arg(file);
    case ENOSPC:
        return QStringLiteral("disco cheio ao gravar o arquivo %1").arg(file);
    case EDQUOT:
        return QStringLiteral("cota de disco esgotada ao gravar o arquivo %1").arg(file);
    case EIO:
        return QStringLiteral("falha do dispositivo ao ler ou gravar o arquivo %1").arg(file);
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("arquivo %1 em uso por outro programa").arg(file);
    case EMFILE:
    case ENFILE:
        return QStringLiteral("arquivos abertos demais para abrir %1").arg(file);
    case ENAMETOOLONG:
        return QStringLiteral("nome do arquivo %1 longo demais").arg(file);
    case ELOOP:
        return QStringLiteral("links simbólicos demais no caminho %1").arg(file);
    case ENOMEM:
        return QStringLiteral("memória insuficiente para acessar o arquivo %1").arg(file);
    case EAGAIN:
        return QStringLiteral("arquivo %1 temporariamente indisponível").arg(file);
    case EINVAL:
        return QStringLiteral("operação inválida sobre o arquivo %1").arg(file);
    default:
        return QStringLiteral("falha do sistema no arquivo %1").arg(file);
    }
}

// The cause goes in last, so a percent sign in a file name is not taken for a placeholder.
QString WithCode(int code, const QString &cause) { return QStringLiteral("Erro de E/S %1: %2").arg(code).arg(cause); }

} // namespace

QString FileErrorMessage(int code, const QString &path) { return WithCode(code, Cause(code, path)); }

void RaiseFileError(int code, const QString &path)
{
    throw EInOutError(code, FileErrorMessage(code, path));
}

void CheckFileStep(bool ok, const QString &path)
{
    // Copied first, because building the message calls the file system and may change errno.
    // Callers must let nothing else touch errno between the failed step and this call.
    const int code = errno;
    if (!ok)
        RaiseFileError(code, path);
}

void RaiseReadOnlyFile(const QString &path)
{
    // Skips Cause, whose text for EACCES speaks of denied access; errno is not read, so no system
    // call need have failed.
    throw EInOutError(EACCES, WithCode(EACCES, QStringLiteral("arquivo %1 somente leitura").arg(Shown(path))));
}
