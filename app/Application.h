// SPDX-License-Identifier: MIT
#pragma once
#include <QApplication>
#include <exception>
#include <functional>

class ErrorDisplay;

// The application object: it chooses how the program meets the desktop and
// its fonts, and every exception an event handler lets out ends that
// handler here and is shown; the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    // `display` is not owned; without one, errors go to a message box.
    Application(int &argc, char **argv, ErrorDisplay *display = nullptr);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;
    // The title of the program's messages (see programTitle()).
    static QString title();
    // Where errors are shown; the window's masked field shows its refusal there.
    ErrorDisplay &errorDisplay() const { return *display_; }

private:
    friend void runHandler(const std::function<void()> &handler);
    void showException(const std::exception &error);

    ErrorDisplay *display_;
    ErrorDisplay *ownDisplay_ = nullptr;
};

// Runs an event handler. What it throws ends it and goes to the error display
// here, so no exception has to unwind through Qt's own frames (signal
// emission, widget event code); notify() stays as the last net.
void runHandler(const std::function<void()> &handler);
