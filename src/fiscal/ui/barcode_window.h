#pragma once
// TfmBarcode ("Impressão de Código de Barras"): a horizontal or vertical barcode inside an
// open management report; reached from the management report screen and the console.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "fiscal/ui/document_screen.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

class TfmBarcode : public DocumentScreen {
    Q_OBJECT
  public:
    explicit TfmBarcode(QWidget* owner);

    int Symbology() const;  // index in kSymbologies

    void RadioGroupClick(int index);
    void UpDown1Click(int step);
    void UpDown2Click(int step);
    void edLarguraExit();
    void edAlturaExit();
    void cbBarcodeVertClick();
    void btEnviarClick();

    QGroupBox* RadioGroup;
    QButtonGroup* symbologies;
    MaskEdit* meString;
    QLineEdit* edLargura;
    QWidget* UpDown1;
    QLineEdit* edAltura;
    QWidget* UpDown2;
    QCheckBox* cbImprimeTexto;
    QCheckBox* cbBarcodeVert;
    QPlainTextEdit* MemoTextoVert;
    QPushButton* btLimparTextoVert;
    QPushButton* btEnviar;
    QPushButton* btSair;

  protected:
    void FormShow() override;
};

}  // namespace orbidex
