#pragma once
// The screens that finish a document: TfmCancelamento, TfmTotalizacao, TfmPagamento and
// TfmFechamento.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "fiscal/ui/coupon_screen.h"

namespace orbidex {

class TfmCancelamento : public CouponScreen {
    Q_OBJECT
  public:
    TfmCancelamento();
    void btProcederClick();

    QRadioButton* rbItem;
    QRadioButton* rbParcialItem;
    QRadioButton* rbADItem;
    QRadioButton* rbCF;
    QRadioButton* rbAcrescSubt;
    QRadioButton* rbDescSubt;
    MaskEdit* meItem;
    MaskEdit* meQtdeItem;
    QPushButton* btProceder;
    QPushButton* btSair;

  protected:
    void FormShow() override;

  private:
    void UpdateFields();
};

class TfmTotalizacao : public CouponScreen {
    Q_OBJECT
  public:
    TfmTotalizacao();
    void btProcederClick();

    AdjustmentBox*
        adjustment;  // rbNenhum, rbAcrescimo, rbDesconto, rbValor, rbPorcentagem, meAcresDesc
    QPushButton* btProceder;
    QPushButton* btSair;
};

// "Não Vinc." / "Vinc." and the two method lists in the same place.
class MethodChoice : public QWidget {
    Q_OBJECT
  public:
    MethodChoice(QWidget* parent, const char* otherRadio, const char* linkedRadio,
                 const char* otherList, const char* linkedList);
    void Load();
    std::string Code() const;
    // Why no method can be sent (the visible list is empty or nothing is chosen), or "".
    std::string Missing() const;
    void SelectFirst();
    void ClearSelection();

    QRadioButton* rbNVinc;
    QRadioButton* rbVinc;
    QComboBox* cbFPNV;
    QComboBox* cbFPV;

  private:
    QStackedWidget* stack_;
    std::vector<ConsoleEntry> other_, linked_;
};

class TfmPagamento : public CouponScreen {
    Q_OBJECT
  public:
    TfmPagamento();
    void btProcederClick();
    void btEstornoClick();
    void btLimparPagamentoClick();
    // The balance shown: sign and 12 digits.
    void SetSaldo(char sign, const std::string& digits);

    QTabWidget* pageControl;
    MethodChoice* emission;  // rbNVinc / rbVinc, cbFPNV / cbFPV
    MaskEdit* meValorFP;
    MaskEdit* meSaldo;
    QLineEdit* edTextoAdicional;
    QPushButton* btLimparPagamento;
    QPushButton* btProceder;
    MethodChoice* cancelled;  // rbFPNV1 / rbFPV1, cbFPNV1 / cbFPV1
    MethodChoice* replacing;  // rbFPNV2 / rbFPV2, cbFPNV2 / cbFPV2
    MaskEdit* meValorEst;
    QCheckBox* cbTexto;
    QPlainTextEdit* memoTexto;
    QPushButton* btLimpar;
    QPushButton* btEstorno;
    QPushButton* btSair;

  protected:
    void FormShow() override;
};

class TfmFechamento : public CouponScreen {
    Q_OBJECT
  public:
    TfmFechamento();
    void btProcederClick();

    QPlainTextEdit* memoMSG;
    QPushButton* btLimparVenda;
    QCheckBox* cbCFAdicional;
    QCheckBox* cbBmpPromo;
    QLineEdit* meNumBmpPromo;
    QPushButton* btProceder;
    QPushButton* btSair;

  protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orbidex
