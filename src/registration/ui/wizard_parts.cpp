/*
 * Builds the controls and small behaviours that the registration wizards share. The builders
 * create named widgets, put them in Qt layouts and hand back raw pointers; Qt parents own the
 * widgets, and the calling wizard connects its own handlers. The authorised-company block is built
 * once, after which text moves between its controls and the data record in either direction. The
 * reason dialog runs modally and resets its result at each asking. Closing a wizard goes through
 * one reporting flag, so a deliberate close and the hide it causes do not reach the opener as two
 * endings.
 */
#include "registration/ui/wizard_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "shared/app_state.h"

namespace orbidex {

// Created without a parent, so no window deletes it through Qt. `items` and `codes_` are filled in
// step: their shared index ties a radio button to its reason code.
ReasonDialog::ReasonDialog(const QString& objectName, const QString& heading,
                           const QString& groupName, const std::vector<Item>& list)
    : QDialog(nullptr) {
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Motivo"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lbTitulo = new QLabel(heading, this);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    QFont bold = lbTitulo->font();
    bold.setBold(true);
    lbTitulo->setFont(bold);
    layout->addWidget(lbTitulo);
    auto* frame = new QFrame(this);
    frame->setObjectName(groupName);
    frame->setFrameShape(QFrame::StyledPanel);
    rgMotivo = frame;
    auto* itemsLayout = new QVBoxLayout(frame);
    group_ = new QButtonGroup(this);
    for (const Item& item : list) {
        auto* radio = new QRadioButton(QString::fromUtf8(item.text), frame);
        radio->setObjectName(QStringLiteral("rbMotivo%1").arg(item.code));
        // The group id is the button's index, taken before the push below, not its reason code.
        // QButtonGroup reports -1 for "none checked", which no index can equal. With codes 3 and
        // 7, the second radio gets id 1 and codes_[1] gives 7.
        group_->addButton(radio, static_cast<int>(items.size()));
        itemsLayout->addWidget(radio);
        items.push_back(radio);
        codes_.push_back(item.code);
    }
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btProceder = MakeButton(this, "btProceder", QStringLiteral("Continuar"));
    btSair = MakeButton(this, "btSair", QStringLiteral(" Sair"));
    buttons->addWidget(btProceder);
    buttons->addWidget(btSair);
    layout->addLayout(buttons);
    connect(btProceder, &QPushButton::clicked, this, &ReasonDialog::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &ReasonDialog::btSairClick);
}

// Blocks in exec() until the dialog ends. Escape does not pass through btSairClick; the 0 set by
// FormShow is then the answer. A reason with code 0 could not be told from leaving.
int ReasonDialog::Ask(QWidget* screen) {
    FormShow();
    if (screen) PlaceWindow(this, screen->frameGeometry().topLeft() + QPoint(20, 40), screen);
    exec();
    return result_;
}

void ReasonDialog::FormShow() {
    result_ = 0;
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the previous choice is cleared.
    group_->setExclusive(false);
    for (QRadioButton* radio : items) radio->setChecked(false);
    group_->setExclusive(true);
}

void ReasonDialog::btProcederClick() {
    const int chosen = group_->checkedId();
    if (chosen < 0) {
        GetDialogs().Message("Erro", "Especifique o motivo!", DialogIcon::Error);
        return;
    }
    result_ = codes_[static_cast<size_t>(chosen)];
    accept();
}

void ReasonDialog::btSairClick() {
    result_ = 0;
    reject();
}

// The frame has no parent yet: the caller has to place it where a widget takes it over. The grid
// and button row already belong to the frame's layout, so widgets added to them become its
// children.
WizardPanel MakeWizardPanel(const QString& objectName, const QString& title, const QString& step) {
    WizardPanel p;
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    auto* head = new QHBoxLayout;
    auto* titleLabel = new QLabel(title, frame);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    titleLabel->setFont(bold);
    titleLabel->setStyleSheet(QStringLiteral("color: navy;"));
    auto* stepLabel = new QLabel(step, frame);
    stepLabel->setFont(bold);
    head->addWidget(titleLabel);
    head->addSpacing(24);
    head->addStretch();
    head->addWidget(stepLabel, 0, Qt::AlignTop);
    layout->addLayout(head);
    p.grid = new QGridLayout;
    p.grid->setHorizontalSpacing(8);
    layout->addLayout(p.grid);
    layout->addStretch();
    p.buttons = new QHBoxLayout;
    p.buttons->addStretch();
    layout->addLayout(p.buttons);
    p.panel = frame;
    return p;
}

namespace {

// Limits the drawn width, not the text length: a 50-character edit is drawn as 46 zeros plus 18
// pixels and scrolls for the rest.
void SizeForCharacters(QWidget* field, int width) {
    const int chars = std::min(width, 46);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) +
                         18);
}

}  // namespace

QLineEdit* MakeEdit(QWidget* parent, const char* name, int width, bool upperCase) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(width);
    SizeForCharacters(edit, width);
    if (upperCase) {
        // textEdited comes only from the operator's editing, so the setText below does not call
        // this again, and text set by the program keeps its case. setText moves the cursor to the
        // end, hence the restore for typing mid-text.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper == text) return;
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        });
    }
    return edit;
}

MaskEdit* MakeMaskEdit(QWidget* parent, const char* name, const char* mask, const QString& text,
                       int width) {
    auto* edit = new MaskEdit(QString::fromLatin1(mask), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetText(text);
    SizeForCharacters(edit, width + 1);
    return edit;
}

// The caption takes `column` and the field starts in the next one. From column 0, a span of 3
// covers columns 1 to 3, ending level with a second field whose caption is in column 2.
QLabel* AddField(QGridLayout* grid, int row, int column, const QString& label, QWidget* field,
                 int span) {
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    grid->addWidget(caption, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, row, column + 1, 1, span, Qt::AlignLeft | Qt::AlignVCenter);
    return caption;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // The check glyph buttons sit beside their field.
    if (text.size() == 1) button->setFixedWidth(button->fontMetrics().horizontalAdvance(text) + 24);
    // Push buttons in a dialog are auto-default in Qt, and Enter could then press one of them
    // unasked.
    button->setAutoDefault(false);
    return button;
}

// reported_ is up during Finish(), so a hide inside it finds ReportHide silent. It is lowered
// afterwards so that a later opening can report again. busy_ is not checked here, only in
// closeEvent.
void WizardWindow::Close(bool ok) {
    reported_ = true;
    Finish(ok);
    reported_ = false;
}

void WizardWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window itself and leaves the work to Close(). A
    // close event for a window already hidden reports nothing more.
    event->ignore();
    if (!busy_ && isVisible()) Close(false);
}

void WizardWindow::ReportHide() {
    // A hide that did not come through Close() still ends the wizard, without OK.
    if (!reported_) emit finished(false);
}

// Has to run before collecting or showing, as the pointers are null until then. The CNPJ check
// button is not connected here; that is left to the wizard.
void AuthorisedCompanyFields::BuildAuthorisedCompanyFields(QWidget* page, QGridLayout* grid) {
    edRazaoSocialAut = MakeEdit(page, "edRazaoSocialAut", 50);
    AddField(grid, 0, 0, QStringLiteral("Razão Social"), edRazaoSocialAut, 3);
    edNumAtestadoAut = MakeEdit(page, "edNumAtestadoAut", 15);
    AddField(grid, 1, 0,
             QStringLiteral("Núm. Atestado de Responsabilidade\nde Capacitação Técnica Kestra"),
             edNumAtestadoAut);
    edEnderecoComAut = MakeEdit(page, "edEnderecoComAut", 50);
    AddField(grid, 2, 0, QStringLiteral("Endereço Com."), edEnderecoComAut, 3);
    edNumComplAut = MakeEdit(page, "edNumComplAut", 20);
    AddField(grid, 3, 0, QStringLiteral("Núm./Compl."), edNumComplAut);
    edMunicipioAut = MakeEdit(page, "edMunicipioAut", 30);
    AddField(grid, 4, 0, QStringLiteral("Município"), edMunicipioAut);
    edUFAut = MakeEdit(page, "edUFAut", 2, true);
    AddField(grid, 4, 2, QStringLiteral("UF"), edUFAut);
    meCEPAut =
        MakeMaskEdit(page, "meCEPAut", "00000-000;1;_", QString::fromLatin1(kEmptyCep.data()), 9);
    AddField(grid, 5, 0, QStringLiteral("CEP"), meCEPAut);
    meTelefoneAut = MakeMaskEdit(page, "meTelefoneAut", "(00)#########;1; ", QString(), 13);
    AddField(grid, 5, 2, QStringLiteral("DDD/Telefone"), meTelefoneAut);
    edNumAtestadoInterv = MakeEdit(page, "edNumAtestadoInterv", 20);
    auto* interv = new QHBoxLayout;
    interv->setContentsMargins(0, 0, 0, 0);
    interv->addWidget(edNumAtestadoInterv);
    interv->addWidget(new QLabel(QStringLiteral("Opcional (exceto SC)"), page));
    auto* intervBox = new QWidget(page);
    intervBox->setLayout(interv);
    AddField(grid, 6, 0, QStringLiteral("Núm Atestado Capacit. Estadual"), intervBox, 3);
    meCNPJAut = MakeMaskEdit(page, "meCNPJAut", "00.000.000/0000-00;1;_", QString(), 18);
    btVerificaCNPJ2 = MakeButton(page, "btVerificaCNPJ2", QStringLiteral("✔"));
    btVerificaCNPJ2->setToolTip(QStringLiteral("Verificar CNPJ"));
    auto* cnpj = new QHBoxLayout;
    cnpj->setContentsMargins(0, 0, 0, 0);
    cnpj->addWidget(meCNPJAut);
    cnpj->addWidget(btVerificaCNPJ2);
    auto* cnpjBox = new QWidget(page);
    cnpjBox->setLayout(cnpj);
    AddField(grid, 7, 0, QStringLiteral("CNPJ"), cnpjBox);
    edNomeRespAut = MakeEdit(page, "edNomeRespAut", 50);
    AddField(grid, 8, 0, QStringLiteral("Nome (Resp./\nProcurador)"), edNomeRespAut, 3);
    edEMAILAut = MakeEdit(page, "edEMAILAut", 50);
    AddField(grid, 9, 0, QStringLiteral("e-mail"), edEMAILAut, 3);
}

// Copies the texts without trimming or checking. A new field needs a line both here and in
// ShowAuthorisedCompany.
void AuthorisedCompanyFields::CollectAuthorisedCompany(AuthorisedCompanyData& d) const {
    d.autName = S(edRazaoSocialAut->text());
    d.autAttestation = S(edNumAtestadoAut->text());
    d.autAddress = S(edEnderecoComAut->text());
    d.autNumber = S(edNumComplAut->text());
    d.autCity = S(edMunicipioAut->text());
    d.autUf = S(edUFAut->text());
    d.autCep = S(meCEPAut->Text());
    d.autPhone = S(meTelefoneAut->Text());
    d.stateAttestation = S(edNumAtestadoInterv->text());
    d.autCnpj = S(meCNPJAut->Text());
    d.autResponsible = S(edNomeRespAut->text());
    d.autEmail = S(edEMAILAut->text());
}

// Overwrites every field, also with empty text. Plain edits cut what exceeds their maximum length:
// a 60-character name keeps 50, and collecting it again returns the short form. edUFAut is not
// upper-cased on this path.
void AuthorisedCompanyFields::ShowAuthorisedCompany(const AuthorisedCompanyData& d) {
    edRazaoSocialAut->setText(Q(d.autName));
    edNumAtestadoAut->setText(Q(d.autAttestation));
    edEnderecoComAut->setText(Q(d.autAddress));
    edNumComplAut->setText(Q(d.autNumber));
    edMunicipioAut->setText(Q(d.autCity));
    edUFAut->setText(Q(d.autUf));
    meCEPAut->SetText(Q(d.autCep));
    meTelefoneAut->SetText(Q(d.autPhone));
    edNumAtestadoInterv->setText(Q(d.stateAttestation));
    meCNPJAut->SetText(Q(d.autCnpj));
    edNomeRespAut->setText(Q(d.autResponsible));
    edEMAILAut->setText(Q(d.autEmail));
}

// `extension` is both the default extension and the folder name. No separator is put before it, so
// applicationFolder has to end in one for the result to be a subfolder.
FileDialogRequest RegistrationFileDialog(const char* title, const char* filter,
                                         const char* extension, const std::string& fileName) {
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = extension;
    request.initialFolder = App().applicationFolder + extension;
    request.fileName = fileName;
    return request;
}

bool LenientCnpj() {
    return App().switches.CNPJ0;
}

WizardBottom AddWizardBottom(QWidget* window, QBoxLayout* layout, const QString& recordCaption,
                             const QString& exitCaption) {
    WizardBottom b;
    auto* row = new QHBoxLayout;
    b.btImportar = MakeButton(window, "btImportar", QStringLiteral("Importar Dados"));
    b.lbAguarde = new QLabel(QStringLiteral("Aguarde..."), window);
    b.lbAguarde->setObjectName(QStringLiteral("lbAguarde"));
    b.lbAguarde->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Hidden explicitly, so showing the window does not reveal it; it needs its own show().
    b.lbAguarde->hide();
    b.btGravar = MakeButton(window, "btGravar", recordCaption);
    b.btSair = MakeButton(window, "btSair", exitCaption);
    row->addWidget(b.btImportar);
    row->addStretch();
    row->addWidget(b.lbAguarde);
    row->addStretch();
    row->addWidget(b.btGravar);
    row->addWidget(b.btSair);
    layout->addLayout(row);
    return b;
}

}  // namespace orbidex
