#pragma once
#include <QApplication>
#include <exception>
#include <functional>

class ErrorDisplay;

// The application object: every exception an event handler lets out ends
// that handler here and is shown; the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    // `display` is not owned; without one, errors go to a message box.
    Application(int &argc, char **argv, ErrorDisplay *display = nullptr);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;
    void ShowException(const std::exception &error);

    // Taken from the executable's name: the part before its first dot,
    // lower-cased after the first letter ("ponto" gives "Ponto").
    static QString TitleFromFileName(const QString &fileName);
    static QString Title();
    // Where errors are shown; the window's masked field shows its refusal there.
    ErrorDisplay &errorDisplay() const { return *display_; }

private:
    ErrorDisplay *display_;
    ErrorDisplay *ownDisplay_ = nullptr;
};

// Runs an event handler. What it throws ends it and goes to the error display
// here, so no exception has to unwind through Qt's own frames (signal
// emission, widget event code); notify() stays as the last net.
void RunHandler(const std::function<void()> &handler);
