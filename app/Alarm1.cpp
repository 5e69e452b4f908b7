// SPDX-License-Identifier: MIT
// The window TovF_Principal: its components as designed, then its handlers in the
// order the behaviour runs: start-up, the tick and the takeover, OK, the restore.
#include "app/Alarm1.h"

#include "app/Application.h"
#include "logic/Errors.h"
#include "logic/FitInside.h"
#include "logic/Tick.h"
#include "logic/ToneTable.h"
#include "platform/BringToFront.h"
#include "platform/CaptionHints.h"
#include "platform/Clock.h"
#include "platform/SecondTimer.h"
#include "platform/Sound.h"
#include "platform/SwayIpc.h"
#include "platform/WindowManagerArrival.h"
#include "storage/ArquivoHora.h"
#include "widgets/AccessibleRole.h"
#include "widgets/KeyBurstGuard.h"
#include "widgets/MaskEdit.h"
#include "widgets/NarrowComboStyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

TovF_Principal *ovF_Principal = nullptr;

namespace {

// The window's light blue (an inactive caption's gradient) and the button
// face. Whatever the desktop's palette, what is written on a colour the
// window fixes is black, so it reads the same under a dark or a
// high-contrast theme: 16.3:1 on the blue, 18.4:1 on the face, 5.3:1 on the
// takeover's red (white would give 1.3, 1.1 and 4.0). What the window does
// not colour (the field, the buttons, the selector and its list, the error
// box) keeps the desktop's colours for its face and its text alike.
const QColor windowColour(215, 228, 242);
const QColor panelColour(240, 240, 240);
const QColor textColour(Qt::black);

// The window as designed, in Qt's pixels, shrunk by `factor` where the
// screen is smaller than that (a 1280-pixel screen at 400 %): then every
// control is still on it. `factor` is 1 on any screen of 384 x 221 or more.
struct Design {
    double factor = 1.0;
    int operator()(int pixels) const { return std::max(1, int(pixels * factor + 0.5)); }
    QRect rect(int x, int y, int w, int h) const
    {
        return {int(x * factor + 0.5), int(y * factor + 0.5), (*this)(w), (*this)(h)};
    }
    QPoint point(int x, int y) const { return {int(x * factor + 0.5), int(y * factor + 0.5)}; }
};

QFont faceFont(const char *family, int pixels, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Paints the widget's background in `color` with the fixed text colour on it.
void paintBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Window) == color && palette.color(QPalette::WindowText) == textColour &&
        widget->autoFillBackground())
        return;
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::WindowText, textColour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Our pictures are uncompressed 32-bit BMPs, read as such: format detection
// would load every image plugin Qt has, and a PNG would first be inflated.
// Measured against PNGs found by detection: 0.6 MiB less peak memory.
QPixmap picture(const QString &path, qreal devicePixelRatio = 1.0)
{
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// Connects a signal to a handler so that what the handler throws is shown.
template <class Sender, class Signal>
void connectHandler(Sender *sender, Signal signal, TovF_Principal *window, void (TovF_Principal::*handler)())
{
    QObject::connect(sender, signal, window, [window, handler] { runHandler([=] { (window->*handler)(); }); });
}

} // namespace

TovF_Principal::TovF_Principal(Clock &clock, Sound &sound, FilePath departureFile, SwayIpc *sway, QWidget *parent)
    : QWidget(parent, Qt::Window), clock_(clock), sound_(sound), sway_(sway), departureFile_(std::move(departureFile))
{
    ovF_Principal = this;
    // No window menu (Qt would add one to a window that may be closed); the
    // caption itself is asked for once the window exists (see create()).
    overrideWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                        Qt::WindowCloseButtonHint);
    createComponents();
    connectHandlers();
    new WindowManagerArrival([this] { return keepShown(); }, this);
    Timer1->setEnabled(true);
}

TovF_Principal::~TovF_Principal()
{
    sound_.stop(); // what would run after the tones is this window's
    if (ovF_Principal == this)
        ovF_Principal = nullptr;
}

void TovF_Principal::createComponents()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const Design d{screen ? shrinkToFit(screen->availableGeometry().size(), QSize(384, 221)) : 1.0};
    const QFont bold8 = faceFont("MS Sans Serif", d(11), true);

    setWindowTitle(QStringLiteral("Ponto Eletrônico"));
    setFont(faceFont("MS Sans Serif", d(11), false));
    paintBackground(this, windowColour);
    setAccessibleRole(this, QAccessible::Window);
    // Outer 384 x 221 with a 4-pixel border and a 19-pixel caption.
    resize(d(376), d(194));
    keepOnScreen(QSize(d(384), d(221)));
    // Under a scale factor Qt states a resize increment and, with no base
    // size set, a base size of -2 x -2: fluxbox then makes the window 65534
    // pixels wide and high.
    create();
    windowHandle()->setBaseSize(QSize(0, 0));
    askForTitleAndBorder(*this);
    // Title bar and taskbar sizes; larger ones come from the installed theme.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(picture(QStringLiteral(":/icons/ponto-%1.bmp").arg(size)));
    setWindowIcon(icon);

    // The panel is where the focus goes at the takeover: a screen reader
    // names it.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    setAccessibleRole(Panel1, QAccessible::Grouping);
    Panel1->setGeometry(d.rect(87, 8, 177, 73));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    paintBackground(Panel1, panelColour);
    // Its sunken edge in the shades of the face it is, not the theme's
    // (white on the window's blue under a high-contrast one).
    QPalette bevel = Panel1->palette();
    const QPalette standard = style()->standardPalette();
    for (QPalette::ColorRole role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        bevel.setColor(role, standard.color(QPalette::Active, role));
    Panel1->setPalette(bevel);
    Panel1->setAccessibleName(QStringLiteral("Relógio"));

    // Opaque in the panel's colour (and red with it), so the label repaints
    // alone each second, not the panel behind it. It shows the time from the
    // first frame on, not a caption of its own until the first tick.
    Relogio = new QLabel(TimeToStr(clock_.time()), Panel1);
    Relogio->setObjectName(QStringLiteral("Relogio"));
    Relogio->setGeometry(d.rect(19, 16, 134, 41));
    Relogio->setFont(faceFont("MS Sans Serif", d(32), true));
    Relogio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    paintBackground(Relogio, panelColour);

    Timer1 = new SecondTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    Label1 = new QLabel(QStringLiteral("Horário da saída:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(bold8);
    Label1->move(d.point(62, 101));
    Label1->adjustSize();

    cmdSair = new QPushButton(QStringLiteral("Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setGeometry(d.rect(208, 192, 161, 25));
    cmdSair->setVisible(false);
    cmdSair->setAutoDefault(true);

    optOnOff = new QRadioButton(QStringLiteral("Desligado"), this);
    optOnOff->setObjectName(QStringLiteral("optOnOff"));
    optOnOff->setGeometry(d.rect(296, 120, 65, 17));
    optOnOff->setChecked(true);
    optOnOff->setVisible(false);

    RadioButton1 = new QRadioButton(QStringLiteral("Ligado"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(d.rect(296, 144, 57, 17));
    RadioButton1->setVisible(false);

    txtAjuste = new QLineEdit(QStringLiteral("14:15:00"), this);
    txtAjuste->setObjectName(QStringLiteral("txtAjuste"));
    txtAjuste->setGeometry(d.rect(288, 56, 49, 21));
    txtAjuste->setVisible(false);

    QIcon ok(picture(QStringLiteral(":/ok.bmp")));
    ok.addPixmap(picture(QStringLiteral(":/ok@2x.bmp"), 2.0));
    BitBtn1 = new QPushButton(ok, QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(d.rect(233, 120, 60, 22));
    BitBtn1->setIconSize(QSize(d(20), d(20)));
    BitBtn1->setFont(bold8);
    // Enter presses the focused button, as Space does.
    BitBtn1->setAutoDefault(true);

    // Black on the window's blue whatever the palette (see paintBackground);
    // announced by a screen reader as it is shown.
    Label2 = new QLabel(QStringLiteral("Horário da Saída no Ponto Eletrônico!"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    setAccessibleRole(Label2, QAccessible::AlertMessage);
    Label2->setFont(faceFont("Impact", 35, true));
    Label2->move(184, 350);
    Label2->setVisible(false);
    Label2->setAccessibleName(Label2->text());

    // The field shows its refusal where the program shows every error.
    auto *application = qobject_cast<Application *>(QCoreApplication::instance());
    Edit1 = new MaskEdit(sound_, application->errorDisplay(), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(d.rect(64, 120, 41, 21));
    Edit1->setFont(bold8);
    Edit1->setMaskedText(QStringLiteral("18:00"));
    Label1->setBuddy(Edit1);
    Edit1->setAccessibleName(Label1->text());

    ovCB_Toque = new QComboBox(this);
    ovCB_Toque->setObjectName(QStringLiteral("ovCB_Toque"));
    setAccessibleRole(ovCB_Toque, QAccessible::ComboBox);
    auto *comboStyle = new NarrowComboStyle;
    comboStyle->setParent(ovCB_Toque);
    ovCB_Toque->setStyle(comboStyle);
    ovCB_Toque->setEditable(true);
    ovCB_Toque->setInsertPolicy(QComboBox::NoInsert);
    ovCB_Toque->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")});
    ovCB_Toque->setCurrentText(QStringLiteral("01"));
    ovCB_Toque->setGeometry(d.rect(328, 14, 37, 21));

    Label3 = new QLabel(QStringLiteral("Toque:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(bold8);
    Label3->move(d.point(329, 0));
    Label3->adjustSize();
    // Qt names a combo box by its text on this desktop: the selector and
    // its text field (where the focus goes) are named by their label.
    Label3->setBuddy(ovCB_Toque);
    ovCB_Toque->setAccessibleName(Label3->text());
    ovCB_Toque->lineEdit()->setAccessibleName(Label3->text());

    // Tab goes Sair, OK, field, tone selector; hidden controls and the panel
    // take no focus.
    Panel1->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget *> order = {cmdSair, optOnOff, RadioButton1, txtAjuste, BitBtn1, Edit1, ovCB_Toque};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    BitBtn1->setFocus();

    // The saved time is in the first frame too. A restore that fails is
    // tried again after that frame, where its error is shown over the
    // window rather than before it.
    try {
        FormActivate();
    } catch (const std::exception &) {
        restoreAfterFirstFrame_ = true;
    }
    // Mapped only now, every control made and filled in (the fonts loaded,
    // most of what the start-up does): the first frame the window manager
    // shows is the whole window with the time and the saved departure time.
    // Mapped before, the window would show empty (black) for as long as the
    // fonts take to load, a quarter of a second on a desktop with many.
    show();
}

void TovF_Principal::connectHandlers()
{
    connectHandler(cmdSair, &QPushButton::clicked, this, &TovF_Principal::cmdSairClick);
    connectHandler(optOnOff, &QRadioButton::clicked, this, &TovF_Principal::optOnOffClick);
    connectHandler(RadioButton1, &QRadioButton::clicked, this, &TovF_Principal::RadioButton1Click);
    connectHandler(Timer1, &SecondTimer::timeout, this, &TovF_Principal::Timer1Timer);
    connectHandler(BitBtn1, &QPushButton::clicked, this, &TovF_Principal::BitBtn1Click);
}

// The one step after the first frame: what that frame does not show, and
// the restore of the saved time again if it failed before the frame, now
// with its error shown. It comes whether or not the window is ever
// activated (no window manager, or one that leaves the focus where it is),
// or OK would overwrite the saved time with the field's 18:00.
void TovF_Principal::afterFirstFrame()
{
    // Loads the banner's face now rather than on the alarm's path.
    Label2->adjustSize();
    // The window manager's frame is known by now. Moved again only if it
    // pokes out: some window managers misplace a window moved once mapped.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && !isMaximized() && !isMinimized() && !screen->availableGeometry().contains(frameGeometry()))
        keepOnScreen(frameGeometry().size());
    if (restoreAfterFirstFrame_) {
        restoreAfterFirstFrame_ = false;
        runHandler([this] { FormActivate(); });
    }
}

// At (622, 14) where the frame fits; on a smaller screen (or a scaled one)
// just far enough up and left to lie wholly inside the area panels leave
// free, or OK and the tone selector would be out of reach.
void TovF_Principal::keepOnScreen(QSize frame)
{
    const QRect wanted(QPoint(622, 14), frame);
    const QScreen *screen = QGuiApplication::primaryScreen();
    move(screen ? fitInside(screen->availableGeometry(), wanted) : wanted.topLeft());
}

void TovF_Principal::cmdSairClick() { close(); }

void TovF_Principal::optOnOffClick() { AlarmeLigado = 0; }

void TovF_Principal::RadioButton1Click()
{
    AlarmeLigado = 1;
    prepareBringToFront();
}

// The tick's tones sound after it returns: what comes after them (the
// clock's caption) runs when they end, and the next tick waits till then.
void TovF_Principal::Timer1Timer()
{
    if (closed_)
        return;
    const Recovery recovery = recover(txtAjuste->text(), UltimoAjuste);
    UltimoAjuste = recovery.time;
    if (recovery.replacement) {
        sound_.MessageBeep(0);
        txtAjuste->setText(*recovery.replacement);
    }

    const TTime now = clock_.time();
    if (shouldTakeOver(recovery.alarm, now, AlarmeLigado)) {
        // The tones go first: the speaker's thread starts the first one
        // while the takeover waits on the X server's replies, each a wake-up
        // that a busy machine may make wait a scheduler tick.
        Timer1->hold();
        sound_.play(tonesFor(ovCB_Toque->currentText()), [this] {
            showTime();
            Timer1->resume();
        });
        ovF_Principal->takeOverScreen();
        return;
    }
    if (tonesDueSoon(recovery.alarm, now, AlarmeLigado))
        sound_.prepare();
    showTime();
}

void TovF_Principal::showTime() { Relogio->setText(TimeToStr(clock_.time())); }

void TovF_Principal::takeOverScreen()
{
    const bool first = !takeover_.takenOver;
    paintBackground(Panel1, Qt::red);
    paintBackground(Relogio, Qt::red);
    placeExitButton(); // and the banner
    Label2->setVisible(true);
    cmdSair->setVisible(true);
    // Read once, decided, then only sent: the move to the user's X screen,
    // the workspace and the unroll before the hints change, Qt's own
    // requests, then the window manager's.
    const QtWindow qt = asQtHoldsIt();
    WindowReading seen = readWindow(*this, planReading(takeover_, qt));
    askSway(seen);
    const TakeoverRequests asks = decideTakeover(seen, takeover_, qt);
    takeover_ = asks.next;
    if (asks.moveToScreen)
        moveToXScreen(*this, *asks.moveToScreen);
    sendRequests(*this, seen, asks.beforeHints);
    if (asks.stayOnTop)
        stayOnTop();
    askQt(asks);
    takeFocus(first, asks.active);
    if (!keyBurstGuard_)
        keyBurstGuard_ = new KeyBurstGuard(*this);
    sendRequests(*this, seen, asks.requests);
    sendSway(asks);
    // The window managers answered the activation 16-60 ms after it here,
    // 53 ms with their cores busy; a later answer waits for the next tick.
    if (asks.lookAgainSoon)
        QTimer::singleShot(250, this, &TovF_Principal::lookAgain);
}

// sway's part of the reading, on the X window sway shows.
void TovF_Principal::askSway(WindowReading &seen)
{
    if (sway_ && seen.x11 && seen.window)
        seen.sway = sway_->view(seen.window);
}

// After the X11 requests, which sway's commands then find made.
void TovF_Principal::sendSway(const TakeoverRequests &asks)
{
    if (sway_ && !asks.swayCommands.isEmpty())
        sway_->run(asks.swayCommands);
}

// A window manager has come to manage the screen, or the program has just
// started: the window shown again where no window manager holds it. True
// once nothing more is to be looked at.
bool TovF_Principal::keepShown()
{
    if (closed_)
        return true;
    const QtWindow qt = asQtHoldsIt();
    const WindowReading seen = readWindow(*this, ReadingPlan{});
    const KeepShownRequests asks = decideKeepShown(seen, qt);
    sendRequests(*this, seen, asks.requests);
    return asks.held;
}

// The takeover's second look (decideSecondLook). Never meets a closed window,
// nor a takeover the next tick has made fullscreen already: there it asks
// nothing.
void TovF_Principal::lookAgain()
{
    if (closed_)
        return;
    const QtWindow qt = asQtHoldsIt();
    const WindowReading seen = readWindow(*this, planReading(takeover_, qt));
    const TakeoverRequests asks = decideSecondLook(seen, takeover_, qt);
    takeover_ = asks.next;
    askQt(asks);
    sendRequests(*this, seen, asks.requests);
}

// Told to the window system on the window as it is: re-creating it (what
// setWindowFlag does) would flicker and delay the first tone by several ms.
void TovF_Principal::stayOnTop()
{
    overrideWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    if (QWindow *handle = windowHandle())
        handle->setFlags(windowFlags());
    askForTitleAndBorder(*this);
}

QtWindow TovF_Principal::asQtHoldsIt() const
{
    const Qt::WindowStates state = windowState();
    QtWindow qt;
    qt.onTop = windowFlags() & Qt::WindowStaysOnTopHint;
    qt.minimised = state & Qt::WindowMinimized;
    qt.maximised = state & Qt::WindowMaximized;
    qt.fullScreen = state & Qt::WindowFullScreen;
    qt.hidden = isHidden();
    qt.active = isActiveWindow();
    return qt;
}

// The window state the decision wants, the window shown with it.
void TovF_Principal::askQt(const TakeoverRequests &asks)
{
    if (!asks.qtState)
        return;
    const QtWindow &qt = *asks.qtState;
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    state |= qt.minimised ? Qt::WindowMinimized : Qt::WindowNoState;
    state |= qt.maximised ? Qt::WindowMaximized : Qt::WindowNoState;
    state |= qt.fullScreen ? Qt::WindowFullScreen : Qt::WindowNoState;
    setWindowState(state);
    show();
}

// A key the user is typing elsewhere as the focus arrives lands on the panel,
// which does nothing with it: not on "Sair", OK, the field or the tone
// selector. Someone already typing in the field keeps it (leaving a
// half-typed field would only raise its refusal over the alarm).
void TovF_Principal::takeFocus(bool first, bool active)
{
    if (!active || (first && focusWidget() != Edit1))
        Panel1->setFocus();
}

void TovF_Principal::comeForward()
{
    if (closed_)
        return;
    // Activated whatever Qt holds; taken over, maximised and on top as every
    // tick puts it.
    QtWindow qt = asQtHoldsIt();
    qt.active = false;
    WindowReading seen = readWindow(*this, planReading(takeover_, qt));
    askSway(seen);
    const TakeoverRequests asks =
        takeover_.takenOver ? decideTakeover(seen, takeover_, qt) : decideComeForward(seen, qt);
    takeover_ = asks.next;
    askQt(asks);
    sendRequests(*this, seen, asks.requests);
    sendSway(asks);
}

// (580, 580) unless that would cut the button off: on a small or scaled
// screen it would leave no way out of a window that stays on top. The
// banner goes where it is whole and clear of the button: in its own face
// where it fits the window's width, in a smaller size where it does not.
// Before the window covers the screen (the takeover's first step) the
// banner is sized for the screen and stays below the window, out of sight:
// the resize that covering brings places it.
void TovF_Principal::placeExitButton()
{
    // Qt rounds a scaled window's size to its own whole pixels, up as often
    // as down: there the last of them may lie half outside the window.
    const QSize area = devicePixelRatioF() > 1.0 ? size() - QSize(1, 1) : size();
    cmdSair->move(exitButtonPlace(area, cmdSair->size()));
    const bool covering = !cmdSair->isHidden();
    const QScreen *screen = this->screen();
    const int room = covering || !screen ? area.width() : screen->availableGeometry().width();
    QFont font = Label2->font();
    int pixels = 35;
    font.setPixelSize(pixels);
    const int designed = QFontMetrics(font).horizontalAdvance(Label2->text());
    if (designed > room) {
        pixels = std::max(6, pixels * room / designed);
        font.setPixelSize(pixels);
        while (pixels > 6 && QFontMetrics(font).horizontalAdvance(Label2->text()) > room)
            font.setPixelSize(--pixels);
    }
    if (Label2->font() != font)
        Label2->setFont(font);
    Label2->adjustSize(); // at once if done after start-up already
    Label2->move(covering ? bannerPlace(area, Label2->size(), cmdSair->geometry()) : QPoint(184, 350));
}

void TovF_Principal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (cmdSair && !cmdSair->isHidden()) // taken over: follow the maximised size
        placeExitButton();
}

void TovF_Principal::BitBtn1Click()
{
    StrToTime(Edit1->maskedText());
    AlarmeLigado = 1;
    // Armed: the takeover's names are asked now, not on the alarm's path.
    prepareBringToFront();
    const QString typed = Edit1->maskedText();
    try {
        GravarHora(departureFile_, typed);
        LerHora(departureFile_, [this](const QString &saved) { txtAjuste->setText(saved); });
    } catch (const EInOutError &) {
        // The alarm is armed by now: let it ring at the time just confirmed,
        // not at whatever hidden time it held before.
        txtAjuste->setText(typed);
        throw;
    }
}

void TovF_Principal::FormActivate()
{
    LerHora(departureFile_, [this](const QString &saved) {
        txtAjuste->setText(saved);
        Edit1->setMaskedText(saved);
    });
}

void TovF_Principal::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (firstFrameShown_)
        return;
    firstFrameShown_ = true;
    QTimer::singleShot(0, this, &TovF_Principal::afterFirstFrame);
}

// Every way of closing the window ends the program as "Sair" does: the last
// window closed ends the loop, and from here on no tick shows it again and
// no tone starts (the one sounding ends in its time).
void TovF_Principal::closeEvent(QCloseEvent *event)
{
    closed_ = true;
    Timer1->setEnabled(false);
    sound_.stop();
    QWidget::closeEvent(event);
}
