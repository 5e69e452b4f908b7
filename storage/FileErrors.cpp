// SPDX-License-Identifier: MIT
#include "storage/FileErrors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString shown(const QByteArray &path)
{
    return QDir::toNativeSeparators(QFile::decodeName(path));
}

bool isFolder(const QByteArray &path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the path's symbolic links lead, to name that entry: the path itself
// when it is no link. Only read, never opened.
QByteArray linkEnd(const QByteArray &path)
{
    QByteArray end = path;
    struct stat st {};
    // As many links in a row as the system itself follows.
    for (int links = 0; links < 40 && ::lstat(end.constData(), &st) == 0 && S_ISLNK(st.st_mode); ++links) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(end.constData(), target, sizeof target);
        if (length <= 0 || size_t(length) == sizeof target)
            break;
        const QByteArray next(target, int(length));
        end = next.startsWith('/') ? next : folderOf(end) + '/' + next;
    }
    if (end == path)
        return path;
    // Named as the folder really is, without the link's "..".
    if (char *real = ::realpath(folderOf(end).constData(), nullptr)) {
        const QByteArray folder(real);
        std::free(real);
        end = (folder == "/" ? QByteArray() : folder) + '/' + end.mid(end.lastIndexOf('/') + 1);
    }
    return end;
}

QString cause(int code, const QByteArray &path)
{
    if (path.isEmpty() && code == ENOENT)
        return QStringLiteral("pasta pessoal do usuário não encontrada");
    const QString file = shown(path);
    switch (code) {
    case ENOENT: {
        // A link to nothing: what is missing is where it points.
        const QByteArray missing = linkEnd(path);
        if (!isFolder(folderOf(missing)))
            return QStringLiteral("pasta %1 não encontrada").arg(shown(folderOf(missing)));
        return QStringLiteral("arquivo %1 não encontrado").arg(shown(missing));
    }
    case ENOTDIR:
        return QStringLiteral("pasta %1 não encontrada: parte do caminho não é uma pasta").arg(shown(folderOf(path)));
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
    case ENAMETOOLONG:
        return QStringLiteral("nome do arquivo %1 longo demais").arg(file);
    case ELOOP:
        return QStringLiteral("links simbólicos demais no caminho %1").arg(file);
    case EINVAL:
        return QStringLiteral("operação inválida sobre o arquivo %1").arg(file);
    case EWOULDBLOCK:
        return QStringLiteral("arquivo %1 em uso por outro programa").arg(file);
    default: // the code in front of the message still tells which
        return QStringLiteral("falha do sistema no arquivo %1").arg(file);
    }
}

QString kindOf(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return QStringLiteral("um pipe nomeado (FIFO)");
    case S_IFSOCK:
        return QStringLiteral("um socket");
    case S_IFCHR:
        return QStringLiteral("um dispositivo de caracteres");
    case S_IFBLK:
        return QStringLiteral("um dispositivo de blocos");
    case S_IFDIR:
        return QStringLiteral("uma pasta");
    case S_IFLNK:
        return QStringLiteral("um link simbólico");
    default:
        return QStringLiteral("uma entrada de tipo desconhecido");
    }
}

QString withCode(int code, const QString &cause) { return QStringLiteral("Erro de E/S %1: %2").arg(code).arg(cause); }

} // namespace

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QString fileErrorMessage(int code, const QByteArray &path) { return withCode(code, cause(code, path)); }

void raiseFileError(int code, const QByteArray &path)
{
    throw EInOutError(code, fileErrorMessage(code, path));
}

void checkFileStep(bool ok, const QByteArray &path)
{
    const int code = errno;
    if (!ok)
        raiseFileError(code, path);
}

void raiseReadOnlyFile(const QByteArray &path)
{
    throw EInOutError(EACCES, withCode(EACCES, QStringLiteral("arquivo %1 somente leitura").arg(shown(path))));
}

void raiseNotRegularFile(const QByteArray &path, unsigned mode)
{
    const QByteArray entry = linkEnd(path);
    // A folder keeps the plain message it always had when it is the path itself.
    if (S_ISDIR(mode) && entry == path)
        raiseFileError(EISDIR, path);
    const int code = S_ISDIR(mode) ? EISDIR : EINVAL;
    QString text = QStringLiteral("%1 é %2, não um arquivo comum").arg(shown(entry), kindOf(mode));
    if (entry != path)
        text += QStringLiteral(" (apontado pelo link %1)").arg(shown(path));
    throw EInOutError(code, withCode(code, text));
}

void raiseUntrustedLink(const QByteArray &path, const QByteArray &link, unsigned owner)
{
    const passwd *user = ::getpwuid(owner);
    const QString who = user && user->pw_name ? QString::fromLocal8Bit(user->pw_name) : QStringLiteral("UID %1").arg(owner);
    QString text = QStringLiteral("link simbólico %1").arg(shown(link));
    if (link != path)
        text += QStringLiteral(" (apontado pelo link %1)").arg(shown(path));
    text += QStringLiteral(" não seguido: pertence a outro usuário (%1) e está numa pasta em que outros usuários podem "
                           "gravar").arg(who);
    throw EInOutError(EACCES, withCode(EACCES, text));
}

void raiseFolderError(int code, const QByteArray &folder)
{
    switch (code) {
    case EACCES:
    case EPERM:
        throw EInOutError(code, withCode(code, QStringLiteral("acesso negado à pasta %1").arg(shown(folder))));
    case ENOENT:
        throw EInOutError(code, withCode(code, QStringLiteral("pasta %1 não encontrada").arg(shown(folder))));
    case ENOTDIR:
        throw EInOutError(code,
            withCode(code, QStringLiteral("pasta %1 não encontrada: parte do caminho não é uma pasta").arg(shown(folder))));
    default:
        raiseFileError(code, folder);
    }
}
