#pragma once
// TfmPrgLote ("Parâmetros de Iniciação da Impressora"): the data editor. Eight pages of
// programming items, each read from the printer and sent to it on its own; the items of a
// configuration file saved to and imported from ".c2k" files. Printer work runs on the shared
// printer job queue; the pages show "Aguarde..." meanwhile.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>

#include "shell/ui/screen_window.h"
#include "platform/dialogs.h"
#include "platform/ui/mask_edit.h"
#include "programming/editor_printer.h"
#include "programming/editor_record.h"

namespace orbidex {

// A string grid whose row 0 and column 0 are fixed (captions), as the editor's tables are. Row
// 0 shows as the header, which does not scroll away.
class EditorGrid : public QTableWidget {
    Q_OBJECT
  public:
    EditorGrid(const QString& name, int columns, int rows, QWidget* parent);
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    // Keys on a cell; return true when handled (the key then goes no further).
    std::function<bool(int row, int column, QKeyEvent* event)> keyHook;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TfmPrgLote : public ScreenWindow {
    Q_OBJECT
  public:
    explicit TfmPrgLote(QWidget* owner);

    // The editor's contents (every page) and their display.
    EditorContents Contents() const;
    void SetContents(const EditorContents& c);
    void SetPage(EditorPage page, const EditorContents& c);
    // Printer jobs of this screen queued or running.
    bool Busy() const { return busy_ > 0; }

    // Handlers.
    void btLerImprClick(EditorPage page);
    void btLerTodosClick();
    void btEviarAliqImprClick();
    void btPrograma1aFPVincClick();
    void btAdicionaFPClick();
    void btEnviarRGImprClick();
    void btEnviarCNFNVImprClick();
    void EnviarConfig1ImprClick();
    void EnviarConfigMITClick();
    void btEnviarConfDOCClick();
    void btEnviarHorarioVeraoClick();
    void btEnviarDecimaisClick();
    void btEnviarCalculoClick();
    void btEnviarOperadorClick();
    void btEnviarEmulacaoClick();
    void btEnviarClicheImprClick();
    void btLXClick();
    void btLimparTodasAliqClick();
    void btLimparAliqClick();
    void BitBtn3Click(bool focus = true);
    void btLimparRGClick(bool focus = true);
    void btLimparCNFNVClick(bool focus = true);
    void btLimparConfig1Click();
    void btPadraoConfig2Click();
    void btLimparClicheClick(bool focus = true);
    void btLimparTodosClick();
    void btSalvarClick();
    void btImportarClick();
    void btLogotipoClick(bool promotional);
    void btLerLogotipoClick();
    void btHelpClick(bool promotional);
    void btSairClick() { hide(); }
    void TabSheet3Show();
    void cbGuilhotinaClick();
    void TagButtonClick(QPushButton* button, const char* open, const char* close);

    // Controls (the names of the original form).
    QTabWidget* PageControl1;
    QWidget* tabAliq;
    EditorGrid* sgAliquotas;
    MaskEdit* meAliq;
    MaskEdit* meNumAliq;
    QCheckBox* cbVincISS;
    QPushButton* btEviarAliqImpr;
    QPushButton* btLerAliqImpr;
    QPushButton* btLimparTodasAliq;
    QPushButton* btLimparAliq;

    QWidget* tabFP;
    EditorGrid* sgFP;
    MaskEdit* mePrimFPVinc;
    QPushButton* btPrograma1aFPVinc;
    MaskEdit* meNumFP;
    QLineEdit* meDescFP;
    QPushButton* btAdicionaFP;
    QPushButton* btLerFPImpr;
    QPushButton* BitBtn3;

    QWidget* tabRG;
    EditorGrid* sgRG;
    MaskEdit* meNumRG;
    QLineEdit* meDescRG;
    QPushButton* btEnviarRGImpr;
    QPushButton* btLerRGImpr;
    QPushButton* btLimparRG;

    QWidget* tabCNFNV;
    EditorGrid* sgCNFNV;
    MaskEdit* meNumCNFNV;
    QLineEdit* meDescCNFNV;
    QPushButton* btEnviarCNFNVImpr;
    QPushButton* btLerCNFNVImpr;
    QPushButton* btLimparCNFNV;

    QWidget* tabConfig1;
    QLineEdit* edNomeAplicativo1;
    QLineEdit* edNomeSing;
    QLineEdit* edNomePlural;
    QLineEdit* edFracaoSing;
    QLineEdit* edFracaoPlural;
    QLineEdit* edIdentLoja;
    QPushButton* EnviarConfig1Impr;
    QPushButton* btLerConf1Impr;
    QPushButton* btLimparConfig1;
    QLineEdit* meNumBmpPromo;
    QPushButton* btEnviarBmpPromo;
    QPushButton* btPrepararPromo;  // "Preparar Logotipo..." for a promotional bitmap
    QPushButton* btHelp_promo;
    QLabel* lbMSGPromo;
    QGroupBox* PanelCalculo;
    QRadioButton* rbArredondamento;
    QRadioButton* rbTruncamento;
    QPushButton* btEnviarCalculo;

    QWidget* tabConfig2;
    QCheckBox* cbDescISSQN;
    QCheckBox* cbDescr1L;
    QCheckBox* cbDecimaisQtde;
    QCheckBox* cbDecimaisValor;
    QPushButton* EnviarConfigMIT;
    MaskEdit* meLinhaAcionGuilhotina;
    QCheckBox* cbClicheAntecip;
    MaskEdit* meSeparacaoDoc;
    QCheckBox* cbGuilhotina;
    QRadioButton* rbGuilhCorteParcial;
    QRadioButton* rbGuilhCorteTotal;
    QPushButton* btEnviarConfDOC;
    QCheckBox* cbHorarioVerao;
    QPushButton* btEnviarHorarioVerao;
    QLineEdit* meNCasasValores;
    QLineEdit* meNCasasQtdes;
    MaskEdit* meDescMoeda;
    QLabel* lbMoeda;
    QPushButton* btEnviarDecimais;
    QPushButton* btLerConf2Impr;
    QPushButton* btPadraoConfig2;

    QWidget* TabSheet3;
    QLineEdit* edRazao;
    QLineEdit* edNomeFantasia;
    QPlainTextEdit* memoEndereco;
    QLabel* lbColunas;
    QPushButton* btSublinhado;
    QPushButton* btNegrito;
    QPushButton* btExpandido;
    QPushButton* btExpandido1L;
    QPushButton* btCondensado;
    QPushButton* btLimparCliche;
    QPushButton* btLerClicheImpr;
    QPushButton* btLX;
    QPushButton* btEnviarClicheImpr;
    QPushButton* btLogotipo;
    QPushButton* btLerLogotipo;
    QPushButton* btPrepararLogo;  // "Preparar Logotipo..." from any picture
    QPushButton* btHelp;
    QLabel* lbMSG;

    QWidget* TabSheet4;
    QLineEdit* edOperador;
    QPushButton* btEnviarOperador;
    QRadioButton* rbISO;
    QRadioButton* rbCP850;
    QRadioButton* rbAbicomp;
    QRadioButton* rbCP437;
    QRadioButton* rbTR05;
    QRadioButton* rbTR03;
    QPushButton* btEnviarEmulacao;
    QPushButton* btLerOperadorEmulacao;

    QPushButton* btImportar;
    QPushButton* btSalvar;
    QPushButton* btLerTodos;
    QPushButton* btLimparTodos;
    QPushButton* btSair;
    QLabel* lbAguarde;
    QLabel* lbResultado;  // how the last save ended

    // The kept owner CNPJ (register 090).
    QString OwnerCnpj() const { return QString::fromStdString(ownerCnpj_); }

  signals:
    void jobsDone();  // the last queued printer job of this screen has reported back

  protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildTaxPage();
    void BuildPaymentPage();
    void BuildNamePage(bool reports);
    void BuildConfig1Page();
    void BuildConfig2Page();
    void BuildHeaderPage();
    void BuildOperatorPage();
    void PageShow(int index);
    void UpdateGuillotineColour();
    void UpdateCutButtons();
    QList<QPushButton*> ReadButtons() const;

    // Runs `work` (returning a value) on the printer job queue with `disable` disabled meanwhile
    // and "Aguarde..." shown; `done` gets its result on this thread.
    template <class Work, class Done>
    void Job(const QList<QWidget*>& disable, Work work, Done done);
    // "Ler Impr." of `page` into the screen, then `after` (on this thread).
    void ReadPage(EditorPage page, std::function<void()> after = {});
    // Refuses (with its message) a text the printer cannot take.
    static bool TextOk(const char* field, const QString& text, bool header = false);
    EditorReadContext ReadContext() const;
    FileDialogRequest ConfigDialog() const;

    int busy_ = 0;
    std::string ownerCnpj_;
    QPointer<QWidget> headerField_;  // the header field that last had the focus
    QString lastAddress_;            // memoEndereco within its 140 bytes
};

}  // namespace orbidex
