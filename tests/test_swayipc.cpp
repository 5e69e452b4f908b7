// SPDX-License-Identifier: MIT
// sway's IPC against a socket of the test's own that answers as sway does,
// or wrongly, or not at all; and against paths that must never be asked.
#include "platform/SwayIpc.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The frame is the six magic bytes, then payload length and type as two 32-bit numbers in host
// byte order, 14 bytes in all, then the payload. Exactly six bytes of `magic` are copied, so its
// terminating NUL never reaches the wire.
QByteArray framed(quint32 type, const QByteArray &payload, const char *magic = "i3-ipc")
{
    QByteArray m(magic, 6);
    const quint32 header[2] = {quint32(payload.size()), type};
    m.append(reinterpret_cast<const char *>(header), sizeof header);
    return m + payload;
}

// Returns a listening descriptor that the caller must close, or -1. The zeroed address supplies
// the NUL after the path, so the path must be shorter than `sun_path`. bind also fails if the name
// already exists, which is why the tests unlink first.
int listening(const QByteArray &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Takes one message per connection and answers it the way it is told;
// keeps every connection open until its client closes it.
class FakeSway {
public:
    enum class Answer { asSway, otherType, otherMagic, cutShort, never };

    FakeSway(const QByteArray &path, Answer answer, QByteArray payload = {})
        : answer_(answer), payload_(std::move(payload)), listener_(listening(path))
    {
        // The thread starts in the body, when every member is constructed, including those
        // declared after `thread_`. If the pipe or the listener failed no thread runs, and
        // listens() reports that.
        if (::pipe(stop_) == 0 && listener_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~FakeSway()
    {
        // The byte in the pipe wakes serve() from its endless poll. The join comes before the
        // descriptors are closed, so the thread never polls a number that is closed or reused.
        if (thread_.joinable()) {
            const char c = 0;
            (void)!::write(stop_[1], &c, 1);
            thread_.join();
        }
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool listens() const { return thread_.joinable(); }
    int connections() const { return connections_; }
    int ended() const { return ended_; }
    QByteArray received()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Waits (a little, in steps) until `done` holds.
    template <typename F> bool waitUntil(F done)
    {
        // At most 200 steps of 5 ms, about a second. The last call to `done` gives the result, so
        // a condition that came true during the final sleep still counts.
        for (int i = 0; i < 200 && !done(); ++i)
            ::usleep(5000);
        return done();
    }

private:
    // One thread does everything: it polls, accepts, and reads and answers each message inside
    // take() before polling again.
    void serve()
    {
        std::vector<int> clients;
        for (;;) {
            // The set is rebuilt on each pass: slot 0 is the stop pipe, slot 1 the listener, and
            // clients start at slot 2.
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (int c : clients)
                fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0 || fds[0].revents)
                break;
            for (std::size_t i = 2; i < fds.size(); ++i) {
                char b;
                // A result of 0 is the client's close, counted in `ended_`. Bytes sent after the
                // first message are read one per pass and dropped. Erasing from `clients` here is
                // harmless because the loop walks `fds`, a separate copy.
                if (fds[i].revents && ::recv(fds[i].fd, &b, 1, MSG_DONTWAIT) <= 0) {
                    ::close(fds[i].fd);
                    clients.erase(std::find(clients.begin(), clients.end(), fds[i].fd));
                    ++ended_;
                }
            }
            if (fds[1].revents) {
                const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                ++connections_;
                take(c);
                clients.push_back(c);
            }
        }
        for (int c : clients)
            ::close(c);
    }
    void take(int c)
    {
        char header[14];
        // MSG_WAITALL waits for the whole 14-byte header; fewer bytes mean the client closed or
        // the read failed, and nothing is recorded or answered.
        if (::recv(c, header, sizeof header, MSG_WAITALL) != sizeof header)
            return;
        quint32 size, type;
        std::memcpy(&size, header + 6, 4);
        std::memcpy(&type, header + 10, 4);
        QByteArray payload(int(size), '\0');
        if (size && ::recv(c, payload.data(), size, MSG_WAITALL) != ssize_t(size))
            return;
        {
            // The message is recorded before the reply is sent, so a test whose ask() has returned
            // with a reply finds it in received(). The lock is needed because the test's thread
            // reads the buffer.
            const std::lock_guard<std::mutex> lock(mutex_);
            received_ += QByteArray(header, sizeof header) + payload;
        }
        QByteArray reply;
        switch (answer_) {
        case Answer::asSway: reply = framed(type, payload_); break;
        case Answer::otherType: reply = framed(type + 1, payload_); break;
        case Answer::otherMagic: reply = framed(type, payload_, "i3-ipx"); break;
        // Only the end of the payload is lost: the header still announces the full length. For the
        // 38-byte tree in reply(), 35 bytes follow a header that says 38.
        case Answer::cutShort: reply = framed(type, payload_).chopped(3); break;
        case Answer::never: return;
        }
        (void)!::send(c, reply.constData(), std::size_t(reply.size()), MSG_NOSIGNAL);
        // Ending the sending side lets the client see the end of the stream at once, rather than
        // wait out its budget for the missing three bytes.
        if (answer_ == Answer::cutShort)
            ::shutdown(c, SHUT_WR);
    }

    const Answer answer_;
    const QByteArray payload_;
    int listener_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    // Atomic because the server thread counts while the test's thread reads without taking the
    // mutex.
    std::atomic<int> connections_{0}, ended_{0};
    std::mutex mutex_;
    QByteArray received_;
};

} // namespace

Q_DECLARE_METATYPE(FakeSway::Answer)

class TestSwayIpc : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QByteArray socketPath() const { return QFile::encodeName(dir_.filePath(QStringLiteral("sway-ipc.sock"))); }

private slots:
    // Runs before every test function and data row. FakeSway leaves its socket file behind when it
    // goes, and the next bind on the same path would fail.
    void init() { ::unlink(socketPath().constData()); }

    // A reply is taken only whole, framed as i3-ipc and of the type asked.
    void reply_data()
    {
        QTest::addColumn<FakeSway::Answer>("answer");
        QTest::addColumn<bool>("taken");
        QTest::newRow("as sway answers") << FakeSway::Answer::asSway << true;
        QTest::newRow("of another type") << FakeSway::Answer::otherType << false;
        QTest::newRow("not i3-ipc") << FakeSway::Answer::otherMagic << false;
        QTest::newRow("cut short, then closed") << FakeSway::Answer::cutShort << false;
    }
    void reply()
    {
        QFETCH(FakeSway::Answer, answer);
        QFETCH(bool, taken);
        const QByteArray tree = R"({"id": 1, "type": "root", "nodes": []})";
        FakeSway sway(socketPath(), answer, tree);
        QVERIFY(sway.listens());
        SwayIpc ipc(socketPath(), std::chrono::milliseconds(2000));
        const std::optional<QByteArray> got = ipc.ask(SwayIpc::Type::getTree);
        QCOMPARE(got.has_value(), taken);
        if (taken)
            QCOMPARE(*got, tree);
        // Checked for refused replies too: the request is a bare getTree frame, type 4 with no
        // payload, and it was sent just once, without a retry after a bad answer.
        QCOMPARE(sway.received(), framed(4, {}));
    }

    // SWAYSOCK is outside input: only a socket the user owns, named as it
    // is, is connected to; the rest answer nothing at once.
    void notAsked_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("no SWAYSOCK") << QByteArray();
        QTest::newRow("no such file") << QByteArray("gone.sock");
        QTest::newRow("a regular file") << QByteArray("file");
        QTest::newRow("a link to the user's sway socket") << QByteArray("link.sock");
        // Linux gives `sun_path` 108 bytes, so 200 characters cannot fit even before the directory
        // is added.
        QTest::newRow("longer than a socket address") << QByteArray(200, 'x');
        QTest::newRow("a socket owned by another user (root alone can make one)") << QByteArray("others.sock");
        QTest::newRow("a socket nobody listens on (sway gone)") << QByteArray("dead.sock");
    }
    void notAsked()
    {
        QFETCH(QByteArray, name);
        // A live sway listens on the usual path throughout, so that a client which followed the
        // link or the second name would show up in connections().
        FakeSway sway(socketPath(), FakeSway::Answer::asSway, "{}");
        QVERIFY(sway.listens());
        // An empty name stays empty; joined to the directory it would become the directory's own
        // path and test something else.
        const QByteArray path = name.isEmpty() ? name : QFile::encodeName(dir_.filePath(QString::fromUtf8(name)));
        ::unlink(path.constData());
        if (name == "file") {
            QFile file(QString::fromUtf8(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (name == "link.sock") {
            QCOMPARE(::symlink(socketPath().constData(), path.constData()), 0);
        } else if (name == "others.sock") {
            if (::getuid() != 0)
                QSKIP("only root can give a socket to another user");
            QCOMPARE(::symlink(socketPath().constData(), path.constData()), 0);
            ::unlink(path.constData());
            // A hard link is the same socket under a second name, so connecting to it would reach
            // the running FakeSway. Only its owner sets it apart from a good path.
            QCOMPARE(::link(socketPath().constData(), path.constData()), 0);
            // The owner belongs to the inode, so this changes `socketPath()` as well; the end of
            // the test gives it back.
            QCOMPARE(::lchown(path.constData(), 65534, 65534), 0);
        } else if (name == "dead.sock") {
            const int fd = listening(path);
            // Closing the listener leaves the socket file in place: it is a socket of the right
            // owner, but a connect is refused.
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        SwayIpc ipc(path, std::chrono::milliseconds(2000));
        QVERIFY(!ipc.ask(SwayIpc::Type::getTree));
        QVERIFY(!ipc.run("focus"));
        QCOMPARE(sway.connections(), 0);
        ::unlink(path.constData());
        if (name == "others.sock")
            QCOMPARE(::chown(socketPath().constData(), ::getuid(), ::getgid()), 0);
    }

    // A sway that takes the message and never answers (stopped, hung) holds
    // the caller no longer than its budget, and then is not asked for a
    // while: every tick would wait its budget again.
    void silentSway()
    {
        FakeSway sway(socketPath(), FakeSway::Answer::never);
        QVERIFY(sway.listens());
        SwayIpc ipc(socketPath(), std::chrono::milliseconds(20));
        QVERIFY(!ipc.ask(SwayIpc::Type::getTree));
        QCOMPARE(sway.connections(), 1);
        QVERIFY(sway.waitUntil([&] { return sway.ended() == 1; })); // given up, closed
        // Ten rounds of run() and ask() make twenty calls that return nothing without connecting.
        // Both kinds count towards the pause, and the call after the loop is the one that connects
        // again.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(!ipc.run("focus"));
            QVERIFY(!ipc.ask(SwayIpc::Type::getTree));
        }
        QCOMPARE(sway.connections(), 1);
        // This call fails as well, since sway is still silent; the second connection is what
        // proves that it was made.
        QVERIFY(!ipc.ask(SwayIpc::Type::getTree)); // asked again
        QCOMPARE(sway.connections(), 2);
    }

    // Commands go without waiting for sway's answer (it never comes here),
    // and their connection stays until the next message: sway would drop a
    // message whose sender has gone before it read it.
    void commands()
    {
        FakeSway sway(socketPath(), FakeSway::Answer::never);
        QVERIFY(sway.listens());
        const QByteArray commands = "[con_id=5] move container to workspace current; [con_id=5] focus";
        {
            // The inner scope matters: destroying `ipc` is what closes the last connection, which
            // the final check waits for.
            SwayIpc ipc(socketPath(), std::chrono::milliseconds(20));
            QVERIFY(ipc.run(commands));
            // run() has already returned by now, so the test must wait for the server thread to
            // read the message. Commands go as type 0.
            QVERIFY(sway.waitUntil([&] { return sway.received() == framed(0, commands); }));
            QCOMPARE(sway.ended(), 0);
            QVERIFY(ipc.run(commands)); // the first one's connection goes now
            QVERIFY(sway.waitUntil([&] { return sway.ended() == 1 && sway.connections() == 2; }));
        }
        QVERIFY(sway.waitUntil([&] { return sway.ended() == 2; })); // and the last one's at the end
    }
};

QTEST_APPLESS_MAIN(TestSwayIpc)
#include "test_swayipc.moc"
