#pragma once
// TfmRG ("Relatório Gerencial"): opens, fills and closes a management report; the barcode
// screen is reached from here.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "fiscal/ui/document_screen.h"
#include "fiscal/ui/document_widgets.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

class TfmRG : public DocumentScreen {
    Q_OBJECT
  public:
    explicit TfmRG(QWidget* owner);

    void btProcederClick();
    void btFinalizaRGClick();
    void btLimparClick();
    void btEnviarTextoClick();
    void btBarCodeClick();

    QComboBox* cbRG;
    QPushButton* btProceder;
    QPushButton* btFinalizaRG;
    QPlainTextEdit* memoTexto;
    QPushButton* btLimpar;
    QCheckBox* cbBmpPromo;
    MaskEdit* meNumBmpPromo;
    QPushButton* btEnviarTexto;
    QPushButton* btBarCode;
    QPushButton* btSair;

  protected:
    void FormShow() override;

  private:
    PromoBitmapControls* promo_;
};

}  // namespace orbidex
