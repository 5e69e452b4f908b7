// SPDX-License-Identifier: MIT
// sway's IPC on plain POSIX sockets: one connection per message, every wait
// bounded by the caller's budget.
#include "platform/SwayIpc.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t headerSize = sizeof magic + 8;
// A tree of some hundred windows is a few hundred KiB; more is not sway's.
constexpr quint32 largestReply = 16u << 20;
// Calls that ask nothing after a budget ran out: about 10 s of ticks.
constexpr int restAfterTimeout = 10;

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

private:
    int fd_;
};

enum class Wait { ready, failed, late };

// Waits for `events` on `fd` until `deadline`.
Wait waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::late;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return p.revents & events ? Wait::ready : Wait::failed;
        if (n == 0)
            return Wait::late;
        if (errno != EINTR)
            return Wait::failed;
    }
}

Wait sendAll(int fd, const char *data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (const Wait w = waitFor(fd, POLLOUT, deadline); w != Wait::ready)
                return w;
        } else {
            return Wait::failed;
        }
    }
    return Wait::ready;
}

Wait receiveAll(int fd, char *data, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (const Wait w = waitFor(fd, POLLIN, deadline); w != Wait::ready)
                return w;
        } else {
            return Wait::failed; // closed, or an error
        }
    }
    return Wait::ready;
}

// A socket the user owns, named by a path that fits an address: SWAYSOCK
// is outside input, and could name another user's socket or a link to one.
bool usersOwnSocket(const QByteArray &path, sockaddr_un &address)
{
    struct stat st;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path || path.contains('\0') ||
        ::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// The process at the other end runs as the user: the path could have been
// replaced by another's socket after it was looked at.
bool peerIsUsers(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == ::getuid() && peer.pid > 0;
}

} // namespace

SwayIpc::SwayIpc(QByteArray socketPath, std::chrono::milliseconds budget) : path_(std::move(socketPath)), budget_(budget) {}

SwayIpc::~SwayIpc() { dropUnanswered(); }

void SwayIpc::dropUnanswered()
{
    if (unanswered_ >= 0)
        ::close(unanswered_);
    unanswered_ = -1;
}

int SwayIpc::connected(const QByteArray &message, Clock::time_point deadline, bool &late)
{
    sockaddr_un address;
    if (!usersOwnSocket(path_, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A listener that takes no more connections refuses at once (EAGAIN)
    // rather than holding the caller.
    Wait w = Wait::failed;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 && peerIsUsers(fd))
        w = sendAll(fd, message.constData(), std::size_t(message.size()), deadline);
    late = w == Wait::late;
    if (w != Wait::ready) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

QByteArray framed(SwayIpc::Type type, const QByteArray &payload)
{
    QByteArray message(magic, sizeof magic);
    const quint32 header[2] = {quint32(payload.size()), quint32(type)};
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(payload);
    return message;
}

} // namespace

std::optional<QByteArray> SwayIpc::ask(Type type, const QByteArray &payload)
{
    dropUnanswered();
    if (resting_ > 0) {
        --resting_;
        return std::nullopt;
    }
    const Clock::time_point deadline = Clock::now() + budget_;
    bool late = false;
    const int fd = connected(framed(type, payload), deadline, late);
    if (fd < 0) {
        if (late)
            resting_ = restAfterTimeout;
        return std::nullopt;
    }
    const Descriptor socket(fd);
    char answer[headerSize];
    Wait w = receiveAll(fd, answer, sizeof answer, deadline);
    quint32 size = 0, answered = 0;
    if (w == Wait::ready) {
        std::memcpy(&size, answer + sizeof magic, sizeof size);
        std::memcpy(&answered, answer + sizeof magic + 4, sizeof answered);
        if (std::memcmp(answer, magic, sizeof magic) != 0 || answered != quint32(type) || size > largestReply)
            return std::nullopt;
    }
    QByteArray reply(int(size), Qt::Uninitialized);
    if (w == Wait::ready && size > 0)
        w = receiveAll(fd, reply.data(), size, deadline);
    if (w == Wait::late)
        resting_ = restAfterTimeout;
    if (w != Wait::ready)
        return std::nullopt;
    return reply;
}

bool SwayIpc::run(const QByteArray &commands)
{
    dropUnanswered();
    if (resting_ > 0)
        return false;
    bool late = false;
    unanswered_ = connected(framed(Type::runCommand, commands), Clock::now() + budget_, late);
    if (late)
        resting_ = restAfterTimeout;
    return unanswered_ >= 0;
}

SwayView SwayIpc::view(quint32 window)
{
    const std::optional<QByteArray> tree = ask(Type::getTree);
    return tree ? swayViewOf(*tree, window, ::getpid()) : SwayView();
}
