/*
 * Declares a tabbed voucher window with a click handler for each action and a page-change handler
 * beside them. The const methods return their results by value, so what a caller receives no
 * longer depends on the controls. The controls themselves are public raw pointers, and the class
 * declares no destructor that would delete them.
 */
#pragma once
// TfmCCD ("Comprovante de Crédito e Débito"): emission of a credit/debit voucher for a payment
// of the last coupon, its text and closing, the copies of further instalments, reprint and
// reversal.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "commands/fiscal.h"
#include "fiscal/documents.h"
#include "fiscal/ui/document_screen.h"
#include "fiscal/ui/document_widgets.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

class TfmCCD : public DocumentScreen {
    Q_OBJECT
  public:
    explicit TfmCCD(QWidget* owner);

    VoucherEmission Emission() const;
    ConsumerData FirstConsumer() const;
    ConsumerData SecondConsumer() const;

    void btEmiteCCDClick();
    void btFinalizaCCDClick();
    void btLimparClick();
    void btEnviarTextoClick();
    void btEmitirViaAdicionalClick();
    void btReimpressaoClick();
    void btEstornoClick();
    void PageChange(int index);

    // Public on purpose of access: code outside the class can reach these controls directly, so
    // renaming or removing one can break callers elsewhere.
    QTabWidget* PageControl;
    QWidget* tabEmissao;
    QWidget* tabDemaisVias;
    QWidget* tabOutros;
    QComboBox* cbFPV;
    MaskEdit* meParcelas;
    MaskEdit* meCOO;
    MaskEdit* meValor;
    QCheckBox* cbDadosConsumidor1;
    QLineEdit* edCPF_CNPJ;
    QLineEdit* edNome;
    QLineEdit* edEndereco;
    QPushButton* btProceder;
    QPushButton* btFinalizaCCD;
    QPlainTextEdit* memoTexto;
    QPushButton* btLimpar;
    QCheckBox* cbBmpPromo;
    MaskEdit* meNumBmpPromo;
    QPushButton* btEnviarTexto;
    QCheckBox* cbDadosConsumidor2;
    QLineEdit* edCPF_CNPJ2;
    QLineEdit* edNome2;
    QLineEdit* edEndereco2;
    QPushButton* btEmitirViaAdicional;
    QPushButton* btFechaCCDAdicional;
    QPushButton* btReimpressao;
    MaskEdit* meCOOEst;
    QPushButton* btEstorno;
    QPushButton* bt2Via;
    QPushButton* btSair;

  protected:
    void FormShow() override;

  private:
    // Private, unlike the controls above, so only this class can use it. It is a plain pointer
    // that the class never deletes in a destructor of its own.
    PromoBitmapControls* promo_;
};

}  // namespace orbidex
