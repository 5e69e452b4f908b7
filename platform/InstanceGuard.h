// SPDX-License-Identifier: MIT
#pragma once
#include <QObject>
#include <QString>

#include <vector>

class QSocketNotifier;

// Keeps the program to one copy per user. The first copy holds a lock in the
// user's runtime folder and listens on a local socket beside it; a later copy
// finds the lock taken, asks the running one through the socket to come
// forward and ends. The lock is the kernel's, on an open file: it goes with
// the process that holds it, so whatever a killed copy (or anything else)
// left at the lock's name is taken over. The folder and socket are the
// user's own, so another user's copy neither sees nor disturbs this one.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,      // this copy is the one: it holds the lock and listens
        Forwarded,  // another copy runs and was asked to come forward
        Unanswered, // another copy holds the lock but could not be reached
        Unguarded,  // no lock could be had in the folder: this copy runs, unchecked
    };

    // `folder` is the user's runtime folder; empty when there is none.
    explicit InstanceGuard(QString folder, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // Decides which copy this is; waits at most `answerMs` for a copy that is
    // just starting to open its socket.
    Claim claim(int answerMs = 5000);

    // Why the last claim was Unanswered or Unguarded, or the socket of a
    // First claim could not be opened: one line in Portuguese; empty otherwise.
    QString problem() const { return problem_; }

    QString lockPath() const;
    QString socketPath() const;

signals:
    // Another copy was started and ended: this one should be in front.
    void comeForwardRequested();

private:
    class Request;

    enum class Locked { Yes, Held, Refused };
    enum class Reserved { Took, NoneWaiting, Failed };
    Locked tryLock();
    bool listen();
    void acceptRequests();
    Reserved acceptWithReserve();
    void pauseAccepting();
    void take(int fd);
    void end(Request *request);
    bool askToComeForward();
    QString folderProblem(int code) const;

    QString folder_;
    int lock_ = -1;
    int listener_ = -1;
    // A descriptor kept open for nothing: given up for a moment when the
    // process has none left, so that a waiting connection can still be
    // taken, answered and closed instead of waking the loop again and again.
    int reserve_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    std::vector<Request *> requests_; // oldest first
    QString problem_;
};

// The user's runtime folder, or empty when neither it nor a fallback can be
// used. What Qt would say about a refused folder is kept back: the program
// says it itself, once, through InstanceGuard::problem().
QString userRuntimeFolder();
