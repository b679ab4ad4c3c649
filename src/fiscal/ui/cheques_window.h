#pragma once
// TfmCheques ("CHEQUES"): loads the printer's bank table from a text file and prints a cheque
// on the TR-20T and VEGA 3; ThreadCheque waits for the operator with red instructions.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <thread>

#include "fiscal/cheque.h"
#include "fiscal/ui/document_screen.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

class TfmCheques : public DocumentScreen {
    Q_OBJECT
  public:
    explicit TfmCheques(QWidget* mainWindow);
    ~TfmCheques() override;

    ChequeData Cheque() const;
    bool Printing() const { return worker_.joinable(); }
    // The bank table path: a bare name is taken from the c2k folder.
    std::string BankTablePath() const;

    void btOpenArqChequesClick();
    void btProcederClick();
    void btImprimirClick();
    void cbTextoAutentClick();
    void cbTxtVersoClick();
    void memoMSGChange();
    void btSairClick();
    void btCancelarClick();
    // Ends a print under way (hide, exit): CAN when a cheque waits for removal.
    void StopWorker();

    // ThreadCheque's pauses (tests shorten them).
    ChequeTimings timings;

    QTabWidget* PageControlCheque;
    QWidget* tabTabela;
    QWidget* tabImpressao;
    QLabel* Label1;
    QLineEdit* edArqCheques;
    QPushButton* btOpenArqCheques;
    QPushButton* btProceder;
    MaskEdit* meNumBanco;
    QLineEdit* edCidade;
    QDateEdit* dtpData;
    QLineEdit* edFavorecido;
    MaskEdit* meValor;
    QRadioButton* rbHorizontal;
    QRadioButton* rbVertical;
    QCheckBox* cbTextoAutent;
    QLineEdit* edTextoAutent;
    QCheckBox* cbTxtVerso;
    QPlainTextEdit* memoMSG;
    QPushButton* btImprimir;
    QLabel* lbMSG;
    QPushButton* btSair;

  signals:
    void chequeEnded(ChequeOutcome outcome);

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    void ShowMessage(const QString& text);
    void ThreadEnded(ChequeOutcome outcome);

    std::thread worker_;  // ThreadCheque
    StopSignal stop_;
    QString dialogFolder_;
};

}  // namespace orbidex
