#pragma once
// TfmFitaDetalhe ("Fita Detalhe"): the detail tape printed ("Em Papel", in MIT) or downloaded
// into a text file ("Em Arquivo", with the document filter of TfmFiltrosMFD), on the worker
// threadLeituraMFD while threadAtualizaLed blinks the activity light. Downloads show a
// progress line and can be cancelled between chunks.
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <memory>

#include "shell/ui/screen_window.h"
#include "commands/downloads.h"
#include "platform/ui/mask_edit.h"
#include "readings/streamed_reading.h"
#include "readings/ui/progress_panel.h"

namespace orbidex {

class Session;

// "Filtros de Leitura da MFD": one check box per document type; keeps its marks between uses.
class TfmFiltrosMFD : public QDialog {
    Q_OBJECT
  public:
    TfmFiltrosMFD(QWidget* mainWindow, QWidget* parent);

    void btMarcarTodosClick();  // both glyph buttons: all on or all off by the sender
    void btContinuarClick();
    void btSairClick();
    // The DocumentFilter of the ticked boxes (position 9 stays '0').
    DocumentFilter Filter() const;

    std::array<QCheckBox*, 18> CheckBoxes{};  // CheckBox1 ... CheckBox18
    QToolButton* btMarcarTodos;
    QToolButton* btDesmarcarTodos;
    QPushButton* btContinuar;
    QPushButton* btSair;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QPointer<QWidget> main_;
};

class TfmFitaDetalhe : public ScreenWindow {
    Q_OBJECT
  public:
    TfmFitaDetalhe(Session* session, QWidget* mainWindow, QWidget* owner);

    void rbClick();
    void rbData2Click();
    void btContinuarClick();
    void btSairClick();
    bool Running() const { return running_; }

    QTabWidget* PageControl;
    QWidget* tabEmPapel;
    QWidget* tabEmArquivo;
    QLabel* LedAtividade;
    QRadioButton* rbCOO1;
    QRadioButton* rbData1;
    MaskEdit* meCOO_i1;
    MaskEdit* meCOO_f1;
    QDateEdit* dtpData_i1;
    QDateEdit* dtpData_f1;
    QLabel* lbA1a;
    QLabel* lbA1b;
    QRadioButton* rbCOO2;
    QRadioButton* rbData2;
    MaskEdit* meCOO_i2;
    MaskEdit* meCOO_f2;
    QDateEdit* dtpData_i2;
    QDateEdit* dtpData_f2;
    QLabel* lbA2a;
    QLabel* lbA2b;
    QPushButton* btContinuar;
    QPushButton* btSair;
    ReadingProgressPanel* pnProgresso;
    TfmFiltrosMFD* fmFiltrosMFD;
    QTimer* threadAtualizaLed;  // blinks LedAtividade while a run goes on

  signals:
    void readingDone();
    // The paper tab's availability has been settled after the screen was shown.
    void mitChecked();

  protected:
    void FormShow() override;
    void FormHide() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool FilteredDownload() const;
    void StartRun();  // threadLeituraMFD's creation: buttons off, the light blinking
    void EndRun();    // and its end
    void StartPaper(char selector, const std::string& start, const std::string& end);

    QPointer<QWidget> main_;
    QPointer<Session> session_;
    std::shared_ptr<ReadingProgress> progress_;
    bool running_ = false;
};

}  // namespace orbidex
