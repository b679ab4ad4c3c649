#pragma once
// Pieces shared by the two registration wizards: the reason dialog, the panel frame with its
// title and step, field rows, and the way the wizards tell their opener how they ended.
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <vector>

#include "platform/dialogs.h"
#include "platform/ui/mask_edit.h"
#include "registration/owner_data.h"
#include "shell/ui/screen_window.h"

namespace orbidex {

// "Motivo": one radio item per reason, "Continuar" and " Sair". Ask() returns the chosen
// reason code, or 0 when the operator leaves without one.
class ReasonDialog : public QDialog {
    Q_OBJECT
  public:
    struct Item {
        const char* text;
        int code;
    };
    ReasonDialog(const QString& objectName, const QString& heading, const QString& groupName,
                 const std::vector<Item>& items);

    // Placed 40 pixels below and 20 to the right of `screen`'s corner.
    int Ask(QWidget* screen);

    void FormShow();
    void btProcederClick();
    void btSairClick();

    QLabel* lbTitulo;
    QWidget* rgMotivo;
    std::vector<QRadioButton*> items;
    QPushButton* btProceder;
    QPushButton* btSair;

  private:
    QButtonGroup* group_;
    std::vector<int> codes_;
    int result_ = 0;
};

// A wizard step: a framed panel with its title line(s), "Passo n/m" and a grid for the fields.
struct WizardPanel {
    QWidget* panel = nullptr;
    QGridLayout* grid = nullptr;
    QHBoxLayout* buttons = nullptr;
};
WizardPanel MakeWizardPanel(const QString& objectName, const QString& title, const QString& step);

// A plain edit of at most `width` characters, named `name`, sized for its width.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int width, bool upperCase = false);
// A masked edit named `name` with its mask and initial text.
MaskEdit* MakeMaskEdit(QWidget* parent, const char* name, const char* mask, const QString& text,
                       int width);
// A label then `field` in row `row` of `grid`, starting at `column`; `span` columns for the field.
QLabel* AddField(QGridLayout* grid, int row, int column, const QString& label, QWidget* field,
                 int span = 1);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text);

// The row under the steps: "Importar Dados", the "Aguarde..." label, the record button and
// "Sair", added to `layout` of `window`.
struct WizardBottom {
    QPushButton* btImportar;
    QLabel* lbAguarde;
    QPushButton* btGravar;
    QPushButton* btSair;
};
WizardBottom AddWizardBottom(QWidget* window, QBoxLayout* layout, const QString& recordCaption,
                             const QString& exitCaption);

// The "Dados da Autorizada" fields both wizards ask for, under their control names.
struct AuthorisedCompanyFields {
    QLineEdit* edRazaoSocialAut = nullptr;
    QLineEdit* edNumAtestadoAut = nullptr;
    QLineEdit* edEnderecoComAut = nullptr;
    QLineEdit* edNumComplAut = nullptr;
    QLineEdit* edMunicipioAut = nullptr;
    QLineEdit* edUFAut = nullptr;
    MaskEdit* meCEPAut = nullptr;
    MaskEdit* meTelefoneAut = nullptr;
    QLineEdit* edNumAtestadoInterv = nullptr;
    MaskEdit* meCNPJAut = nullptr;
    QPushButton* btVerificaCNPJ2 = nullptr;
    QLineEdit* edNomeRespAut = nullptr;
    QLineEdit* edEMAILAut = nullptr;

    // Rows 0 to 9 of `grid` on the wizard page `page`.
    void BuildAuthorisedCompanyFields(QWidget* page, QGridLayout* grid);
    void CollectAuthorisedCompany(AuthorisedCompanyData& data) const;
    void ShowAuthorisedCompany(const AuthorisedCompanyData& data);
};

// Every way a wizard closes reports once through finished(ok): Close(ok) by its own buttons,
// the window's close button as not OK, and any other hide as not OK.
class WizardWindow : public ScreenWindow {
    Q_OBJECT
  public:
    using ScreenWindow::ScreenWindow;
    // Hides the wizard and tells the opener.
    void Close(bool ok);
    bool Busy() const { return busy_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Subclasses call this from their FormHide.
    void ReportHide();
    // While printer work runs the window cannot be closed.
    void SetBusy(bool busy) { busy_ = busy; }

  private:
    bool reported_ = false;
    bool busy_ = false;
};

// The file dialog of a registration file ("usr", "cmfd"), in the working folder of that name.
FileDialogRequest RegistrationFileDialog(const char* title, const char* filter,
                                         const char* extension, const std::string& fileName);
// "-CNPJ0": the CNPJ checks take a CNPJ of zeros.
bool LenientCnpj();

// Std text <-> QString (UTF-8).
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string S(const QString& text) {
    return text.toStdString();
}

}  // namespace orbidex
