#pragma once
// TfmFiscal, "Vendas e Comprovantes": the hub of the fiscal documents. It opens the document
// screens, issues the X reading, reads the printer's programming into the lists those screens
// offer (ConsoleTables), and holds the macro recorder and player.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "fiscal/ui/command_status.h"
#include "shell/ui/screen_window.h"
#include "fiscal/macro_player.h"
#include "platform/dialogs.h"

namespace orbidex {

class TfmFiscal : public ScreenWindow {
    Q_OBJECT
  public:
    explicit TfmFiscal(QWidget* mainWindow);
    ~TfmFiscal() override;

    // Handlers.
    void btLXClick();
    void btMacroRecClick();
    void btMacroPauseClick();
    void btMacroStopClick();
    void btMacroPlayClick();
    void btSairClick();
    void edLoopChange();
    void TimerLEDRECTimer();

    // Reads the lists when a printer is connected and they are not current, then runs `then`
    // (also when nothing had to be read). A reading in progress is not started twice.
    void ReadListsIfNeeded(std::function<void()> then = {});
    bool Reading() const { return reading_; }
    bool Playing() const { return player_ != nullptr; }
    // The lamp's colour now (white when off).
    QColor LampColor() const { return lampColor_; }

    QPushButton* btLX;
    QPushButton* btLMF;
    QPushButton* btBarCode;
    QPushButton* btAbreCF;
    QPushButton* btAbreCNF;
    QPushButton* btAbreCFBP;
    QPushButton* btRegistroCF;
    QPushButton* btRegistroCNF;
    QPushButton* btRegistroCFBP;
    QPushButton* btTotalizacao;
    QPushButton* btPagamento;
    QPushButton* btFechamento;
    QPushButton* btCancelamento;
    QPushButton* btAutenticacao;
    QPushButton* btAutenticacaoDigital;
    QPushButton* btSangria;
    QPushButton* btCCD;
    QPushButton* btRG;
    QPushButton* btMacroRec;
    QPushButton* btMacroPause;
    QPushButton* btMacroStop;
    QPushButton* btMacroPlay;
    QLineEdit* edLoop;
    QLabel* ledREC;
    QLabel* lbAguarde;
    // The last action's result, the document screens' included: their commands run while the
    // console is disabled, and the line is brought up to date when it is enabled again.
    CommandStatusLine* lbStatus;
    QPushButton* btSair;
    QTimer* TimerLEDREC;

    // The macro dialogs' settings (folder "b2k" of the application folder).
    FileDialogRequest sdSave;
    FileDialogRequest odOpen;

  protected:
    void FormShow() override;
    void FormHide() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    class Player;
    void BuildControls();
    void OpenDocumentScreen(const char* name, bool needsLists, int choice = 0);
    void SetBusy(bool busy);
    void PaintLamp(const QColor& color);
    void StopRecording();
    void PlayerEnded();
    void ResetMacroButtons();

    bool reading_ = false;
    bool busyX_ = false;
    bool lampPhase_ = false;
    QColor lampColor_;
    std::unique_ptr<Player> player_;
};

}  // namespace orbidex
