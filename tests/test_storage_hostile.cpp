// SPDX-License-Identifier: MIT
// Entries planted at the departure-time file's path or at the names older
// saves gave their copies: none may freeze a save or a read, be written
// through or be replaced. Each step runs in a probe process under a watchdog.
#include "StorageProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Plants an entry that is not a plain file, or a link, where a save or read will meet it, runs
// that step in a probe process and checks the result. Each test slot takes its rows from the slot
// of the same name ending in _data, and init empties the shared root_ and rebuilds it before each
// row. Two of the tests plant through plant() and skip the row when it gives a reason; the one
// about other users' links builds its own folders and owners. A snapshot taken after planting and
// before the probe is the reference: a refused step must leave it equal, and a save beside a
// planted entry may change only the saved file.
enum class Kind { Fifo, Socket, LinkToDevice, Device, Folder, DanglingLink, LoopingLink, LinkToFifo, HardLink };
enum class Step { Save, Read };
// Roles instead of uids, because the uid behind User depends on whether the tests run as root;
// uidOf turns a role into a number when the row runs.
enum class Owner { User, Root, Other };

bool asRoot() { return ::geteuid() == 0; }

// The user whose file is at stake: nobody when the tests run as root, who
// can then make links of any owner.
uid_t victim() { return asRoot() ? storage_probe::nobody : ::getuid(); }
// As root the same number serves as uid and gid, so files handed over belong to that user and to a
// group of that number.
gid_t victimsGroup() { return asRoot() ? storage_probe::nobody : ::getgid(); }
// Another local user, with no entry in the password database.
constexpr uid_t intruder = 4242;

uid_t uidOf(Owner owner)
{
    switch (owner) {
    case Owner::User:
        return victim();
    case Owner::Root:
        return 0;
    case Owner::Other:
        return intruder;
    }
    // Reached only if owner holds a value outside the three enumerators; each named case has
    // already returned.
    return victim();
}

bool makeSocket(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array, and >= keeps its last byte for the terminating zero: with 108
    // bytes, a path of 107 passes and one of 108 is refused. The caller then skips the row.
    if (fd < 0 || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // bind is what creates the entry in the file system. The entry outlives the descriptor closed
    // below, so what stays planted is a socket file that nobody listens on.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Checks that /dev/null is still the Linux null device, character device 1:3. It lies outside
// root_, so a snapshot of root_ cannot show that a step run as root replaced it with a regular
// file.
bool isNullDevice()
{
    struct stat st {};
    return ::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
}

} // namespace

// QTest keeps column values as QVariant, so each enum needs a metatype before addColumn and QFETCH
// can use it. The declarations must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Owner)

class TestStorageHostile : public QObject {
    Q_OBJECT

    storage_probe::RuntimeFolders runtime_;
    // Lives as long as the test object and is shared by all rows; init clears its contents instead
    // of making a new folder.
    QTemporaryDir root_;
    QString folder_;
    // The path given to the probe in two of the tests. It is only a name after init: whether a
    // file, a planted entry or nothing is there is up to each test.
    QString file_;
    QString other_; // a file of the user's elsewhere, mode 600

    QString inRoot(const char *name) const { return root_.filePath(QString::fromLatin1(name)); }

    // Puts `kind` at `at`; an empty result means done, otherwise why not.
    QString plant(Kind kind, const QString &at)
    {
        const QByteArray path = QFile::encodeName(at);
        switch (kind) {
        // A plain open of a FIFO for writing waits for a reader, and one for reading waits for a
        // writer. Nobody opens the other end here, so a step that opened it that way would hang
        // until the watchdog ends it.
        case Kind::Fifo:
            return ::mkfifo(path.constData(), 0644) == 0 ? QString() : QStringLiteral("mkfifo failed");
        case Kind::Socket:
            return makeSocket(path) ? QString() : QStringLiteral("no socket could be bound");
        case Kind::LinkToDevice:
            return QFile::link(QStringLiteral("/dev/null"), at) ? QString() : QStringLiteral("link failed");
        case Kind::Device:
            // Making a device node needs a privilege that plain users and many containers lack.
            // The errno text goes into the reason, and the caller skips the row instead of failing
            // it.
            if (::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                return QStringLiteral("mknod is not allowed here (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
            return {};
        case Kind::Folder:
            return QDir().mkdir(at) ? QString() : QStringLiteral("mkdir failed");
        case Kind::DanglingLink:
            // The relative target is resolved from the folder that holds the link: planted in
            // ponto, it leads to alvo.doc directly under the root, which init has made sure does
            // not exist.
            return ::symlink("../alvo.doc", path.constData()) == 0 ? QString() : QStringLiteral("symlink failed");
        case Kind::LoopingLink:
            // Two links that point at each other: volta leads to the planted path and the planted
            // path back to volta. Resolving either never reaches a file, so the kernel gives up
            // with ELOOP.
            if (::symlink(path.constData(), QFile::encodeName(inRoot("volta")).constData()) != 0)
                return QStringLiteral("symlink failed");
            return ::symlink(QFile::encodeName(inRoot("volta")).constData(), path.constData()) == 0
                ? QString()
                : QStringLiteral("symlink failed");
        case Kind::LinkToFifo:
            // The FIFO lies outside folder_ and only the link is at the planted path, so a check
            // that looks at the entry alone, without its target, would not see a FIFO.
            if (::mkfifo(QFile::encodeName(inRoot("fila")).constData(), 0644) != 0)
                return QStringLiteral("mkfifo failed");
            return QFile::link(inRoot("fila"), at) ? QString() : QStringLiteral("link failed");
        case Kind::HardLink:
            // A second name for the inode of other_. Writing through the planted name would change
            // the user's other file, which the later snapshot comparison would show.
            return ::link(QFile::encodeName(other_).constData(), path.constData()) == 0 ? QString()
                                                                                     : QStringLiteral("link failed");
        }
        return QStringLiteral("unknown kind");
    }

private slots:
    // Runs before each row, so entries from an earlier row, such as volta, fila or a created
    // alvo.doc, cannot make the next plant fail or change its result.
    void init()
    {
        QVERIFY(runtime_.isValid());
        QVERIFY(root_.isValid());
        folder_ = root_.filePath(QStringLiteral("ponto"));
        file_ = folder_ + QStringLiteral("/arqtxt.doc");
        other_ = inRoot("outro.doc");
        // Hidden and System are both needed: without System the listing leaves out FIFOs, sockets
        // and broken links, and they would survive into the next row.
        for (const QString &name : QDir(root_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = root_.filePath(name);
            // isDir follows links, so the second test makes a link to a folder be removed as a
            // link, not emptied through.
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QVERIFY(QDir(path).removeRecursively());
            else
                QVERIFY(QFile::remove(path));
        }
        QVERIFY(QDir().mkpath(folder_));
        // Made anew for each row and placed beside folder_, not in it, so it stands for a file the
        // save has no business with.
        QFile other(other_);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("segredo\n");
        other.close();
        QVERIFY(QFile::setPermissions(other_, QFile::ReadOwner | QFile::WriteOwner));
    }

    void atThePath_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Step>("step");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // <file> and <root> filled in; empty: the step succeeds
        // The numbers in these texts are the Linux errno values of the code column: 22 is EINVAL,
        // 21 EISDIR, 40 ELOOP and 2 ENOENT. A changed code therefore needs its text changed too.
        const QString fifo = QStringLiteral("Erro de E/S 22: <file> é um pipe nomeado (FIFO), não um arquivo comum");
        const QString socket = QStringLiteral("Erro de E/S 22: <file> é um socket, não um arquivo comum");
        // When the entry is reached through a link, the message names the target first and the
        // link in brackets; an entry directly at the path is named alone.
        const QString device =
            QStringLiteral("Erro de E/S 22: /dev/null é um dispositivo de caracteres, não um arquivo comum "
                           "(apontado pelo link <file>)");
        const QString node = QStringLiteral("Erro de E/S 22: <file> é um dispositivo de caracteres, não um arquivo comum");
        const QString folder = QStringLiteral("Erro de E/S 21: <file> é uma pasta");
        const QString loop = QStringLiteral("Erro de E/S 40: links simbólicos demais no caminho <file>");
        const QString linkedFifo = QStringLiteral(
            "Erro de E/S 22: <root>/fila é um pipe nomeado (FIFO), não um arquivo comum (apontado pelo link <file>)");
        // Save and read must refuse each of these seven kinds with the same code and text, so both
        // steps share one list and give fourteen rows.
        for (const Step step : {Step::Save, Step::Read}) {
            const char *s = step == Step::Save ? "save" : "read";
            QTest::addRow("%s, FIFO", s) << Kind::Fifo << step << EINVAL << fifo;
            QTest::addRow("%s, socket", s) << Kind::Socket << step << EINVAL << socket;
            QTest::addRow("%s, link to /dev/null", s) << Kind::LinkToDevice << step << EINVAL << device;
            QTest::addRow("%s, device node", s) << Kind::Device << step << EINVAL << node;
            QTest::addRow("%s, folder", s) << Kind::Folder << step << EISDIR << folder;
            QTest::addRow("%s, looping link", s) << Kind::LoopingLink << step << ELOOP << loop;
            QTest::addRow("%s, link to a FIFO", s) << Kind::LinkToFifo << step << EINVAL << linkedFifo;
        }
        // A dangling link is where the user pointed: the save creates its
        // file and the link stays; a read finds that file missing.
        QTest::addRow("save, dangling link") << Kind::DanglingLink << Step::Save << 0 << QString();
        // The missing file named is the link's target, not the path the probe was given.
        QTest::addRow("read, dangling link") << Kind::DanglingLink << Step::Read << ENOENT
                                             << QStringLiteral("Erro de E/S 2: arquivo <root>/alvo.doc não encontrado");
    }
    // Plants one entry at file_, runs the step on it and then takes one of two ways: an empty
    // message means the step must succeed, any other must match the refusal exactly.
    void atThePath()
    {
        QFETCH(Kind, kind);
        QFETCH(Step, step);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString why = plant(kind, file_);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Taken after plant, so the planted entry itself is part of what a refused step must leave
        // alone.
        const auto before = storage_probe::snapshot(root_.path());

        const auto result = step == Step::Save
            ? storage_probe::run({QStringLiteral("save"), file_, QStringLiteral("18:00")})
            : storage_probe::run({QStringLiteral("read"), file_});
        // Comes before the checks on the result, since a step stopped by the watchdog has no
        // outcome worth comparing.
        QVERIFY2(result.finished, "the step never returned");
        QVERIFY(isNullDevice());
        // Only the save over a dangling link has an empty message. The link must still be a link,
        // and the new line, ended by CR LF, must be in the file it points to.
        if (message.isEmpty()) {
            QVERIFY2(result.ok, qPrintable(result.text));
            QVERIFY(QFileInfo(file_).isSymLink());
            QFile target(inRoot("alvo.doc"));
            QVERIFY(target.open(QIODevice::ReadOnly));
            QCOMPARE(target.readAll(), QByteArray("18:00\r\n"));
            return;
        }
        QVERIFY2(!result.ok, "the step succeeded");
        QCOMPARE(result.code, code);
        // The placeholders are filled in here because a _data slot runs before init, when file_
        // may not be set yet.
        QCOMPARE(result.text, QString(message).replace("<file>", file_).replace("<root>", root_.path()));
        QCOMPARE(storage_probe::snapshot(root_.path()), before);
    }

    // Where others may write in the folder, another user may put a link at
    // the file's path to one of the user's own files, for the user's OK to
    // write over it: a link is followed only where the user or root owns it,
    // or the folder is the user's alone; also further along a chain.
    void anotherUsersLink_data()
    {
        QTest::addColumn<Step>("step");
        // Octal permission bits for the folder that holds the file's path. In the chained row the
        // second link lies in another folder, which is always 0777.
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<Owner>("linkOwner");
        QTest::addColumn<bool>("chained"); // the user's link to one in a folder open to all
        QTest::addColumn<bool>("followed");
        const Owner other = Owner::Other;
        QTest::newRow("save, another's link, folder writable to all") << Step::Save << 0777 << other << false << false;
        QTest::newRow("read, another's link, folder writable to all") << Step::Read << 0777 << other << false << false;
        // Write permission for the group alone is enough to count the folder as open to others.
        QTest::newRow("save, another's link, folder writable to the group")
            << Step::Save << 0775 << other << false << false;
        // The sticky bit keeps others from removing or renaming entries they do not own, but not
        // from adding new ones, so the link is still refused.
        QTest::newRow("save, another's link, sticky folder writable to all")
            << Step::Save << 01777 << other << false << false;
        // The first link passes, being the user's own in a 0755 folder. The refusal must come from
        // the second one, owned by uid 4242 in a folder open to all, so each link of a chain has
        // to be judged.
        QTest::newRow("save, the user's link to another's") << Step::Save << 0755 << Owner::User << true << false;
        // In a 0755 folder only its owner, or root, can put entries, so the link is followed
        // although another user owns it.
        QTest::newRow("save, another's link, folder the user's alone") << Step::Save << 0755 << other << false << true;
        QTest::newRow("save, root's link, folder writable to all") << Step::Save << 0777 << Owner::Root << false << true;
        QTest::newRow("save, the user's link, folder writable to all")
            << Step::Save << 0777 << Owner::User << false << true;
        QTest::newRow("read, the user's link, folder writable to all")
            << Step::Read << 0777 << Owner::User << false << true;
    }
    void anotherUsersLink()
    {
        QFETCH(Step, step);
        QFETCH(int, folderMode);
        QFETCH(Owner, linkOwner);
        QFETCH(bool, chained);
        QFETCH(bool, followed);
        // Without root a link cannot be given to another user, so only the two unchained rows with
        // the user's own link run.
        if (!asRoot() && (linkOwner != Owner::User || chained))
            QSKIP("a link of another user needs the tests to run as root to make it");
        const auto path = [](const QString &name) { return QFile::encodeName(name); };
        // lchown changes a link itself. chown would follow it and hand the secret file to the
        // link's owner, which would spoil the case.
        const auto own = [&](const QString &name, uid_t uid, gid_t gid) {
            return ::lchown(path(name).constData(), uid, gid) == 0;
        };
        // The victim's home: its own, entered by all.
        QVERIFY(::chmod(path(root_.path()).constData(), 0755) == 0);
        const QString home = inRoot("vitima");
        const QString secret = home + QStringLiteral("/segredo.doc");
        const QString folder = home + QStringLiteral("/ponto");
        const QString file = folder + QStringLiteral("/arqtxt.doc");
        QVERIFY(QDir().mkpath(folder));
        QFile f(secret);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("segredo\n");
        f.close();
        QVERIFY(::chmod(path(secret).constData(), 0600) == 0);
        // When root runs the tests, it has created these entries, and they must be handed over
        // before a step run as the victim can use them.
        for (const QString &entry : {home, secret, folder})
            QVERIFY(own(entry, victim(), victimsGroup()));
        QString link = file;
        // Builds file -> publica/elo -> segredo.doc. From here link names the second link, the one
        // that gets the foreign owner, while file stays the path given to the probe.
        if (chained) {
            const QString open = home + QStringLiteral("/publica");
            link = open + QStringLiteral("/elo");
            QVERIFY(QDir().mkdir(open));
            QVERIFY(::chmod(path(open).constData(), 0777) == 0);
            QVERIFY(QFile::link(link, file));
            QVERIFY(own(file, victim(), victimsGroup()));
        }
        QVERIFY(QFile::link(secret, link));
        // In the chained row linkOwner describes the first link, so this one goes to the intruder
        // regardless. The same number serves as uid and gid.
        QVERIFY(own(link, chained ? intruder : uidOf(linkOwner), chained ? intruder : uidOf(linkOwner)));
        // Set by chmod because the umask trims the mode given at creation: with a umask of 022,
        // 0777 would end as 0755 and the folder would no longer be open to others.
        QVERIFY(::chmod(path(folder).constData(), mode_t(folderMode)) == 0);
        const auto before = storage_probe::snapshot(home);

        const auto result = step == Step::Save
            ? storage_probe::run({QStringLiteral("save"), file, QStringLiteral("18:00")}, asRoot())
            : storage_probe::run({QStringLiteral("read"), file}, asRoot());
        QVERIFY2(result.finished, "the step never returned");
        if (followed) {
            QVERIFY2(result.ok, qPrintable(result.text));
            // A read returns the line without its ending, so "segredo\n" comes back as "segredo";
            // a save that succeeds reports no text.
            QCOMPARE(result.text, step == Step::Save ? QString() : QStringLiteral("segredo"));
            QFile s(secret);
            QVERIFY(s.open(QIODevice::ReadOnly));
            // The secret's content shows where the save went: following the link means that this
            // file, not the link, received the new time.
            QCOMPARE(s.readAll(), step == Step::Save ? QByteArray("18:00\r\n") : QByteArray("segredo\n"));
            return;
        }
        QVERIFY2(!result.ok, "the link was followed");
        QCOMPARE(result.code, EACCES);
        // The message names the link that was refused. In a chain that is elo, with the path the
        // user gave in brackets; otherwise the two are the same.
        const QString named = chained ? QStringLiteral("%1 (apontado pelo link %2)").arg(link, file) : file;
        QCOMPARE(result.text,
            QStringLiteral("Erro de E/S 13: link simbólico %1 não seguido: pertence a outro usuário (UID %2) e está "
                           "numa pasta em que outros usuários podem gravar")
                .arg(named)
                .arg(intruder));
        QCOMPARE(storage_probe::snapshot(home), before);
    }

    // Nothing planted at a name older saves gave their copies, the fixed one
    // or one of the random ones, is used, written through or followed.
    void atACopysName_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        // The hard link appears only here. As its name says nothing of the other file, a save that
        // wrote to this name would change outro.doc. Eight kinds at two names give sixteen rows.
        const QList<std::pair<const char *, Kind>> kinds{{"FIFO", Kind::Fifo}, {"socket", Kind::Socket},
            {"link to /dev/null", Kind::LinkToDevice}, {"device node", Kind::Device}, {"folder", Kind::Folder},
            {"dangling link", Kind::DanglingLink}, {"looping link", Kind::LoopingLink},
            {"hard link to another file", Kind::HardLink}};
        for (const char *name : {".arqtxt.doc.tmp", ".arqtxt.doc.aaaaaaaa.tmp"})
            for (const auto &[label, kind] : kinds)
                QTest::addRow("%s at %s", label, name) << kind << QString::fromLatin1(name);
    }
    // Unlike an entry at the file's own path, one at these names must not stop the save: it has to
    // succeed and leave the entry as it was.
    void atACopysName()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        // The file exists beforehand with mode 0600, so the save meets an old line to replace and
        // a mode to keep.
        QFile file(file_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("17:30\r\n");
        file.close();
        QVERIFY(QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner));
        const QString why = plant(kind, folder_ + QLatin1Char('/') + name);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Not const, because the saved file's entry is taken out of both snapshots before they are
        // compared.
        auto expected = storage_probe::snapshot(root_.path());

        const auto result = storage_probe::run({QStringLiteral("save"), file_, QStringLiteral("18:00")});
        QVERIFY2(result.finished, "the save never returned");
        QVERIFY2(result.ok, qPrintable(result.text));
        QVERIFY(isNullDevice());
        auto after = storage_probe::snapshot(root_.path());
        const QString saved = QStringLiteral("ponto/arqtxt.doc");
        QVERIFY(after.value(saved).endsWith(" n1 18:00\r\n"));
        QCOMPARE(after.value(saved).left(3), QByteArray("100")); // a regular file
        QCOMPARE(after.value(saved).split(' ').first(), expected.value(saved).split(' ').first()); // same mode
        // The saved file is the only entry allowed to differ. What is left must match exactly,
        // which covers the planted entry, outro.doc behind a hard link and any extra file the save
        // might leave.
        after.remove(saved);
        expected.remove(saved);
        QCOMPARE(after, expected);
    }
};

// Runs the slots without creating an application object. The class is defined in this .cpp, so the
// moc output has to be included after it.
QTEST_APPLESS_MAIN(TestStorageHostile)
#include "test_storage_hostile.moc"
