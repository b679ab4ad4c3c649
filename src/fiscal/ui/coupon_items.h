#pragma once
// The item screens of the fiscal console: TfmVendaItem (fiscal coupon) and
// TfmRegistroItemCFBP (passenger ticket), each with a second tab for a surcharge or discount
// on an item already sold.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "fiscal/ui/coupon_screen.h"

namespace orbidex {

// The tax choice (ICMS or ISSQN) and its two lists in the same place.
class TaxChoice : public QWidget {
    Q_OBJECT
  public:
    explicit TaxChoice(QWidget* parent);
    void Load();               // from ConsoleTables
    std::string Code() const;  // of the visible list
    void ResetLists();         // first ICMS entry, no ISSQN entry

    QRadioButton* rbICMS;
    QRadioButton* rbVinc;
    QComboBox* cbSTICMS;
    QComboBox* cbSTISSQN;

  private:
    QStackedWidget* stack_;
    std::vector<ConsoleEntry> icms_, issqn_;
};

// The second tab of both item screens.
class SoldItemTab : public QWidget {
    Q_OBJECT
  public:
    explicit SoldItemTab(QWidget* parent);
    MaskEdit* meItem;
    AdjustmentBox* adjustment2;
    QPushButton* btEnviarAcreDescItem;
};

class TfmVendaItem : public CouponScreen {
    Q_OBJECT
  public:
    TfmVendaItem();

    void btVenderItemClick();
    void btEnviarAcreDescItemClick();
    void btLimparVendaClick();
    void rbDescClick();
    void meQtdeProxItemChange();
    void rbQtdeDefaultClick();

    QTabWidget* pageControl;
    QRadioButton* rbDesc1L;
    QRadioButton* rbDescCompleta;
    QLineEdit* edCodigo;
    QLineEdit* edDescricao;
    TaxChoice* tax;
    MaskEdit* meValor;
    MaskEdit* meQuantidade;
    QComboBox* cbUnidade;
    AdjustmentBox* adjustment;
    QCheckBox* cbLegendaINMETRO;
    QWidget* gbCalculo;
    QRadioButton* rbCalculoDefault;
    QRadioButton* rbArredondamento;
    QRadioButton* rbTruncamento;
    QWidget* gbDecimais;
    QRadioButton* rbQtdeDefault;
    QRadioButton* rbQtdeProgramavel;
    MaskEdit* meQtdeProxItem;
    QPushButton* btLimparVenda;
    QPushButton* btVenderItem;
    SoldItemTab* soldItem;
    QPushButton* btSair;

  protected:
    void FormShow() override;

  private:
    char PrinterQuantityDigit() const;
};

class TfmRegistroItemCFBP : public CouponScreen {
    Q_OBJECT
  public:
    TfmRegistroItemCFBP();

    void btVenderItemClick();
    void btEnviarAcreDescItemClick();
    void btLimparVendaClick();

    QTabWidget* pageControl;
    QLineEdit* edDescricao;
    TaxChoice* tax;
    MaskEdit* meValor;
    AdjustmentBox* adjustment;
    QPushButton* btLimparVenda;
    QPushButton* btVenderItem;
    SoldItemTab* soldItem;
    QPushButton* btSair;

  protected:
    void FormShow() override;
};

}  // namespace orbidex
