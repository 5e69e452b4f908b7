#include "app/storage/ArquivoHora.h"

#include "platform/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxChars = 10;
constexpr char CtrlZ = 0x1A;

// Closes a descriptor left open by a failed step; the checked close is Close().
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Removes the temporary file unless it was renamed into place, keeping the
// errno of the step that failed.
class TemporaryFile {
public:
    explicit TemporaryFile(QByteArray name) : name_(std::move(name)) {}
    ~TemporaryFile()
    {
        if (!kept_) {
            const int code = errno;
            ::unlink(name_.constData());
            errno = code;
        }
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    void Keep() { kept_ = true; }

private:
    QByteArray name_;
    bool kept_ = false;
};

void WriteAll(int fd, const QByteArray &bytes, const QString &path)
{
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        CheckFileStep(written >= 0, path);
        if (written == 0)
            RaiseFileError(EIO, path);
        next += written;
        left -= written;
    }
}

// Small bounded reads: the first line costs the same however big the file is.
class FirstLineReader {
public:
    FirstLineReader(int fd, const QString &path) : fd_(fd), path_(path) {}

    QByteArray Read()
    {
        QByteArray line;
        while (line.size() < MaxChars) {
            const int c = Next();
            if (c < 0 || c == '\n' || c == CtrlZ)
                break;
            if (c == '\r') {
                if (Peek() == '\n')
                    break;
                continue; // a lone CR is dropped, the line goes on
            }
            line.append(char(c));
        }
        // The rest of the line is skipped; nothing after it is ever read, so
        // there is no need to read it either.
        return line;
    }

private:
    int Peek()
    {
        if (pos_ == len_ && !Fill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int Next()
    {
        const int c = Peek();
        if (c >= 0)
            ++pos_;
        return c;
    }
    bool Fill()
    {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
            if (got < 0 && errno == EINTR)
                continue;
            CheckFileStep(got >= 0, path_);
            pos_ = 0;
            len_ = int(got);
            return got > 0;
        }
    }

    int fd_;
    const QString &path_;
    char buffer_[16];
    int pos_ = 0;
    int len_ = 0;
};

// Replacing a symbolic link would cut it off from its file: replace the file
// it points to instead.
QString ReplacedFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

} // namespace

QString CaminhoArquivoHora()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("ponto/arqtxt.doc"));
}

// The file is never emptied in place: a new copy is written beside it, made
// durable and renamed over it, so a full disk or a crash leaves the previous
// time intact and a reader sees either the old line or the new one.
void GravarHora(const QString &path, const QString &text)
{
    const QByteArray HoraSalva = text.left(MaxChars).toLatin1() + "\r\n";

    const QFileInfo target(ReplacedFile(path));
    const QString folder = target.absolutePath();
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    // A fixed name rather than a random one: a copy left by a crash is simply
    // overwritten by the next write instead of piling up in the folder. Only
    // this program writes here, from one thread, so no two writes share it.
    const QByteArray temporaryName =
        QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".tmp"));

    struct stat previous {};
    const bool exists = ::stat(targetName.constData(), &previous) == 0;
    if (!exists)
        CheckFileStep(errno == ENOENT, path); // a missing folder fails at the open below
    else if (S_ISDIR(previous.st_mode))
        RaiseFileError(EISDIR, path);
    else if ((previous.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        RaiseReadOnlyFile(path);

    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    CheckFileStep(fd >= 0, path);
    Descriptor ArqTxt(fd);
    TemporaryFile temporary(temporaryName);

    if (exists)
        CheckFileStep(::fchmod(ArqTxt.get(), previous.st_mode & 07777) == 0, path);
    WriteAll(ArqTxt.get(), HoraSalva, path);
    CheckFileStep(::fsync(ArqTxt.get()) == 0, path);
    CheckFileStep(ArqTxt.Close(), path);
    CheckFileStep(::rename(temporaryName.constData(), targetName.constData()) == 0, path);
    temporary.Keep();

    // The rename itself must reach the disk too.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    CheckFileStep(dirFd >= 0, path);
    Descriptor dir(dirFd);
    // Some file systems cannot sync a folder (EINVAL); nothing more can be done there.
    CheckFileStep(::fsync(dir.get()) == 0 || errno == EINVAL, path);
    CheckFileStep(dir.Close(), path);
}

void LerHora(const QString &path, const std::function<void(const QString &)> &handOver)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    CheckFileStep(fd >= 0, path);
    Descriptor ArqTxt(fd);

    const QString HoraSalva = QString::fromLatin1(FirstLineReader(ArqTxt.get(), path).Read());
    handOver(HoraSalva);

    CheckFileStep(ArqTxt.Close(), path);
}
