// SPDX-License-Identifier: MIT
#include "storage/TrustedLinks.h"

#include "storage/FileErrors.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

// As many links in a row as the system itself follows.
constexpr int maxLinks = 40;

// The folder is judged through its own links, and a failed stat counts as not the user's alone, so
// doubt ends in a refusal.
bool isUsersAlone(const QByteArray &folder)
{
    struct stat st {};
    return ::stat(folder.constData(), &st) == 0 && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

class PathDescriptor {
public:
    explicit PathDescriptor(const QByteArray &path)
        : fd_(::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~PathDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PathDescriptor(const PathDescriptor &) = delete;
    PathDescriptor &operator=(const PathDescriptor &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

LinkEnd followTrustedLinks(const QByteArray &path)
{
    LinkEnd end;
    end.path = path;
    for (int links = 0;; ++links) {
        const PathDescriptor entry(end.path);
        if (entry.fd() < 0) {
            // A missing entry is an answer and not an error: end.path is then where a save makes
            // the new file. Other failures are raised.
            checkFileStep(errno == ENOENT, path);
            return end;
        }
        checkFileStep(::fstat(entry.fd(), &end.st) == 0, path);
        if (!S_ISLNK(end.st.st_mode)) {
            end.exists = true;
            return end;
        }
        // Checked only once the entry is known to be a link: 40 links to a file pass, a 41st
        // raises ELOOP.
        if (links == maxLinks)
            raiseFileError(ELOOP, path);
        const uid_t owner = end.st.st_uid;
        if (owner != ::geteuid() && owner != 0 && !isUsersAlone(folderOf(end.path)))
            raiseUntrustedLink(path, end.path, owner);
        char target[PATH_MAX];
        // The empty name makes the call read the link the descriptor holds, so one swapped in at
        // the path since is not read.
        const ssize_t length = ::readlinkat(entry.fd(), "", target, sizeof target);
        checkFileStep(length >= 0, path);
        if (size_t(length) == sizeof target)
            raiseFileError(ENAMETOOLONG, path);
        const QByteArray next(target, qsizetype(length));
        const QByteArray folder = folderOf(end.path);
        // A link /a/f to g/h leads to /a/g/h.
        end.path = next.startsWith('/') ? next : (folder == "/" ? QByteArray() : folder) + '/' + next;
    }
}
