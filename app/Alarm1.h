// SPDX-License-Identifier: MIT
#pragma once
// The program's one window and its handlers.
#include "logic/TakeoverDecision.h"
#include "storage/FilePath.h"

#include <QWidget>
#include <cstdint>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Clock;
class KeyBurstGuard;
class MaskEdit;
class SecondTimer;
class Sound;
class SwayIpc;

class TovF_Principal : public QWidget {
    Q_OBJECT
public:
    // `departureFile` is where the departure time is kept; the program passes
    // the fixed file, tests their own. `sway`: sway's IPC, where the session
    // names one. The window shows itself as it is made.
    TovF_Principal(Clock &clock, Sound &sound, FilePath departureFile, SwayIpc *sway = nullptr,
                   QWidget *parent = nullptr);
    ~TovF_Principal() override;

    QFrame *Panel1 = nullptr;
    QLabel *Relogio = nullptr;
    SecondTimer *Timer1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdSair = nullptr;
    QRadioButton *optOnOff = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QLineEdit *txtAjuste = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label2 = nullptr;
    MaskEdit *Edit1 = nullptr;
    QComboBox *ovCB_Toque = nullptr;
    QLabel *Label3 = nullptr;

    std::uint8_t alarmeLigado() const { return AlarmeLigado; }

    // The user started the program again while it runs: this window comes
    // to the front as it is, un-minimised; a taken-over one stays so.
    void comeForward();

public slots:
    void cmdSairClick();
    void optOnOffClick();
    void RadioButton1Click();
    void Timer1Timer();
    void BitBtn1Click();
    void FormActivate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    std::uint8_t AlarmeLigado = 0;
    double UltimoAjuste = 0.0;

    void createComponents();
    void connectHandlers();
    void afterFirstFrame();
    void keepOnScreen(QSize frame);
    void takeOverScreen();
    bool keepShown();
    void lookAgain();
    void showTime();
    void stayOnTop();
    QtWindow asQtHoldsIt() const;
    void askQt(const TakeoverRequests &asks);
    void takeFocus(bool first, bool active);
    void placeExitButton();
    void askSway(WindowReading &seen);
    void sendSway(const TakeoverRequests &asks);

    Clock &clock_;
    Sound &sound_;
    SwayIpc *const sway_;
    const FilePath departureFile_;
    bool firstFrameShown_ = false;
    bool restoreAfterFirstFrame_ = false; // the restore before the first frame failed
    // Closed for good: no tick and no running copy's request shows it again.
    bool closed_ = false;
    KeyBurstGuard *keyBurstGuard_ = nullptr; // made at the first takeover
    TakeoverState takeover_; // what the takeover's earlier ticks asked and saw
};

// The one window, set when the program creates it.
extern TovF_Principal *ovF_Principal;
