#pragma once
// TfmLMF ("Leitura da Memória Fiscal"): the fiscal memory reading by CRZ or by date, complete
// or summarised, printed or streamed into a text file. The reading runs on the printer queue
// with a progress line and "Cancelar" when it goes to a file.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "shell/ui/screen_window.h"
#include "platform/ui/mask_edit.h"
#include "readings/streamed_reading.h"
#include "readings/ui/progress_panel.h"

namespace orbidex {

class Session;

class TfmLMF : public ScreenWindow {
    Q_OBJECT
  public:
    TfmLMF(Session* session, QWidget* owner);

    void rbClick();
    void btContinuarClick();
    void btSairClick();
    bool Running() const { return running_; }

    QRadioButton* rbCRZ;
    QRadioButton* rbData;
    MaskEdit* meCRZ_i;
    MaskEdit* meCRZ_f;
    QDateEdit* dtpData_i;
    QDateEdit* dtpData_f;
    QLabel* lbA1;
    QLabel* lbA2;
    QCheckBox* cbLeitResumida;
    QCheckBox* cbLeituraEmArquivo;
    QPushButton* btContinuar;
    QPushButton* btSair;
    ReadingProgressPanel* pnProgresso;

  signals:
    // The reading has ended and its message (if any) has been answered.
    void readingDone();

  protected:
    void FormShow() override;
    void FormHide() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Finished();

    QPointer<Session> session_;
    std::shared_ptr<ReadingProgress> progress_;
    bool running_ = false;
};

}  // namespace orbidex
