// SPDX-License-Identifier: MIT
#pragma once
// The program's one window and its handlers.
#include "storage/FilePath.h"

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Clock;
class MaskEdit;
class SecondTimer;
class Sound;

class TovF_Principal : public QWidget {
    Q_OBJECT
public:
    // `departureFile` is where the departure time is kept; the program passes
    // the fixed file, tests their own.
    TovF_Principal(Clock &clock, Sound &sound, FilePath departureFile, QWidget *parent = nullptr);
    ~TovF_Principal() override;

    QFrame *Panel1;
    QLabel *Relogio;
    SecondTimer *Timer1;
    QLabel *Label1;
    QPushButton *cmdSair;
    QRadioButton *optOnOff;
    QRadioButton *RadioButton1;
    QLineEdit *txtAjuste;
    QPushButton *BitBtn1;
    QLabel *Label2;
    MaskEdit *Edit1;
    QComboBox *ovCB_Toque;
    QLabel *Label3;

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
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::uint8_t AlarmeLigado = 0;
    double UltimoAjuste = 0.0;

    void createComponents();
    void connectHandlers();
    void completeSetUp();
    void keepOnScreen(QSize frame);
    void takeOverScreen();
    void stayOnTop();
    bool maximiseAgain(bool asked);
    void takeFocus(bool first, bool active);
    void placeExitButton();
    void activateOnce();
    void windowActivated();
    void dropKeyBurst();
    bool keyBurstGoesOn(const QKeyEvent &key);

    Clock &clock_;
    Sound &sound_;
    const FilePath departureFile_;
    bool activated_ = false;
    bool setUpComplete_ = false;
    bool fullScreen_ = false;        // the takeover needs fullscreen on this window manager
    QElapsedTimer keyBurst_;         // valid while the keys of a burst are dropped
    unsigned long lastKeyTime_ = 0; // the window system's time of the last one, if it tells
};

// The one window, set when the program creates it.
extern TovF_Principal *ovF_Principal;
