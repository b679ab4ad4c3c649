#pragma once
// TfmAutenticacaoDigital ("Autenticação Digital de Documentos"): the operator types the 40
// hexadecimal characters of a printed digital authentication in its nine fields and sees the
// CNPJ, COO and final emission date it holds. Nothing is sent to the printer.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "shell/ui/screen_window.h"

namespace orbidex {

class TfmAutenticacaoDigital : public ScreenWindow {
    Q_OBJECT
  public:
    explicit TfmAutenticacaoDigital(QWidget* owner);

    void MaskEditChange(int index);  // MaskEdit1Change ... MaskEdit9Change
    void btProcederClick();
    void btSairClick();

    std::array<QLineEdit*, 9> MaskEdits{};  // MaskEdit1 ... MaskEdit9
    QLabel* lbCNPJ;
    QLabel* lbCOO;
    QLabel* lbDataEmissao;
    QPushButton* btProceder;
    QPushButton* btSair;

  protected:
    void FormShow() override;

  private:
    void ClearResults();
};

}  // namespace orbidex
