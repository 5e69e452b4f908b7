// SPDX-License-Identifier: MIT
// Who may save where: the save writes only what this user could open for
// writing, over the file where it lies, keeping its owner, group, mode, inode
// and other names. The save runs as a plain user: under root as nobody, in a
// probe process, on files root prepared for it.
#include "StorageProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prepares a file with a chosen owner, group, mode and number of names, lets a probe process save
// or read it, and compares its stat data and content afterwards. init only sets the paths and
// opens the root to other users; each test creates folder_ itself and cleanup deletes it, so
// nothing carries over. Within a test the order matters: content first, then owner, then modes,
// then the reference state, then the probe. The other tests hold a lock from a second process
// during the step, or cap the file size so that the save must fail.
enum class Saver { User, Root };
// Own has the user's uid and group, OwnOtherGroup the user's uid with group 0, and Others both uid
// and group 0. None leaves the path empty, so the save has to create the file.
enum class File { None, Own, OwnOtherGroup, Others };

bool asRoot() { return ::geteuid() == 0; }

// The plain user the save runs as.
uid_t userId() { return asRoot() ? storage_probe::nobody : ::getuid(); }
gid_t userGroup() { return asRoot() ? storage_probe::nobody : ::getgid(); }

// st stays all zero when lstat fails. Its mode is then 0, which S_ISREG rejects, so a file missing
// after the save fails that check too.
struct Stat {
    bool exists = false;
    struct stat st {};
};

Stat statOf(const QString &path)
{
    Stat result;
    // lstat does not follow links: had a save put a link at the path, its own mode would be seen
    // here and not that of its target.
    result.exists = ::lstat(QFile::encodeName(path).constData(), &result.st) == 0;
    return result;
}

// A failed open gives a marker text instead of an empty array, so it cannot be taken for an empty
// file.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(File)

class TestStorageRights : public QObject {
    Q_OBJECT

    storage_probe::RuntimeFolders runtime_;
    QTemporaryDir root_;
    QString folder_;
    QString file_;
    QString secondName_;

private slots:
    // Creates nothing below the root. The tests make folder_ with mkdir, which fails if the folder
    // is still there, so they rely on cleanup having removed it.
    void init()
    {
        QVERIFY(runtime_.isValid());
        QVERIFY(root_.isValid());
        // nobody must reach the folder under the test's own.
        QVERIFY(::chmod(QFile::encodeName(root_.path()).constData(), 0755) == 0);
        folder_ = root_.filePath(QStringLiteral("ponto"));
        file_ = folder_ + QStringLiteral("/arqtxt.doc");
        secondName_ = folder_ + QStringLiteral("/outro.doc");
    }
    // A row may leave the folder at 0555, from which a plain user cannot delete, so write
    // permission comes back first. After a skipped row there is no folder, and removeRecursively
    // counts that as success.
    void cleanup()
    {
        ::chmod(QFile::encodeName(folder_).constData(), 0755);
        QVERIFY(QDir(folder_).removeRecursively());
    }

    void save_data()
    {
        QTest::addColumn<Saver>("saver");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<File>("file");
        // Has no effect with File::None, whose rows pass 0.
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("outcome"); // "in place", "created" or the message

        // Three refusals share code 13, EACCES, and differ only in text: a file without write
        // bits, a file whose bits leave this user out, and a folder in which no file can be
        // created.
        const QString readOnly = QStringLiteral("Erro de E/S 13: arquivo <file> somente leitura");
        const QString denied = QStringLiteral("Erro de E/S 13: acesso negado ao arquivo <file>");
        const QString folderDenied = QStringLiteral("Erro de E/S 13: acesso negado à pasta <folder>");
        const Saver user = Saver::User;
        const Saver root = Saver::Root;
        QTest::newRow("own file") << user << 0755 << File::Own << 0640 << false << 0 << "in place";
        QTest::newRow("own file, no write bits") << user << 0755 << File::Own << 0444 << false << EACCES << readOnly;
        QTest::newRow("another's file, not ours to write")
            << user << 0755 << File::Others << 0644 << false << EACCES << denied;
        QTest::newRow("another's file, writable to all")
            << user << 0755 << File::Others << 0666 << false << 0 << "in place";
        QTest::newRow("own file, another's group")
            << user << 0755 << File::OwnOtherGroup << 0664 << false << 0 << "in place";
        // Writing over an existing file needs rights to the file only. A save that made a copy and
        // renamed it would need to write in the folder and would fail in this row.
        QTest::newRow("own file, folder not writable")
            << user << 0555 << File::Own << 0644 << false << 0 << "in place";
        QTest::newRow("no file, folder not writable")
            << user << 0555 << File::None << 0 << false << EACCES << folderDenied;
        QTest::newRow("own file with a second name")
            << user << 0755 << File::Own << 0600 << true << 0 << "in place";
        QTest::newRow("no file") << user << 0755 << File::None << 0 << false << 0 << "created";
        QTest::newRow("root saves the user's file") << root << 0755 << File::Own << 0640 << false << 0 << "in place";
        // The kernel would let root write despite mode 0444, so the refusal expected here cannot
        // come from a plain attempt to open the file; the missing write bits have to be looked at.
        QTest::newRow("root, no write bits") << root << 0755 << File::Own << 0444 << false << EACCES << readOnly;
        QTest::newRow("root, a second name") << root << 0755 << File::Own << 0600 << true << 0 << "in place";
    }
    void save()
    {
        QFETCH(Saver, saver);
        QFETCH(int, folderMode);
        QFETCH(File, file);
        QFETCH(int, fileMode);
        QFETCH(bool, secondName);
        QFETCH(int, code);
        QFETCH(QString, outcome);
        if (saver == Saver::Root && !asRoot())
            QSKIP("a save by root needs the tests to run as root");
        if ((file == File::Others || file == File::OwnOtherGroup) && !asRoot())
            QSKIP("a file of another user or group needs the tests to run as root to prepare it");

        QVERIFY(QDir().mkdir(folder_));
        // The folder must belong to the user, or mode 0755 would not let them create a file in it.
        QVERIFY(::chown(QFile::encodeName(folder_).constData(), userId(), userGroup()) == 0);
        if (file != File::None) {
            QFile f(file_);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("17:30\r\n");
            f.close();
            // Others is owned by root, so 0644 leaves the user read access only, while 0666 lets
            // them write.
            const uid_t owner = file == File::Others ? 0 : userId();
            const gid_t group = file == File::Own ? userGroup() : 0;
            QVERIFY(::chown(QFile::encodeName(file_).constData(), owner, group) == 0);
            // The mode comes after the content, because a plain user could not open a 0444 file to
            // fill it, and chmod is not trimmed by the umask.
            QVERIFY(::chmod(QFile::encodeName(file_).constData(), mode_t(fileMode)) == 0);
            if (secondName)
                QVERIFY(::link(QFile::encodeName(file_).constData(), QFile::encodeName(secondName_).constData()) == 0);
        }
        // The folder's mode comes last: at 0555 a plain user could no longer create the file or
        // its second name.
        QVERIFY(::chmod(QFile::encodeName(folder_).constData(), mode_t(folderMode)) == 0);
        const Stat before = statOf(file_);
        const auto untouched = storage_probe::snapshot(root_.path());

        const QStringList args{QStringLiteral("save"), file_, QStringLiteral("18:00")};
        // The flag is true only for a User row under root, where the probe must step down to the
        // plain user. Root rows keep root's rights, and without root the probe already is that
        // user.
        const auto result = storage_probe::run(args, saver == Saver::User && asRoot());
        QVERIFY2(result.finished, "the save never returned");
        const Stat after = statOf(file_);

        if (code != 0) {
            QVERIFY2(!result.ok, "the save succeeded");
            QCOMPARE(result.code, code);
            QCOMPARE(result.text, QString(outcome).replace("<file>", file_).replace("<folder>", folder_));
            QCOMPARE(storage_probe::snapshot(root_.path()), untouched);
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.text));
        QCOMPARE(contentOf(file_), QByteArray("18:00\r\n"));
        QVERIFY(S_ISREG(after.st.st_mode));
        // A new file has no earlier state to compare with, so only its owner is checked beyond
        // content and type.
        if (outcome == QLatin1String("created")) {
            QCOMPARE(after.st.st_uid, userId());
            return;
        }
        QCOMPARE(after.st.st_uid, before.st.st_uid);
        QCOMPARE(after.st.st_gid, before.st.st_gid);
        QCOMPARE(after.st.st_mode, before.st.st_mode);
        QCOMPARE(after.st.st_nlink, before.st.st_nlink);
        // Refused and created rows have returned by now, so the inode must be the same. A copy
        // renamed over the path would bring a new inode and lose the link to the second name.
        QCOMPARE(after.st.st_ino == before.st.st_ino, outcome == QLatin1String("in place"));
        // Both names lead to one inode, so the new line must be readable through the second one as
        // well.
        if (secondName)
            QCOMPARE(contentOf(secondName_), QByteArray("18:00\r\n"));
        // Hidden makes the count include names that start with a dot, so a leftover copy such as
        // .arqtxt.doc.tmp would raise it above 1, or 2 with a second name.
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(folder_).entryList(all).size(), secondName ? 2 : 1); // no copy left behind
    }

    // The file is readable by all, as files are made by default, so anyone
    // may open it for reading and lock it (flock) for as long as they like:
    // the user's saves and reads go on as if no one did. The lock is held by
    // another user where the tests run as root (by the user otherwise).
    void anotherUsersLock_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<bool>("exclusive");
        // Shared and exclusive are both tried for each step: a step that asked for a shared lock
        // would get past a shared holder and be stopped only by an exclusive one.
        QTest::newRow("save, another holds it shared") << true << false;
        QTest::newRow("save, another holds it exclusive") << true << true;
        QTest::newRow("read, another holds it shared") << false << false;
        QTest::newRow("read, another holds it exclusive") << false << true;
    }
    void anotherUsersLock()
    {
        QFETCH(bool, writing);
        QFETCH(bool, exclusive);
        QVERIFY(QDir().mkdir(folder_));
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("17:30\r\n");
        f.close();
        for (const QString &entry : {folder_, file_})
            QVERIFY(::chown(QFile::encodeName(entry).constData(), userId(), userGroup()) == 0);
        // Reading must be open to all, as the holder under uid 4242 opens the file read-only
        // before locking it.
        QVERIFY(::chmod(QFile::encodeName(file_).constData(), 0644) == 0);

        // One process (sh, then sleep) that opened the file for reading only
        // and holds the lock (flock) until killed.
        QStringList holding{QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("exec 3<\"$1\" && flock --nonblock %1 3 && echo held && exec sleep 60")
                .arg(exclusive ? QStringLiteral("--exclusive") : QStringLiteral("--shared")),
            QStringLiteral("sh"), file_};
        // Under root the command is put behind setpriv options that switch to uid and gid 4242 and
        // drop extra groups, so the holder has no more rights than a stranger.
        if (asRoot())
            holding = QStringList{QStringLiteral("--reuid=4242"), QStringLiteral("--regid=4242"),
                          QStringLiteral("--clear-groups")}
                + holding;
        QProcess holder;
        // Without root, takeFirst removes "sh" to use it as the program, and the list then starts
        // at "-c". In the script the second "sh" becomes $0 and the file $1. The lock belongs to
        // descriptor 3, which sleep inherits through exec, so it outlasts the flock command.
        holder.start(asRoot() ? QStringLiteral("setpriv") : holding.takeFirst(), holding);
        // QVERIFY and QCOMPARE return from the slot on failure, so the guard is what ends the
        // holder on each way out; otherwise it could keep the file locked for the rest of its 60
        // seconds.
        const auto stopHolder = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished();
        });
        // "held" is printed only after flock succeeded, so waiting for it makes sure the lock is
        // in place before the probe starts.
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("held\n"));

        const auto result = writing
            ? storage_probe::run({QStringLiteral("save"), file_, QStringLiteral("18:00")}, asRoot())
            : storage_probe::run({QStringLiteral("read"), file_}, asRoot());
        QVERIFY2(result.finished, "the step never returned");
        QVERIFY2(result.ok, qPrintable(result.text));
        QCOMPARE(result.text, writing ? QString() : QStringLiteral("17:30"));
        QCOMPARE(contentOf(file_), writing ? QByteArray("18:00\r\n") : QByteArray("17:30\r\n"));
        QCOMPARE(holder.state(), QProcess::Running); // still holding it
    }

    // The file never holds less than a whole line: a full disk or a size
    // limit fails before a byte changes, for every name of the file.
    void inPlaceFailsBeforeChanging()
    {
        QVERIFY(QDir().mkdir(folder_));
        QFile f(file_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("17:30\r\n");
        f.close();
        // With two names on one inode, the snapshot comparison at the end covers what each of them
        // shows.
        QVERIFY(::link(QFile::encodeName(file_).constData(), QFile::encodeName(secondName_).constData()) == 0);
        const auto untouched = storage_probe::snapshot(root_.path());

        // prlimit lowers the size limit of the probe alone.
        QProcess probe;
        // The new line takes 7 bytes and the limit is 3, so a save that simply started writing
        // could leave "18:" in the file. Passing the limit also raises SIGXFSZ, which ends a
        // process by default, yet the probe is expected to report the error and exit normally.
        probe.start(QStringLiteral("prlimit"),
            {QStringLiteral("--fsize=3"), QStringLiteral(STORAGE_PROBE), QStringLiteral("save"), file_,
                QStringLiteral("18:00")});
        // The probe is started directly here, not through storage_probe::run, so this wait is what
        // keeps a hanging save from blocking the test.
        QVERIFY(probe.waitForFinished(20000));
        QCOMPARE(probe.exitCode(), 1);
        // The probe's raw output is compared: one line with the code, then the message without a
        // line break at its end. 27 is EFBIG on Linux.
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()),
            QStringLiteral("error 27\nErro de E/S 27: arquivo %1 excede o tamanho máximo permitido").arg(file_));
        QCOMPARE(storage_probe::snapshot(root_.path()), untouched);
    }
};

// No application object is needed, as QProcess is used here only through its blocking waitFor
// calls, which work without an event loop.
QTEST_APPLESS_MAIN(TestStorageRights)
#include "test_storage_rights.moc"
