/*
 * Declares two windows on top of CouponScreen, from which they inherit the status line, the
 * "Aguarde..." label and the queued Send(). Their controls are public raw pointers, so code
 * outside the class can read and set them directly. The first window also holds a document choice
 * that is set from outside through a plain accessor.
 */
#pragma once
// The opening screens of the fiscal console: TfmAberturaCF_CNF (fiscal coupon or non-fiscal
// voucher) and TfmAberturaCFBP (passenger ticket).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include "fiscal/ui/coupon_screen.h"

namespace orbidex {

class TfmAberturaCF_CNF : public CouponScreen {
    Q_OBJECT
  public:
    TfmAberturaCF_CNF();

    // 1 fiscal coupon ("Abertura de CF"), 2 non-fiscal voucher ("Abertura de CNF").
    void SetDocumentChoice(int choice) { choice_ = choice; }
    int DocumentChoice() const { return choice_; }

    void btEnviarClick();

    QCheckBox* cbDadosConsumidor;
    QLineEdit* edCPF_CNPJ;
    QLineEdit* edNome;
    QLineEdit* edEndereco;
    QPushButton* btEnviar;
    QPushButton* btSair;

  protected:
    void FormHide() override;

  private:
    // Starts at the fiscal coupon, so the choice is valid even before SetDocumentChoice() is
    // called. The setter stores its argument as it is, so callers must pass 1 or 2.
    int choice_ = 1;
};

class TfmAberturaCFBP : public CouponScreen {
    Q_OBJECT
  public:
    TfmAberturaCFBP();

    void btEnviarClick();

    QLineEdit* edOrigem;
    QComboBox* comboUFOrigem;
    QLineEdit* edDestino;
    QComboBox* comboUFDest;
    QLineEdit* edTrajeto;
    QLineEdit* edPrestadora;
    QLineEdit* edPlataforma;
    QLineEdit* edPoltrona;
    MaskEdit* meData;
    QGroupBox* rgModalidade;
    // Draws nothing itself: a QButtonGroup only tracks which button is checked, while the group
    // box above is the visible frame.
    QButtonGroup* modalidade;
    QGroupBox* rgCategoria;
    QButtonGroup* categoria;
    QCheckBox* cbDadosPassageiro;
    QLineEdit* edRG;
    QLineEdit* edNome;
    QLineEdit* edEndereco;
    QPushButton* btEnviar;
    QPushButton* btSair;

  protected:
    void FormShow() override;
    void FormHide() override;

  private:
    void SelectStates(const QString& uf);
};

}  // namespace orbidex
