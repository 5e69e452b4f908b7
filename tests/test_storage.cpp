// SPDX-License-Identifier: MIT
#include "storage/ArquivoHora.h"
#include "storage/SaveLock.h"
#include "logic/Errors.h"
#include "StorageProbe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

// Replaces whatever the file held. A check that fails here marks the test as failed but by default
// returns from this helper only, so the calling test goes on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives a marker instead of empty bytes, so a missing file does not
// pass for an empty one and the marker shows up in a failed comparison.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Is any descriptor of this process open on `path` or below it?
bool OpenUnder(const QString &path)
{
    // The links under /proc/self/fd hold absolute paths, so the path looked for must be absolute
    // as well.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // The slash is added before the prefix is compared, so that with /t/ponto as the path
        // /t/ponto/arqtxt.doc matches but /t/ponto2 does not.
        if (target == wanted || target.startsWith(wanted + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Every entry under `root` with its mode and content, to show a failed step
// changed nothing.
QMap<QString, QByteArray> Snapshot(const QString &root)
{
    // Sorted by relative path, so two snapshots compare equal whatever order the file system lists
    // its entries in.
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // A file of mode 0644 holding 17:30 becomes "100644:17:30" and its line end; a folder has
        // only its mode, as what it holds gets entries of its own. The mode comes from lstat, so a
        // link is recorded as a link.
        entries.insert(QDir(root).relativeFilePath(path),
            QByteArray::number(uint(st.st_mode), 8) + ':' + (S_ISDIR(st.st_mode) ? QByteArray() : ReadBytes(path)));
    }
    return entries;
}

// Turns the expected exception into a value that can be checked after the step: the error itself,
// or nothing when the step ended normally. Exceptions of other types pass through to the caller.
std::optional<EInOutError> Failure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const EInOutError &error) {
        return error;
    }
    return std::nullopt;
}

// Runs `body` in a child process and returns its wait status; for what must
// not touch this process (resource limits, a crash).
int InChild(const std::function<int()> &body)
{
    // Output still in the stdio buffers would be copied into the child by the fork and could be
    // printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it runs neither the destructors of this process's
    // objects, such as the one that removes the temporary folder, nor the rest of the test run.
    // Only the low 8 bits of what `body` returns reach the wait status.
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// Makes a write beyond `bytes` fail with EFBIG, after the signal SIGXFSZ. That signal's default
// action dumps core, hence the core limit of 0. The hard limits go down too and an ordinary
// process cannot raise them again, so this is to be called in a child only.
void LimitFileSize(rlim_t bytes)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The state a step meets in failsLeavingAllAsItWas(). NoFile is what init() already leaves: the
// folder there, with nothing in it.
enum class Before { NoFolder, NoFile, FolderAtPath, ReadOnlyFile };

// Runs a tool the test needs; its output, or why it could not run.
bool RunTool(const QString &program, const QStringList &args, QString &out)
{
    // The search path comes first, then the sbin folders, which an ordinary user's search path
    // often lacks and where tools such as mkfs.vfat may be installed.
    const QString found = QStandardPaths::findExecutable(program).isEmpty()
        ? QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
        : QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        out = program + QStringLiteral(" is not installed");
        return false;
    }
    QProcess process;
    // Error output is merged in, because callers use `out` as the reason when they skip a test.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(found, args);
    const bool done = process.waitForFinished(20000);
    out = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
    // A tool that does not start, runs over 20 seconds, dies by a signal or ends with a status
    // other than 0 counts as failed. `out` is filled on success as well, so callers must go by the
    // returned value and not by whether there is text.
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// What a save written over the file must leave as the user set it.
enum class Kept { Inode, AccessList, Attribute };

// Sets `kept` on the file; empty, or why this file system cannot hold it.
QString Mark(Kept kept, const QString &path)
{
    QString out;
    switch (kept) {
    // Nothing to set: every file has an inode, and MarkOf() reads it before and after the save.
    case Kept::Inode:
        return {};
    case Kept::AccessList: // package acl
        // Entries for a named user and group cannot be expressed in the plain mode bits, so a save
        // that made a new file and copied only the mode would lose them.
        return RunTool(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:65534:rw,g:65534:r"), path}, out)
            ? QString()
            : out;
    case Kept::Attribute:
        // The length 5 covers the letters of "marca" without a terminating zero; MarkOf() reads
        // back by length too. Flags 0 create the attribute or replace it.
        if (::setxattr(QFile::encodeName(path).constData(), "user.ponto", "marca", 5, 0) != 0)
            return QStringLiteral("no user extended attributes here (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    return QStringLiteral("unknown mark");
}

// Gives the mark as bytes that can be compared, so a test calls it before and after a save and
// needs to know nothing about the kind of mark.
QByteArray MarkOf(Kept kept, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    switch (kept) {
    case Kept::Inode: {
        // Device and inode number together identify a file; the inode number alone is unique only
        // within one file system.
        struct stat st {};
        ::stat(bytes.constData(), &st);
        return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
    }
    case Kept::AccessList: {
        QString out;
        // Numeric ids keep the text independent of the user database, and the path is left out
        // with the header. What remains are the access entries themselves, compared as text.
        RunTool(QStringLiteral("getfacl"), {QStringLiteral("--omit-header"), QStringLiteral("--numeric"), QStringLiteral("--absolute-names"), path}, out);
        return out.toUtf8();
    }
    case Kept::Attribute: {
        char value[64];
        const ssize_t length = ::getxattr(bytes.constData(), "user.ponto", value, sizeof value);
        return length < 0 ? QByteArray("<none>") : QByteArray(value, int(length));
    }
    }
    return {};
}

// A vfat image (package dosfstools) mounted through FUSE (package fusefat): a
// file system where chmod and chown fail. whyNot() says why it is not there.
class VfatMount {
public:
    // Makes the image, then mounts it; the second tool runs only if the first succeeded, so on
    // failure `why_` holds the message of the one that failed. The size is given in blocks of 1
    // KiB: 1024 of them make 1 MiB, small enough for a test to fill.
    explicit VfatMount(const QString &under)
        : image_(under + QStringLiteral("/fat.img")), folder_(under + QStringLiteral("/fat"))
    {
        QDir().mkpath(folder_);
        mounted_ = RunTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), image_, QStringLiteral("1024")}, why_)
            && RunTool(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image_, folder_}, why_);
        // fusefat ends with status 0 even where it could not mount.
        constexpr long fuseMagic = 0x65735546;
        struct statfs fs {};
        // Where nothing was mounted, the folder is still an ordinary one on the disk below.
        // Without this look at the file system type, the tests would run there and say nothing
        // about vfat.
        if (mounted_ && (::statfs(QFile::encodeName(folder_).constData(), &fs) != 0 || fs.f_type != fuseMagic)) {
            mounted_ = false;
            why_ = QStringLiteral("fusefat could not mount the image here (%1)").arg(why_.section(QLatin1Char('\n'), -1));
        }
        // RunTool() leaves its output in `why_` even on success, while callers take an empty
        // whyNot() to mean that the mount is there.
        if (mounted_)
            why_.clear();
    }
    // Unmounts when the test function returns, by a skip or a failed check as well, and so before
    // `root_` removes the folder the mount lies in. Files opened on the mount must be closed by
    // then, or it is busy.
    ~VfatMount()
    {
        QString out;
        if (mounted_)
            RunTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), folder_}, out);
    }
    QString whyNot() const { return why_; }
    QString folder() const { return folder_; }

private:
    QString image_;
    QString folder_;
    QString why_;
    // Set only once the file system type has been confirmed; the destructor unmounts on the
    // strength of it.
    bool mounted_ = false;
};

} // namespace

// Lets these types travel as columns of a test table, through addColumn() and QFETCH. The macro
// has to stand outside any namespace, though the types named here live in one.
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Kept)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(SaveLock::Mode)

class TestStorage : public QObject {
    Q_OBJECT

    storage_probe::RuntimeFolders runtime_;
    // One folder for the whole run, removed with the test object. Only the "ponto" folder in it is
    // renewed between tests, so names that a test puts directly under it stay and must not clash
    // with those of another.
    QTemporaryDir root_;
    QString folder_;
    QString file_;

private slots:
    // Qt Test calls this before each test function and again before each row of its table, so
    // every row starts with an empty folder and no file. Removing a folder that is not there
    // counts as success, which the first call relies on.
    void init()
    {
        QVERIFY(runtime_.isValid());
        QVERIFY(root_.isValid());
        folder_ = root_.filePath(QStringLiteral("ponto"));
        file_ = folder_ + QStringLiteral("/arqtxt.doc");
        QVERIFY(QDir(folder_).removeRecursively());
        QVERIFY(QDir().mkpath(folder_));
    }

    // The home as the system knows it, its bytes as they are.
    void pathUnderHome_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("home");
        QTest::addColumn<QByteArray>("expected"); // <pw>: the password database's home
        QTest::newRow("HOME") << std::optional<QByteArray>("/casa/ana") << QByteArray("/casa/ana/ponto/arqtxt.doc");
        QTest::newRow("trailing slash") << std::optional<QByteArray>("/casa/ana/") << QByteArray("/casa/ana/ponto/arqtxt.doc");
        QTest::newRow("root folder") << std::optional<QByteArray>("/") << QByteArray("/ponto/arqtxt.doc");
        // The byte E9 is a Latin-1 letter but not valid UTF-8 when a slash follows it. Passing the
        // path through QString would replace it and name another folder.
        QTest::newRow("not UTF-8 kept byte for byte")
            << std::optional<QByteArray>("/casa/jos\xe9") << QByteArray("/casa/jos\xe9/ponto/arqtxt.doc");
        QTest::newRow("unset") << std::optional<QByteArray>() << QByteArray("<pw>/ponto/arqtxt.doc");
        // Set but empty is a case apart from not set at all in the row above; both must fall back
        // to the password database.
        QTest::newRow("empty") << std::optional<QByteArray>("") << QByteArray("<pw>/ponto/arqtxt.doc");
        QTest::newRow("relative") << std::optional<QByteArray>("casa") << QByteArray("<pw>/ponto/arqtxt.doc");
    }
    void pathUnderHome()
    {
        QFETCH(std::optional<QByteArray>, home);
        QFETCH(QByteArray, expected);
        const passwd *user = ::getpwuid(::getuid());
        QVERIFY(user && user->pw_dir);
        // Copied at once, because getpwuid() returns storage that a later call may overwrite, and
        // the code under test may well ask the same database.
        QByteArray pw(user->pw_dir);
        // The expected paths add their own slash after <pw>. A home of "/" becomes empty here and
        // gives /ponto/arqtxt.doc rather than two slashes.
        if (pw.endsWith('/'))
            pw.chop(1);
        expected.replace("<pw>", pw);

        const QByteArray saved = qgetenv("HOME");
        // qgetenv() gives an empty value both for an unset variable and for an empty one, so
        // whether it was set is kept separately in order to restore it exactly.
        const bool wasSet = qEnvironmentVariableIsSet("HOME");
        if (home)
            qputenv("HOME", *home);
        else
            qunsetenv("HOME");
        // Only the path is taken while HOME is changed. The comparison waits until HOME is back,
        // since a failing check returns at once and would leave the changed value to the tests
        // that follow.
        const QByteArray path = departureFilePath().bytes();
        if (wasSet)
            qputenv("HOME", saved);
        else
            qunsetenv("HOME");
        QCOMPARE(path, expected);
    }

    // A home whose name is not valid text is still found, written and read.
    void savesUnderHomeThatIsNotText()
    {
        // Put together as bytes and created with mkdir(), because a QString path would be encoded
        // as UTF-8 and could not carry a lone E9.
        const QByteArray home = QFile::encodeName(root_.path()) + "/jos\xe9";
        QVERIFY(::mkdir(home.constData(), 0700) == 0);
        QVERIFY(::mkdir((home + "/ponto").constData(), 0700) == 0);
        // QDir cannot name this folder to remove it.
        const auto removeHome = qScopeGuard([&] {
            ::unlink((home + "/ponto/arqtxt.doc").constData());
            ::rmdir((home + "/ponto").constData());
            ::rmdir(home.constData());
        });
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", home);
        // HOME matters only while the path is built. It is restored before the save and the read,
        // which must work from the bytes kept in `path`.
        const FilePath path = departureFilePath();
        qputenv("HOME", saved);

        GravarHora(path, QStringLiteral("18:00"));
        struct stat st {};
        QVERIFY(::stat((home + "/ponto/arqtxt.doc").constData(), &st) == 0);
        // Five characters and CR LF: 7 bytes.
        QCOMPARE(qint64(st.st_size), qint64(7));
        QString handed;
        LerHora(path, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("18:00"));

        // Gone, it is named as missing, shown with a mark for the odd byte.
        QVERIFY(::unlink((home + "/ponto/arqtxt.doc").constData()) == 0);
        const auto error = Failure([&] { LerHora(path, [](const QString &) {}); });
        QVERIFY(error);
        QCOMPARE(error->message(),
            QStringLiteral("Erro de E/S 2: arquivo %1/jos\uFFFD/ponto/arqtxt.doc não encontrado").arg(root_.path()));
    }

    // Pairs the bytes of a file with the one line handed over. A line ends at LF, at Ctrl-Z or at
    // the end of the file, is cut to 10 characters, loses its CRs, and is read as Latin-1.
    void readsFirstLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as written") << QByteArray("18:00\r\n") << "18:00";
        QTest::newRow("no line end") << QByteArray("18:00") << "18:00";
        QTest::newRow("LF alone ends the line") << QByteArray("18:00\n13:00") << "18:00";
        // The time takes 8 characters; the space and the "e" make 10.
        QTest::newRow("longer line cut to 10") << QByteArray("17:45:30 extra\r\n") << "17:45:30 e";
        QTest::newRow("CR LF right after 10") << QByteArray("0123456789\r\n") << "0123456789";
        QTest::newRow("further lines ignored") << QByteArray("12:00\r\n13:00\r\n") << "12:00";
        // Written as two literals because a hex escape takes all the hex digits after it: "\x1A30"
        // would be a single, too large character.
        QTest::newRow("Ctrl-Z ends the text") << QByteArray("09:\x1A" "30\r\n") << "09:";
        QTest::newRow("lone CR dropped") << QByteArray("18:\r00\r\n") << "18:00";
        // CRs are dropped before the characters are counted: the ten digits fill the limit
        // although ten CRs stand among them, and the X, the eleventh, is left out.
        QTest::newRow("lone CRs do not count") << QByteArray("\r1\r2\r3\r4\r5\r6\r7\r8\r9\r0\rX") << "1234567890";
        QTest::newRow("CR at end of file") << QByteArray("18:00\r") << "18:00";
        QTest::newRow("empty line") << QByteArray("\r\n18:00\r\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("Latin-1 byte") << QByteArray("\xE9t\xE9\r\n") << QString::fromUtf8("été");
    }
    void readsFirstLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        WriteBytes(file_, content);

        // A list, so that the comparison below also fails if the text is handed over twice or not
        // at all.
        QStringList handed;
        bool openWhileHanded = false;
        LerHora(file_, [&](const QString &text) {
            handed << text;
            openWhileHanded = OpenUnder(file_);
        });
        QCOMPARE(handed, QStringList{expected});
        QVERIFY2(openWhileHanded, "the text must be handed over before the file is closed");
        QVERIFY(!OpenUnder(file_));
    }

    // A file of 4 GiB without any line end: a short start, then a hole that reads as zeros and
    // takes hardly any disk space. A read that looked for the end of the line before cutting it
    // would go through, or hold in memory, all of it; one that stops at 10 characters does not
    // notice the size.
    void readsHugeLineCheaply()
    {
        QFile file(file_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("17:45:30 extra");
        // The cast comes before the shift, as 4 << 30 does not fit in an int.
        if (!file.resize(qint64(4) << 30))
            QSKIP("no sparse 4 GiB file here");
        file.close();

        QString handed;
        LerHora(file_, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("17:45:30 e"));
    }

    void writesOneLine_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("new file") << QByteArray() << "18:00" << QByteArray("18:00\r\n");
        QTest::newRow("blank hour") << QByteArray() << " 8:30" << QByteArray(" 8:30\r\n");
        QTest::newRow("cut to 10") << QByteArray() << "123456789012" << QByteArray("1234567890\r\n");
        QTest::newRow("empty text") << QByteArray() << "" << QByteArray("\r\n");
        QTest::newRow("Latin-1") << QByteArray() << QString::fromUtf8("été") << QByteArray("\xE9t\xE9\r\n");
        // 34 bytes before, 7 after: the file has to shrink, or the tail of the old text would stay
        // behind the new line.
        QTest::newRow("over longer content")
            << QByteArray("a much longer first line\r\nsecond\r\n") << "18:00" << QByteArray("18:00\r\n");
    }
    void writesOneLine()
    {
        QFETCH(QByteArray, previous);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        // A null `previous` means that no file exists before the save, which is how the rows with
        // QByteArray() test its creation.
        if (!previous.isNull())
            WriteBytes(file_, previous);

        GravarHora(file_, text);
        QCOMPARE(ReadBytes(file_), expected);
        // Hidden entries are listed too, so a temporary or lock file left beside the saved one
        // would show.
        QCOMPARE(QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("arqtxt.doc")});
        QVERIFY(!OpenUnder(folder_));
    }

    // Replacing the file must not lose what the user set on it.
    void keepsLinkAndMode()
    {
        const QString real = root_.filePath(QStringLiteral("real.doc"));
        WriteBytes(real, "17:30\r\n");
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
        // The path saved to is a link to a file outside the folder. A save that put a new file in
        // its place would leave the link gone and real.doc still at 17:30.
        QVERIFY(QFile::link(real, file_));

        GravarHora(file_, QStringLiteral("18:00"));
        QVERIFY(QFileInfo(file_).isSymLink());
        QCOMPARE(ReadBytes(real), QByteArray("18:00\r\n"));
        // Qt also reports what the current user may do, so the User flags come back although only
        // the Owner ones were set.
        QCOMPARE(QFile::permissions(real), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    // Written over itself, the file keeps what a new file would not have.
    void keepsWhatTheFileHas_data()
    {
        QTest::addColumn<Kept>("kept");
        QTest::newRow("the same inode") << Kept::Inode;
        QTest::newRow("access list (ACL)") << Kept::AccessList;
        QTest::newRow("extended attribute") << Kept::Attribute;
    }
    void keepsWhatTheFileHas()
    {
        QFETCH(Kept, kept);
        WriteBytes(file_, "17:30\r\n");
        const QString why = Mark(kept, file_);
        // Not every system has the tools or a file system that stores the mark, so the row is
        // skipped with the reason instead of failing.
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QByteArray before = MarkOf(kept, file_);

        GravarHora(file_, QStringLiteral("18:00"));
        QCOMPARE(ReadBytes(file_), QByteArray("18:00\r\n"));
        QCOMPARE(MarkOf(kept, file_), before);
    }

    // On a file system that has no modes (vfat) a save still creates the
    // file, writes over it and is read back.
    void savesWhereModesCannotBeSet()
    {
        const VfatMount vfat(root_.path());
        if (!vfat.whyNot().isEmpty())
            QSKIP(qPrintable(vfat.whyNot()));
        const QString file = vfat.folder() + QStringLiteral("/arqtxt.doc");

        // Returns the error message, empty when the save worked, so that a failed comparison
        // prints what went wrong.
        const auto save = [&](const char *text) {
            const auto error = Failure([&] { GravarHora(file, QString::fromLatin1(text)); });
            return error ? error->message() : QString();
        };
        // Cut to 10 characters this leaves 12 bytes, so the save of "18:00" further down also has
        // to shorten the file to 7.
        QCOMPARE(save("a longer line"), QString());
        // Shows that the mount does refuse modes; if chmod() worked here, the next save would
        // prove nothing.
        QVERIFY2(::chmod(QFile::encodeName(file).constData(), 0600) != 0, "this mount lets modes be set");
        QCOMPARE(save("18:00"), QString());
        QCOMPARE(ReadBytes(file), QByteArray("18:00\r\n"));
        QString handed;
        LerHora(file, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("18:00"));
    }

    // A first save on a full disk fails and leaves no file: an empty one
    // would restore as a blank field at the next start, with no word why;
    // with none, the start says the file is missing. A tmpfs of 16 KiB in a
    // mount namespace of the test's own says ENOSPC; vfat through FUSE says
    // EPERM.
    void firstSaveOnFullDiskLeavesNoFile_data()
    {
        QTest::addColumn<bool>("vfat");
        QTest::addColumn<int>("code"); // -1: whatever the file system says
        QTest::newRow("tmpfs") << false << ENOSPC;
        QTest::newRow("vfat") << true << -1;
    }
    void firstSaveOnFullDiskLeavesNoFile()
    {
        QFETCH(bool, vfat);
        QFETCH(int, code);
        // Both branches fill in the same strings: what the save said, what a read after it said,
        // and which files are left. The checks at the end then serve both rows.
        QString save;
        QString read;
        QString left;
        QString file;
        if (vfat) {
            // A folder of its own, so that the image made here does not meet the one
            // savesWhereModesCannotBeSet() leaves under `root_`.
            const QString under = root_.filePath(QStringLiteral("cheio-vfat"));
            QVERIFY(QDir().mkpath(under));
            const VfatMount mount(under);
            if (!mount.whyNot().isEmpty())
                QSKIP(qPrintable(mount.whyNot()));
            file = mount.folder() + QStringLiteral("/arqtxt.doc");
            // Unbuffered, so that each block goes to the file system at once and the loop ends at
            // the first write that is refused or cut short. With buffering, write() could report
            // success for bytes that do not fit.
            QFile fill(mount.folder() + QStringLiteral("/cheio"));
            QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (fill.write(block) == block.size()) {
            }
            fill.close();
            const auto error = Failure([&] { GravarHora(file, QStringLiteral("18:00")); });
            // The same form as the probe's output in the other branch: "error", the code, a line
            // break and the message, or "ok".
            save = error ? QStringLiteral("error %1\n%2").arg(error->errorCode).arg(error->message()) : QStringLiteral("ok");
            const auto missing = Failure([&] { LerHora(file, [](const QString &) {}); });
            read = missing ? QStringLiteral("error %1\n%2").arg(missing->errorCode).arg(missing->message()) : QStringLiteral("ok");
            left = QDir(mount.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(QLatin1Char(' '));
        } else {
            // The probe runs in the namespace, where the test maps to root.
            const QString disk = root_.filePath(QStringLiteral("cheio"));
            QVERIFY(QDir().mkpath(disk));
            file = disk + QStringLiteral("/arqtxt.doc");
            // $1 is the folder to mount on and $2 the probe. Status 77 tells that the mount
            // failed; dd is meant to run until the disk is full, so its own failure is ignored.
            // The echo pairs put a line of two dashes between the save's output, the read's output
            // and the listing, and the split below relies on that.
            const QString script = QStringLiteral(
                "mount -t tmpfs -o size=16k ponto \"$1\" || exit 77\n"
                "dd if=/dev/zero of=\"$1/cheio\" bs=4096 2>/dev/null\n"
                "\"$2\" save \"$1/arqtxt.doc\" 18:00; echo; echo '--'\n"
                "\"$2\" read \"$1/arqtxt.doc\"; echo; echo '--'\n"
                "ls -A \"$1\"\n");
            QProcess shell;
            // The "sh" after the script becomes $0, so the folder and the probe arrive as $1 and
            // $2. Being root in a user namespace is what allows an ordinary user to mount a tmpfs,
            // and the mount goes away with the namespace.
            shell.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                    QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), disk,
                    QStringLiteral(STORAGE_PROBE)});
            QVERIFY(shell.waitForFinished(20000));
            if (shell.exitCode() != 0)
                QSKIP(qPrintable(QStringLiteral("no tmpfs in a namespace of our own here: %1")
                                     .arg(QString::fromLocal8Bit(shell.readAllStandardError()).trimmed())));
            const QStringList parts = QString::fromUtf8(shell.readAllStandardOutput()).split(QStringLiteral("\n--\n"));
            QCOMPARE(parts.size(), 3);
            save = parts[0];
            read = parts[1];
            left = parts[2].split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        }
        QVERIFY2(save.startsWith(QLatin1String("error ")), qPrintable(save));
        // %1 stands twice in the text and one arg() fills both. The vfat row has code -1 and is
        // held only to the "error " prefix above.
        if (code >= 0)
            QCOMPARE(save, QStringLiteral("error %1\nErro de E/S %1: disco cheio ao gravar o arquivo %2").arg(code).arg(file));
        // Only the file that filled the disk is left: neither an empty arqtxt.doc nor a helper
        // file of the save.
        QCOMPARE(left, QStringLiteral("cheio"));
        QCOMPARE(read, QStringLiteral("error 2\nErro de E/S 2: arquivo %1 não encontrado").arg(file));
    }

    void failsLeavingAllAsItWas_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // with <folder> and <file> filled in
        // Without the folder the message names the folder, not the file; only when the folder is
        // there is the file itself called missing.
        QTest::newRow("write, no folder")
            << Before::NoFolder << true << ENOENT << "Erro de E/S 2: pasta <folder> não encontrada";
        QTest::newRow("read, no folder")
            << Before::NoFolder << false << ENOENT << "Erro de E/S 2: pasta <folder> não encontrada";
        QTest::newRow("read, no file")
            << Before::NoFile << false << ENOENT << "Erro de E/S 2: arquivo <file> não encontrado";
        QTest::newRow("write, folder at path")
            << Before::FolderAtPath << true << EISDIR << "Erro de E/S 21: <file> é uma pasta";
        QTest::newRow("read, folder at path")
            << Before::FolderAtPath << false << EISDIR << "Erro de E/S 21: <file> é uma pasta";
        QTest::newRow("write, read-only file")
            << Before::ReadOnlyFile << true << EACCES << "Erro de E/S 13: arquivo <file> somente leitura";
    }
    void failsLeavingAllAsItWas()
    {
        QFETCH(Before, before);
        QFETCH(bool, writing);
        QFETCH(int, code);
        QFETCH(QString, message);
        switch (before) {
        case Before::NoFolder:
            QVERIFY(QDir(folder_).removeRecursively());
            break;
        case Before::NoFile:
            break;
        case Before::FolderAtPath:
            QVERIFY(QDir().mkdir(file_));
            break;
        case Before::ReadOnlyFile:
            WriteBytes(file_, "17:30\r\n");
            QVERIFY(QFile::setPermissions(file_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            break;
        }
        // Taken after the row's state is set up, so that any difference later comes from the step
        // under test.
        const auto previous = Snapshot(root_.path());

        // Counts the calls, as a read that fails must not have handed over any text first.
        int handed = 0;
        const auto error = Failure([&] {
            if (writing)
                GravarHora(file_, QStringLiteral("18:00"));
            else
                LerHora(file_, [&](const QString &) { ++handed; });
        });
        QVERIFY2(error, "no input/output error");
        QCOMPARE(error->errorCode, code);
        // The folder's name differs on each run, so the table holds placeholders that are filled
        // in here.
        QCOMPARE(error->message(), QString(message).replace("<folder>", folder_).replace("<file>", file_));
        QCOMPARE(handed, 0);
        QCOMPARE(Snapshot(root_.path()), previous);
        QVERIFY(!OpenUnder(root_.path()));
    }

    // A size limit below the line stands for a full disk: the save fails
    // before a byte changes, whether the limit's signal is ignored or left to
    // end the program, and the saved time is still what a read returns.
    void fullDiskKeepsPreviousTime_data()
    {
        QTest::addColumn<bool>("signalIgnored");
        QTest::newRow("signal ignored") << true;
        QTest::newRow("signal as it is") << false;
    }
    void fullDiskKeepsPreviousTime()
    {
        QFETCH(bool, signalIgnored);
        WriteBytes(file_, "17:30\r\n");
        const auto previous = Snapshot(root_.path());
        const QString expected = QStringLiteral("Erro de E/S 27: arquivo %1 excede o tamanho máximo permitido").arg(file_);

        // In a child, because the lowered limits and the signal setting would otherwise stay for
        // the rest of the run.
        const int status = InChild([&] {
            std::signal(SIGXFSZ, signalIgnored ? SIG_IGN : SIG_DFL);
            // Below the 7 bytes of the line, so the limit would be hit in the middle of it: a save
            // that simply wrote would leave "18:" in the file.
            LimitFileSize(3);
            try {
                GravarHora(file_, QStringLiteral("18:00"));
            } catch (const EInOutError &error) {
                // Each way to go wrong has its own exit status, since the child's checks cannot
                // report to Qt Test directly; the parent reads it below.
                if (error.errorCode != EFBIG)
                    return 2;
                return error.message() == expected ? 0 : 3;
            } catch (...) {
                return 4;
            }
            return 1;
        });
        // With the signal left as it is, a write over the limit would kill the child. Ending
        // normally shows that the save found out before writing.
        QVERIFY2(WIFEXITED(status), "the save was ended by a signal");
        QCOMPARE(WEXITSTATUS(status), 0); // 1 no error, 2 wrong code, 3 wrong message, 4 other exception
        QCOMPARE(Snapshot(root_.path()), previous);

        QString handed;
        LerHora(file_, [&](const QString &text) { handed = text; });
        QCOMPARE(handed, QStringLiteral("17:30"));
        // The parent has no limit, so the same save must now work: the failed one left nothing
        // that blocks it.
        GravarHora(file_, QStringLiteral("18:00"));
        QCOMPARE(ReadBytes(file_), QByteArray("18:00\r\n"));
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(folder_).entryList(all), QStringList{QStringLiteral("arqtxt.doc")});
    }

    // Two running copies of the program saving at once, one of them killed
    // in the middle: a read never finds the file empty or half written, and
    // the next save leaves nothing of theirs behind.
    void secondCopyNeverEmptiesTheFile()
    {
        WriteBytes(file_, "17:30\r\n");
        // Starts a process that saves the same text over and over. The child does not return from
        // the loop, so it has to be killed; only the parent gets to the return, with the child's
        // id.
        const auto saver = [&](const char *text) {
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (;;) {
                    try {
                        GravarHora(file_, QString::fromLatin1(text));
                    } catch (const EInOutError &) {
                        // what the other copy does to this one shows in the reads
                    }
                }
            }
            return pid;
        };
        const pid_t first = saver("09:15");
        const pid_t second = saver("23:45");
        // The first line counts as valid too, since a read may come before either process has
        // saved.
        const QStringList valid{QStringLiteral("17:30"), QStringLiteral("09:15"), QStringLiteral("23:45")};
        QStringList seen;
        int reads = 0;
        for (int i = 0; i < 20000; ++i) {
            QString handed;
            try {
                LerHora(file_, [&](const QString &text) { handed = text; });
            } catch (const EInOutError &error) {
                // A read does not wait for a save but fails at once, so this error is expected
                // here. Such a round is not counted in `reads`.
                if (error.errorCode == EWOULDBLOCK)
                    continue; // a save of theirs under way
                throw;
            }
            ++reads;
            if (!valid.contains(handed)) {
                seen << handed;
                // Only noted here and checked after the loop: a failing check would return at once
                // and leave both savers running.
                break;
            }
            if (i == 10000)
                ::kill(first, SIGKILL);
        }
        ::kill(first, SIGKILL);
        ::kill(second, SIGKILL);
        ::waitpid(first, nullptr, 0);
        ::waitpid(second, nullptr, 0);
        QCOMPARE(seen, QStringList());
        // If each round had met a save, `seen` would be empty without a single line having been
        // looked at.
        QVERIFY2(reads > 0, "every read found a save under way");
        QVERIFY(QList<QByteArray>({"09:15\r\n", "23:45\r\n"}).contains(ReadBytes(file_)));

        // Both savers are dead by now, killed at whatever point they had reached, and this save
        // must still get through and leave the folder with one file.
        GravarHora(file_, QStringLiteral("18:00"));
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(folder_).entryList(all), QStringList{QStringLiteral("arqtxt.doc")});
    }

    // Another copy of the program saving or reading (here: the lock taken
    // again in this process): the step fails as a file held open would, at
    // once, without waiting for the other to end (the window's clock never
    // waits on the file), and without changing the file.
    void anotherCopysLock_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<SaveLock::Mode>("held");
        QTest::addColumn<int>("releasedAfter"); // ms, -1: kept to the end
        QTest::addColumn<bool>("succeeds");
        const auto reads = SaveLock::Mode::Shared;
        const auto saves = SaveLock::Mode::Exclusive;
        QTest::newRow("save, another copy reads on") << true << reads << -1 << false;
        QTest::newRow("save, another copy saves on") << true << saves << -1 << false;
        QTest::newRow("read, another copy saves on") << false << saves << -1 << false;
        // The one pair that goes together: two reads share the lock.
        QTest::newRow("read, another copy reads on") << false << reads << -1 << true;
        // The lock is let go after half a second, yet the step must still fail. One that waited
        // would succeed here, and that is how waiting is told from failing at once.
        QTest::newRow("save, another copy's read ends later") << true << reads << 500 << false;
        QTest::newRow("read, another copy's save ends later") << false << saves << 500 << false;
    }
    void anotherCopysLock()
    {
        QFETCH(bool, writing);
        QFETCH(SaveLock::Mode, held);
        QFETCH(int, releasedAfter);
        QFETCH(bool, succeeds);
        WriteBytes(file_, "17:30\r\n");
        QVERIFY(!SaveLock::path().isEmpty());
        // On the heap, so that the thread below can let go of the lock by reset() while the test
        // is in the middle of its step.
        auto holder = std::make_unique<SaveLock>(held, QByteArray("<holder>"));
        std::thread release;
        if (releasedAfter >= 0)
            release = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(releasedAfter));
                holder.reset();
            });
        // A failing check returns early, and destroying a thread that was not joined ends the
        // program. Declared last, this guard runs before the thread and the lock it resets are
        // destroyed.
        const auto joinRelease = qScopeGuard([&] {
            if (release.joinable())
                release.join();
        });

        // Tells a callback that was not called from one that was handed an empty line.
        QString handed = QStringLiteral("<none>");
        const auto error = Failure([&] {
            if (writing)
                GravarHora(file_, QStringLiteral("18:00"));
            else
                LerHora(file_, [&](const QString &text) { handed = text; });
        });
        if (succeeds) {
            QVERIFY2(!error, error ? qPrintable(error->message()) : "");
            QCOMPARE(handed, QStringLiteral("17:30"));
            return;
        }
        QVERIFY2(error, "the step waited for the other copy");
        // On Linux EWOULDBLOCK is 11, the number in the message below.
        QCOMPARE(error->errorCode, EWOULDBLOCK);
        QCOMPARE(error->message(), QStringLiteral("Erro de E/S 11: arquivo %1 em uso por outro programa").arg(file_));
        QCOMPARE(ReadBytes(file_), QByteArray("17:30\r\n"));
        QCOMPARE(handed, QStringLiteral("<none>"));
    }

    // Reads racing saves in other processes get the line before a save or
    // after it, never part of each. Several of each run at once so that
    // their steps meet often; a reader's exit status counts what it saw.
    void readNeverSeesHalfASave()
    {
        // Six writers and six readers, each reader making 100000 attempts, all on the one file.
        constexpr int processes = 6;
        constexpr int reads = 100000;
        WriteBytes(file_, "11:11\r\n");
        std::fflush(nullptr);
        QList<pid_t> writers;
        for (int w = 0; w < processes; ++w) {
            const pid_t writer = ::fork();
            if (writer == 0) {
                // Writers of even and odd number start with different lines and each then
                // alternates, so both lines keep replacing each other. The loop has no end; a
                // writer stops by itself only with status 1, on an error other than a lock held
                // elsewhere.
                for (bool odd = w % 2;; odd = !odd) {
                    try {
                        GravarHora(file_, odd ? QStringLiteral("11:11") : QStringLiteral("22:22"));
                    } catch (const EInOutError &error) {
                        if (error.errorCode != EWOULDBLOCK) // another's step under way
                            ::_exit(1);
                    }
                }
            }
            writers << writer;
        }
        QList<pid_t> readers;
        for (int r = 0; r < processes; ++r) {
            const pid_t reader = ::fork();
            if (reader == 0) {
                // Reported through the exit status, which holds 8 bits: the count is capped at
                // 100, so that 256 bad reads do not come out as 0, and 101 and 102 are free for
                // the other outcomes.
                int mixed = 0;
                int done = 0;
                for (int i = 0; i < reads; ++i) {
                    try {
                        LerHora(file_, [&](const QString &text) {
                            mixed += text != QLatin1String("11:11") && text != QLatin1String("22:22");
                        });
                        ++done;
                    } catch (const EInOutError &error) {
                        // A save under way is passed over and the attempt is used up, without
                        // raising `done`.
                        if (error.errorCode != EWOULDBLOCK) // a save under way
                            ::_exit(101);
                    }
                }
                ::_exit(done == 0 ? 102 : std::min(mixed, 100));
            }
            readers << reader;
        }
        int mixed = 0;
        // The readers are waited for first, so the writers go on saving until the last read is
        // done.
        for (const pid_t reader : readers) {
            int status = 0;
            ::waitpid(reader, &status, 0);
            mixed += WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
        }
        int stopped = 0;
        for (const pid_t writer : writers) {
            ::kill(writer, SIGKILL);
            int status = 0;
            ::waitpid(writer, &status, 0);
            // A writer still at work dies by the signal. One that had already left on an error
            // keeps its exit status even if the signal is sent later, and is counted here.
            stopped += !WIFSIGNALED(status);
        }
        QCOMPARE(stopped, 0); // a writer that stopped on an error
        // Lines made of two saves; 101: a reader's other error, 102: none of
        // its reads got the lock, 1000: a reader that crashed.
        QCOMPARE(mixed, 0);
    }

    // Files beside it under the names older saves gave their copies are no
    // business of a save, whether a crash left them, something holds them
    // locked, or they are another name of some file.
    void copiesOfOlderSavesLeftAlone_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("linked");
        QTest::newRow("left by a crash") << false << false;
        QTest::newRow("locked") << true << false;
        QTest::newRow("another name of a file") << false << true;
    }
    void copiesOfOlderSavesLeftAlone()
    {
        QFETCH(bool, locked);
        QFETCH(bool, linked);
        WriteBytes(file_, "17:30\r\n");
        const QString copy = folder_ + QStringLiteral("/.arqtxt.doc.k3x9q0zz.tmp");
        const QString other = root_.filePath(QStringLiteral("other.doc"));
        if (linked) {
            // A second name for the same file: a save that truncated or wrote to the copy would
            // change other.doc as well, which lies outside the folder.
            WriteBytes(other, "kept\n");
            QVERIFY(::link(QFile::encodeName(other).constData(), QFile::encodeName(copy).constData()) == 0);
        } else {
            // What a save broken off after three characters would leave.
            WriteBytes(copy, "18:");
        }
        // Has to stay open during the save: the lock belongs to this open file and would go with
        // it. LOCK_NB makes a lock that cannot be had fail the test instead of hanging it.
        QFile holder(copy);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        if (locked)
            QVERIFY(::flock(holder.handle(), LOCK_EX | LOCK_NB) == 0);

        GravarHora(file_, QStringLiteral("18:00"));
        QCOMPARE(ReadBytes(file_), QByteArray("18:00\r\n"));
        QCOMPARE(ReadBytes(copy), linked ? QByteArray("kept\n") : QByteArray("18:"));
        if (linked)
            QCOMPARE(ReadBytes(other), QByteArray("kept\n"));
    }
};

// Runs without an application object: nothing here needs an event loop, as the tools are waited
// for with waitForFinished().
QTEST_APPLESS_MAIN(TestStorage)
#include "test_storage.moc"
