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
#include "storage/ArquivoHora.h"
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

TovF_Principal *ovF_Principal = nullptr;

namespace {

// The window's light blue (an inactive caption's gradient) and the button face.
const QColor windowColour(215, 228, 242);
const QColor panelColour(240, 240, 240);

QFont faceFont(const char *family, int pixels, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont bold8() { return faceFont("MS Sans Serif", 11, true); }

void paintBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Window) == color && widget->autoFillBackground())
        return;
    palette.setColor(QPalette::Window, color);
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

TovF_Principal::TovF_Principal(Clock &clock, Sound &sound, FilePath departureFile, QWidget *parent)
    : QWidget(parent, Qt::Window), clock_(clock), sound_(sound), departureFile_(std::move(departureFile))
{
    ovF_Principal = this;
    // No window menu (Qt would add one to a window that may be closed); the
    // caption itself is asked for once the window exists (see create()).
    overrideWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                        Qt::WindowCloseButtonHint);
    createComponents();
    connectHandlers();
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
    setWindowTitle(QStringLiteral("Ponto Eletrônico"));
    setFont(faceFont("MS Sans Serif", 11, false));
    paintBackground(this, windowColour);
    // Outer 384 x 221 with a 4-pixel border and a 19-pixel caption.
    resize(376, 194);
    keepOnScreen(QSize(384, 221));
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
    // Mapped before its controls are made: the window manager frames and
    // maps the window while the fonts load and the controls are laid out,
    // and the first frame, drawn once they are done, has all of them.
    // Measured (bench, three quiet runs): 1.02 times the bare window's
    // start-up to the first frame instead of 1.11. A control made from
    // here on is shown one by one; the hidden ones are hidden on purpose.
    // Nothing draws before the event loop runs, and until then nothing but
    // this constructor touches the controls (resizeEvent looks for cmdSair).
    show();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(87, 8, 177, 73);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    paintBackground(Panel1, panelColour);

    // Opaque in the panel's colour (and red with it), so the label repaints
    // alone each second, not the panel behind it.
    Relogio = new QLabel(QStringLiteral("09:30:15"), Panel1);
    Relogio->setObjectName(QStringLiteral("Relogio"));
    Relogio->setGeometry(19, 16, 134, 41);
    Relogio->setFont(faceFont("MS Sans Serif", 32, true));
    Relogio->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    paintBackground(Relogio, panelColour);
    Panel1->show(); // and the clock in it

    Timer1 = new SecondTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    Label1 = new QLabel(QStringLiteral("Horário da saída:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(bold8());
    Label1->move(62, 101);
    Label1->adjustSize();
    Label1->show();

    cmdSair = new QPushButton(QStringLiteral("Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setGeometry(208, 192, 161, 25);
    cmdSair->setVisible(false);
    cmdSair->setAutoDefault(true);

    optOnOff = new QRadioButton(QStringLiteral("Desligado"), this);
    optOnOff->setObjectName(QStringLiteral("optOnOff"));
    optOnOff->setGeometry(296, 120, 65, 17);
    optOnOff->setChecked(true);
    optOnOff->setVisible(false);

    RadioButton1 = new QRadioButton(QStringLiteral("Ligado"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(296, 144, 57, 17);
    RadioButton1->setVisible(false);

    txtAjuste = new QLineEdit(QStringLiteral("14:15:00"), this);
    txtAjuste->setObjectName(QStringLiteral("txtAjuste"));
    txtAjuste->setGeometry(288, 56, 49, 21);
    txtAjuste->setVisible(false);

    QIcon ok(picture(QStringLiteral(":/ok.bmp")));
    ok.addPixmap(picture(QStringLiteral(":/ok@2x.bmp"), 2.0));
    BitBtn1 = new QPushButton(ok, QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(233, 120, 60, 22);
    BitBtn1->setIconSize(QSize(20, 20));
    BitBtn1->setFont(bold8());
    // Enter presses the focused button, as Space does.
    BitBtn1->setAutoDefault(true);
    BitBtn1->show();

    Label2 = new QLabel(QStringLiteral("Horário da Saída no Ponto Eletrônico!"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(faceFont("Impact", 35, true));
    QPalette black = Label2->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Label2->setPalette(black);
    Label2->move(184, 350);
    Label2->setVisible(false);

    // The field shows its refusal where the program shows every error.
    auto *application = qobject_cast<Application *>(QCoreApplication::instance());
    Edit1 = new MaskEdit(sound_, application->errorDisplay(), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(64, 120, 41, 21);
    Edit1->setFont(bold8());
    Edit1->setMaskedText(QStringLiteral("18:00"));
    Edit1->show();

    ovCB_Toque = new QComboBox(this);
    ovCB_Toque->setObjectName(QStringLiteral("ovCB_Toque"));
    auto *comboStyle = new NarrowComboStyle;
    comboStyle->setParent(ovCB_Toque);
    ovCB_Toque->setStyle(comboStyle);
    ovCB_Toque->setEditable(true);
    ovCB_Toque->setInsertPolicy(QComboBox::NoInsert);
    ovCB_Toque->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")});
    ovCB_Toque->setCurrentText(QStringLiteral("01"));
    ovCB_Toque->setGeometry(328, 14, 37, 21);
    ovCB_Toque->show();

    Label3 = new QLabel(QStringLiteral("Toque:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(bold8());
    Label3->move(329, 0);
    Label3->adjustSize();
    Label3->show();

    // Tab goes Sair, OK, field, tone selector; hidden controls and the panel
    // take no focus.
    Panel1->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget *> order = {cmdSair, optOnOff, RadioButton1, txtAjuste, BitBtn1, Edit1, ovCB_Toque};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    BitBtn1->setFocus();
}

void TovF_Principal::connectHandlers()
{
    connectHandler(cmdSair, &QPushButton::clicked, this, &TovF_Principal::cmdSairClick);
    connectHandler(optOnOff, &QRadioButton::clicked, this, &TovF_Principal::optOnOffClick);
    connectHandler(RadioButton1, &QRadioButton::clicked, this, &TovF_Principal::RadioButton1Click);
    connectHandler(Timer1, &SecondTimer::timeout, this, &TovF_Principal::Timer1Timer);
    connectHandler(BitBtn1, &QPushButton::clicked, this, &TovF_Principal::BitBtn1Click);
}

// The one step after the first frame: what that frame does not show, then
// the one restore of the saved time. Before the frame it would only compete
// with the X server and the window manager for the processor. It comes
// whether or not the window is ever activated (no window manager, or one
// that leaves the focus where it is), or OK would overwrite the saved time
// with the field's 18:00; a window started minimised has it when first
// restored.
void TovF_Principal::afterFirstFrame()
{
    // Loads the banner's face now rather than on the alarm's path.
    Label2->adjustSize();
    // The window manager's frame is known by now. Moved again only if it
    // pokes out: some window managers misplace a window moved once mapped.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && !isMaximized() && !isMinimized() && !screen->availableGeometry().contains(frameGeometry()))
        keepOnScreen(frameGeometry().size());
    runHandler([this] { FormActivate(); });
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

    if (shouldTakeOver(recovery.alarm, clock_.time(), AlarmeLigado)) {
        ovF_Principal->takeOverScreen();
        Timer1->hold();
        sound_.play(tonesFor(ovCB_Toque->currentText()), [this] {
            showTime();
            Timer1->resume();
        });
        return;
    }
    if (tonesDueSoon(recovery.alarm, clock_.time(), AlarmeLigado))
        sound_.prepare();
    showTime();
}

void TovF_Principal::showTime() { Relogio->setText(TimeToStr(clock_.time())); }

void TovF_Principal::takeOverScreen()
{
    const bool first = !takeover_.takenOver;
    paintBackground(Panel1, Qt::red);
    paintBackground(Relogio, Qt::red);
    placeExitButton();
    Label2->adjustSize(); // at once if done after start-up already
    Label2->setVisible(true);
    cmdSair->setVisible(true);
    // Read once, decided, then only sent: the workspace and the unroll
    // before the hints change, Qt's own requests, then the window manager's.
    const QtWindow qt = asQtHoldsIt();
    const WindowReading seen = readWindow(*this, planReading(takeover_, qt));
    const TakeoverRequests asks = decideTakeover(seen, takeover_, qt);
    takeover_ = asks.next;
    sendRequests(*this, seen, asks.beforeHints);
    if (asks.stayOnTop)
        stayOnTop();
    askQt(asks);
    takeFocus(first, asks.active);
    if (!keyBurstGuard_)
        keyBurstGuard_ = new KeyBurstGuard(*this);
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
    const WindowReading seen = readWindow(*this, planReading(takeover_, qt));
    const TakeoverRequests asks =
        takeover_.takenOver ? decideTakeover(seen, takeover_, qt) : decideComeForward(seen, qt);
    takeover_ = asks.next;
    askQt(asks);
    sendRequests(*this, seen, asks.requests);
}

// (580, 580) unless that would cut the button off: on a small or scaled
// screen it would leave no way out of a window that stays on top.
void TovF_Principal::placeExitButton()
{
    cmdSair->move(exitButtonPlace(size(), cmdSair->size()));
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
