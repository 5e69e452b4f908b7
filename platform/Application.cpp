#include "platform/Application.h"

#include "platform/ErrorDisplay.h"
#include "platform/Errors.h"
#include "platform/FontWarmUp.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

#include <utility>

Application::Application(int &argc, char **argv, ErrorDisplay *display)
    : QApplication(argc, argv), display_(display)
{
    if (!display_)
        display_ = ownDisplay_ = new MessageBoxErrorDisplay;
    FinishFontWarmUp();
    // The window's fonts are named after faces Linux usually lacks; the set-up
    // installs free ones of the same build: a plain sans and a narrow bold.
    // A face that is there is used as it is.
    const std::pair<QString, QString> faces[] = {
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Impact"), QStringLiteral("Liberation Sans Narrow")},
    };
    for (const auto &[wanted, installed] : faces)
        if (!QFontDatabase::hasFamily(wanted))
            QFont::insertSubstitution(wanted, installed);
    // The window's own face is every control's default; it also spares
    // loading the desktop's default face as well at start-up.
    QFont controls(QFont::substitute(QStringLiteral("MS Sans Serif")));
    controls.setPixelSize(11);
    setFont(controls);
}

Application::~Application() { delete ownDisplay_; }

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception(QStringLiteral("Erro desconhecido")));
    }
    return true;
}

void Application::ShowException(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    const QString message = own ? own->message() : QString::fromLocal8Bit(error.what());
    display_->show(Title(), errorText(message));
}

QString Application::TitleFromFileName(const QString &fileName)
{
    QString base = QFileInfo(fileName).fileName();
    base = base.left(base.indexOf(QLatin1Char('.')) < 0 ? base.size() : base.indexOf(QLatin1Char('.')));
    if (base.isEmpty())
        return base;
    return base.left(1).toUpper() + base.mid(1).toLower();
}

QString Application::Title() { return TitleFromFileName(applicationFilePath()); }

void RunHandler(const std::function<void()> &handler)
{
    auto *app = qobject_cast<Application *>(QCoreApplication::instance());
    try {
        handler();
    } catch (const std::exception &error) {
        if (!app)
            throw;
        app->ShowException(error);
    }
}
