#pragma once
// TfmMain: the home window. It shows what detection reports, opens the other screens and
// keeps the traffic viewer docked below itself.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "platform/dialogs.h"
#include "session/clock_display.h"
#include "session/detection.h"
#include "shell/ui/session.h"

namespace orbidex {

// A label that reports clicks (the speed icon).
class ClickableLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// "Editar Dados", "Enviar Dados" and "Gravar Usuário" need a printer model: detected, or
// chosen off-line.
extern const char* const kNoModelText;
// btCheques' tooltip: why it is greyed on most models.
extern const char* const kChequesHint;

// The screens the main window's buttons open (those that exist).
enum class Screen {
    Programacao,   // btProgramacao
    PrgLote,       // btProgLote
    Intervencao,   // btIntervencao
    GravaUSR,      // btGravaUSR
    Fiscal,        // btFiscal
    Status,        // btStatus
    Sensores,      // btSensores
    Cheques,       // btCheques
    Relatorios,    // btRelatorios
    Visualizacao,  // btVisualizarCOM
};

// Asked when the main window closes while printer work runs.
inline constexpr const char* kExitQuestion =
    "Há uma operação em andamento com a impressora. Interromper e sair?";

class TfmMain : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Registers a screen for its button (it is shown and hidden by the button).
    void SetScreen(Screen screen, QWidget* window);
    QWidget* ScreenWindow(Screen screen) const { return screens_.value(screen); }

    // Start-up completion: the settings, then the detection thread.
    void CompleteStartup();
    // Stops and frees the detection thread (exit, and before a new one starts).
    void StopDetection();
    ThreadTestaImpr* Detection() const { return detection_.get(); }

    // Handlers.
    void btSearchPrinterClick();
    void cbModeloChange();
    void imgSerialSpeedClick();
    void SpeedClick(int speed);
    void TimerHoraPCTimer();
    void cbHorarioVeraoVigenteClick();
    void btVisualizarCOMClick();
    void btSairClick();
    void OpenScreen(Screen screen);

    // Controls (the names of the original form).
    QLabel* Label8;
    QLabel* lbVersion;
    QLabel* lbTipoPorta;
    QLabel* lbPorta;
    QLabel* lbSpeed;
    ClickableLabel* imgSerialSpeed;
    QComboBox* cbModelo;
    QPushButton* btSearchPrinter;
    QPushButton* btProgLote;
    QPushButton* btProgramacao;
    QPushButton* btVisualizarCOM;
    QPushButton* btIntervencao;
    QPushButton* btGravaUSR;
    QPushButton* btFiscal;
    QPushButton* btStatus;
    QPushButton* btSensores;
    QPushButton* btCheques;
    QPushButton* btRelatorios;
    QPushButton* btSair;
    QPushButton* btAjuda;  // "?": the guide at the main window's section (as F1)
    QCheckBox* cbHorarioVeraoVigente;
    QLabel* LedRed;
    QLabel* LedYellow;
    QLabel* LedGreen;
    QLabel* StatusBar;  // the status bar's one panel
    QMenu* PopupMenu1;
    QTimer* TimerHoraPC;

    // What the screens see of the application.
    Session* GetSession() { return &session_; }

  signals:
    // Every TimerHoraPC tick: the texts of lbHoraPC, lbHoraImpr and lbDiferenca (also
    // passed to the screens through the session).
    void clockTexts(const QString& pc, const QString& printer, const QString& difference);

  protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class MainWindowObserver;
    void BuildControls();
    // True when nothing runs on the printer, or the operator agrees to stop it.
    bool ConfirmExit();
    // The finder of the screens' actions: a look by the detection thread now, waited for with
    // the window painting but taking no input; true when a printer answers afterwards.
    bool LookForPrinterNow();
    void ApplyIndicators(const Indicators& indicators);
    void SetModelCombo(const QStringList& items, int selected, bool enabled);
    void FormPaint();

    Session session_;
    bool printerPresent_ = false;
    bool looking_ = false;
    std::unique_ptr<DetectionObserver> observer_;
    std::unique_ptr<ThreadTestaImpr> detection_;
    QMap<Screen, QPointer<QWidget>> screens_;
    QMap<Screen, QPushButton*> buttons_;
    QPoint lastPosition_;
    bool positionKnown_ = false;
};

}  // namespace orbidex
