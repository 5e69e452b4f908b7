// SPDX-License-Identifier: MIT
#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>

// Keeps the program to one copy per user and display. The first copy owns a
// well-known name on the user's session bus; a later copy finds the name
// owned, calls the owner's ComeForward and ends. The bus gives the name up
// the moment the owner's connection closes, however the process ends, so
// nothing is ever left behind to clear; and the bus lets only its own user
// in, so another user's copy neither sees nor disturbs this one.
// What this must never meet: a call to its own name from the thread that
// answers it (the call would wait out its time, unanswered).
class InstanceGuard : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.ponto.Ponto")
public:
    enum class Claim {
        First,      // this copy owns the name and answers on it
        Forwarded,  // another copy owns it and was asked to come forward
        Unanswered, // another copy owns it but did not answer in time
        Unguarded,  // no bus, or the bus refused: this copy runs, unchecked
    };

    // `name` is the well-known name to own, see instanceBusName().
    InstanceGuard(QDBusConnection bus, QString name, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // Decides which copy this is; waits at most `answerMs` for the bus and
    // for the running copy's answer.
    Claim claim(int answerMs = 5000);

    // Why the last claim was Unanswered or Unguarded: one line in
    // Portuguese; empty otherwise.
    QString problem() const { return problem_; }

public slots:
    // What a later copy calls on the bus.
    Q_SCRIPTABLE void ComeForward() { emit comeForwardRequested(); }

signals:
    // Another copy was started and ended: this one should be in front.
    void comeForwardRequested();

private:
    QDBusConnection bus_;
    QString name_;
    bool owner_ = false;
    QString problem_;
};

// The name for a display, e.g. "io.github.ponto.Ponto.x_0" for ":0" and
// ":0.1": one X server is one display, whatever its screen.
QString instanceBusName(const QString &display);
