#pragma once
// TfmCNFNV ("Registro em Totalizador Não Fiscal"): amounts registered in a non-fiscal
// totalizer inside an open non-fiscal voucher.
#include <QComboBox>
#include <QRadioButton>

#include "fiscal/documents.h"
#include "fiscal/ui/document_screen.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

class TfmCNFNV : public DocumentScreen {
    Q_OBJECT
  public:
    explicit TfmCNFNV(QWidget* owner);

    // The record the screen's fields make.
    NonFiscalRegistration Registration() const;

    void btLimparClick();
    void btProcederClick();
    void AdjustmentChoiceClick();
    void UnitChoiceClick();

    QComboBox* cbCNFNV;
    MaskEdit* meValor;
    QRadioButton* rbNenhum;
    QRadioButton* rbAcrescimo;
    QRadioButton* rbDesconto;
    QRadioButton* rbValor;
    QRadioButton* rbPorcentagem;
    MaskEdit* meAcresDesc;
    QPushButton* btLimpar;
    QPushButton* btProceder;
    QPushButton* btSair;

  protected:
    void FormShow() override;
};

}  // namespace orbidex
