#pragma once
// The program's one window and its handlers.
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
    // `arquivoHora` is where the departure time is kept; the program passes
    // the fixed file, tests their own.
    TovF_Principal(Clock &clock, Sound &sound, QString arquivoHora, QWidget *parent = nullptr);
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
    double ultimoAjuste() const { return UltimoAjuste; }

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
    void resizeEvent(QResizeEvent *event) override;

private:
    std::uint8_t AlarmeLigado = 0;
    double UltimoAjuste = 0.0;

    void CriarComponentes();
    void CompletarComponentes();
    void AssumirTela();
    void PosicionarSair();
    void ManterNaTela(QSize moldura);
    void IgnorarTeclasEmCurso();
    void PrimeiraAtivacao();

    Clock &clock_;
    Sound &sound_;
    const QString arquivoHora_;
    bool ativada_ = false;
    bool completa_ = false;
    QElapsedTimer teclasIgnoradas_; // valid while the keys of a burst are dropped
    unsigned long ultimaTecla_ = 0; // the window system's time of the last one, if it tells
};

// The one window, set when the program creates it.
extern TovF_Principal *ovF_Principal;
