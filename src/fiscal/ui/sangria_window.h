#pragma once
// TfmSangria ("Sangria/Suprimento"): a cash withdrawal or supply with an optional free text.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "fiscal/ui/document_screen.h"
#include "platform/ui/mask_edit.h"

namespace orbidex {

class TfmSangria : public DocumentScreen {
    Q_OBJECT
  public:
    explicit TfmSangria(QWidget* owner);

    void btProcederClick();
    void cbTextoClick();

    MaskEdit* meValor;
    QRadioButton* rbSangria;
    QRadioButton* rbSuprimento;
    QCheckBox* cbTexto;
    QPlainTextEdit* memoTexto;
    QPushButton* btLimpar;
    QPushButton* btProceder;
    QPushButton* btSair;
};

}  // namespace orbidex
