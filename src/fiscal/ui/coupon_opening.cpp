/*
 * Builds the two screens that open a CF/CNF document or a CFBP passenger ticket, and sends what
 * was typed through OpenDocumentFlow or OpenTicketFlow. Each send handler asks RequirePrinter,
 * gathers the fields into a struct and calls Finish only when the flow succeeds, so a failure does
 * not finish the screen. The ticket screen first needs the printer's own state: its FormShow
 * disables the send button until a register read gives a state that is in the list. If the box for
 * personal data is checked, FormHide offers the name and address as consumer data for a voucher.
 */
#include "fiscal/ui/coupon_opening.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "commands/registers.h"
#include "fiscal/coupon_flows.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Looked up by text, not by position, so the order affects only what the user sees. A code that is
// not in this table cannot be selected.
const char* const kStates[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                               "MA", "MS", "MT", "MG", "PA", "PB", "PE", "PI", "PR",
                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

QHBoxLayout* ButtonRow(QWidget* aguarde, QPushButton* send, QPushButton* exit) {
    auto* row = new QHBoxLayout;
    row->addWidget(aguarde);
    row->addStretch(1);
    row->addWidget(send);
    row->addWidget(exit);
    return row;
}

// Hands the new QButtonGroup back through group; the box owns it. Ids count from 0 in list order
// and btEnviarClick passes checkedId on as it is: "Ferroviário", second in its list, becomes
// modeIndex 1. Reordering the captions therefore changes what is sent.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* title,
                      std::initializer_list<const char*> items, QButtonGroup*& group) {
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    int id = 0;
    for (const char* item : items) {
        auto* rb = new QRadioButton(QString::fromUtf8(item), box);
        group->addButton(rb, id++);
        layout->addWidget(rb);
    }
    // Checks the first entry so that checkedId does not return -1, its value for no selection.
    // items must not be empty, or button(0) would be null.
    group->button(0)->setChecked(true);
    return box;
}

}  // namespace

TfmAberturaCF_CNF::TfmAberturaCF_CNF()
    : CouponScreen(QStringLiteral("fmAberturaCF_CNF"), QStringLiteral("Abertura de CF/CNF")) {
    cbDadosConsumidor = new QCheckBox(QStringLiteral("Enviar dados do consumidor"), this);
    cbDadosConsumidor->setObjectName(QStringLiteral("cbDadosConsumidor"));
    edCPF_CNPJ = MakeEdit("edCPF_CNPJ", 20);
    edNome = MakeEdit("edNome", 30);
    edEndereco = MakeEdit("edEndereco", 79);
    edEndereco->setMinimumWidth(360);
    btEnviar = MakeButton("btEnviar", "Abrir");
    btSair = MakeButton("btSair", "Sair");

    auto* root = new QVBoxLayout(this);
    root->addWidget(cbDadosConsumidor);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("CPF/CNPJ:"), edCPF_CNPJ);
    form->addRow(QStringLiteral("Nome:"), edNome);
    form->addRow(QStringLiteral("Endereço:"), edEndereco);
    root->addLayout(form);
    root->addLayout(ButtonRow(lbAguarde, btEnviar, btSair));

    connect(btEnviar, &QPushButton::clicked, this, &TfmAberturaCF_CNF::btEnviarClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

void TfmAberturaCF_CNF::btEnviarClick() {
    if (!RequirePrinter()) return;
    ConsumerFields consumer{cbDadosConsumidor->isChecked(), edCPF_CNPJ->text().toStdString(),
                            edNome->text().toStdString(), edEndereco->text().toStdString()};
    // Copied to a local so that the flow lambda needs no access to this screen; only the callback
    // captures this.
    const int choice = choice_;
    Send([choice, consumer] { return OpenDocumentFlow(choice, consumer); },
         [this](bool ok) {
             if (ok) Finish(true);
         });
}

// Depends on the check box alone, not on whether a document was opened.
void TfmAberturaCF_CNF::FormHide() {
    if (cbDadosConsumidor->isChecked()) {
        OfferVoucherConsumer({edCPF_CNPJ->text().toStdString(), edNome->text().toStdString(),
                              edEndereco->text().toStdString()});
    }
}

TfmAberturaCFBP::TfmAberturaCFBP()
    : CouponScreen(QStringLiteral("fmAberturaCFBP"), QStringLiteral("Abertura de CFBP")) {
    edOrigem = MakeEdit("edOrigem", 34);
    // Sample texts set this way are real contents, not placeholders: a field that btEnviarClick
    // reads is sent with its sample if the user leaves it alone.
    edOrigem->setText(QStringLiteral("Cidade Origem"));
    edDestino = MakeEdit("edDestino", 34);
    edDestino->setText(QStringLiteral("Cidade Destino"));
    auto states = [this](const char* name) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        for (const char* uf : kStates) combo->addItem(QString::fromLatin1(uf));
        // Adding the first item makes a QComboBox select it, so the selection is removed again.
        // FormShow relies on -1 to tell that no state has been set yet.
        combo->setCurrentIndex(-1);
        return combo;
    };
    comboUFOrigem = states("comboUFOrigem");
    comboUFDest = states("comboUFDest");
    edTrajeto = MakeEdit("edTrajeto", 39);
    edTrajeto->setText(QStringLiteral("Nome do trajeto"));
    edPrestadora = MakeEdit("edPrestadora", 48);
    edPrestadora->setText(QStringLiteral("Empresa"));
    edPlataforma = MakeEdit("edPlataforma", 4);
    edPlataforma->setText(QStringLiteral("P001"));
    edPoltrona = MakeEdit("edPoltrona", 3);
    edPoltrona->setText(QStringLiteral("001"));
    // Fourteen digit places, eight for the date and six for the time.
    meData = new MaskEdit(QStringLiteral("00/00/0000  00:00:00;0;_"), this);
    meData->setObjectName(QStringLiteral("meData"));
    rgModalidade = RadioGroup(this, "rgModalidade", "Modalidade",
                              {"Rodoviário", "Ferroviário", "Hidroviário"}, modalidade);
    rgCategoria = RadioGroup(this, "rgCategoria", "Categoria",
                             {"Interestadual", "Intermunicipal", "Internacional"}, categoria);
    cbDadosPassageiro = new QCheckBox(QStringLiteral("Enviar dados do passageiro"), this);
    cbDadosPassageiro->setObjectName(QStringLiteral("cbDadosPassageiro"));
    edRG = MakeEdit("edRG", 29);
    edNome = MakeEdit("edNome", 30);
    edEndereco = MakeEdit("edEndereco", 79);
    btEnviar = MakeButton("btEnviar", "Abrir");
    btSair = MakeButton("btSair", "Sair");

    auto* root = new QVBoxLayout(this);
    auto* trip = new QFormLayout;
    auto cityRow = [this](QLineEdit* city, QComboBox* uf) {
        auto* row = new QHBoxLayout;
        row->addWidget(city, 1);
        row->addWidget(new QLabel(QStringLiteral("UF:"), this));
        row->addWidget(uf);
        return row;
    };
    trip->addRow(QStringLiteral("Origem:"), cityRow(edOrigem, comboUFOrigem));
    trip->addRow(QStringLiteral("Destino:"), cityRow(edDestino, comboUFDest));
    trip->addRow(QStringLiteral("Trajeto:"), edTrajeto);
    trip->addRow(QStringLiteral("Prestad.:"), edPrestadora);
    auto* seatRow = new QHBoxLayout;
    seatRow->addWidget(edPlataforma);
    seatRow->addWidget(new QLabel(QStringLiteral("Poltrona:"), this));
    seatRow->addWidget(edPoltrona);
    seatRow->addStretch(1);
    trip->addRow(QStringLiteral("Plataforma:"), seatRow);
    trip->addRow(QStringLiteral("Data embarque:"), meData);
    root->addLayout(trip);
    auto* groups = new QHBoxLayout;
    groups->addWidget(rgModalidade);
    groups->addWidget(rgCategoria);
    root->addLayout(groups);
    root->addWidget(cbDadosPassageiro);
    auto* passenger = new QFormLayout;
    passenger->addRow(QStringLiteral("RG:"), edRG);
    passenger->addRow(QStringLiteral("Nome:"), edNome);
    passenger->addRow(QStringLiteral("Endereço:"), edEndereco);
    root->addLayout(passenger);
    root->addLayout(ButtonRow(lbAguarde, btEnviar, btSair));
    setMinimumWidth(460);

    connect(btEnviar, &QPushButton::clicked, this, &TfmAberturaCFBP::btEnviarClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);
}

// findText returns -1 for a text that is not in the list, an empty one included, and setting that
// index clears the selection. FormShow counts on this after a failed read.
void TfmAberturaCFBP::SelectStates(const QString& uf) {
    comboUFOrigem->setCurrentIndex(comboUFOrigem->findText(uf));
    comboUFDest->setCurrentIndex(comboUFDest->findText(uf));
}

void TfmAberturaCFBP::FormShow() {
    meData->SetText(QString::fromStdString(BoardingDateNow()));
    // A selected destination means the states are already settled, so they and the button stay as
    // they are and the register is not read again. The boarding date above is still renewed on
    // every show, replacing what was typed.
    if (comboUFDest->currentIndex() >= 0) return;
    AppState& app = App();
    // Without transport features the register is not read: both states get a fixed value and the
    // button stays disabled, on later shows too, as they return above.
    if (!app.TransportFeatures) {
        SelectStates(QStringLiteral("AC"));
        btEnviar->setEnabled(false);
        return;
    }
    const int model = app.PrinterModel;
    // Below the model's ticketOriginFirmware the origin cannot be chosen by hand. A disabled combo
    // box still returns its currentText, so the state set by SelectStates is the one sent.
    comboUFOrigem->setEnabled(app.FirmwareVersion >= ModelRow(model).ticketOriginFirmware);
    // Disabled before the read starts, so that no ticket is sent while the state is still unknown.
    btEnviar->setEnabled(false);
    // The printer's own state, register "143".
    Send(
        [] {
            const CheckedRegister r = ReadRegisterChecked("143");
            // Content that starts with "SP" gives "SP", whatever follows. A failed read gives an
            // empty string, which SelectStates turns into no selection.
            return r.ok ? r.content.substr(0, 2) : std::string();
        },
        [this](std::string uf) {
            SelectStates(QString::fromStdString(uf));
            // Testing one combo box is enough, since SelectStates looks up the same text in two
            // lists filled from kStates. After a failed read both stay at -1, and if the user
            // picks no destination the next show reads the register again.
            const bool found = comboUFOrigem->currentIndex() >= 0;
            btEnviar->setEnabled(found);
            comboUFOrigem->setEnabled(App().FirmwareVersion >=
                                      ModelRow(App().PrinterModel).ticketOriginFirmware);
        });
}

void TfmAberturaCFBP::btEnviarClick() {
    if (!RequirePrinter()) return;
    TicketFields f;
    f.origin = edOrigem->text().toStdString();
    f.originUf = comboUFOrigem->currentText().toStdString();
    f.destination = edDestino->text().toStdString();
    f.destinationUf = comboUFDest->currentText().toStdString();
    f.route = edTrajeto->text().toStdString();
    f.platform = edPlataforma->text().toStdString();
    f.seat = edPoltrona->text().toStdString();
    f.modeIndex = modalidade->checkedId();
    f.categoryIndex = categoria->checkedId();
    f.boardingDigits = meData->Text().toStdString();
    // The passenger's fields are filled in even when the box is unchecked; the flag goes with them
    // so that OpenTicketFlow can tell the two cases apart.
    f.passenger = {cbDadosPassageiro->isChecked(), edRG->text().toStdString(),
                   edNome->text().toStdString(), edEndereco->text().toStdString()};
    Send([f] { return OpenTicketFlow(f); },
         [this](bool ok) {
             if (ok) Finish(true);
         });
}

// The first value, which the other screen fills from edCPF_CNPJ, stays empty here: an RG is a
// different document number and is not passed on.
void TfmAberturaCFBP::FormHide() {
    if (cbDadosPassageiro->isChecked())
        OfferVoucherConsumer({"", edNome->text().toStdString(), edEndereco->text().toStdString()});
}

}  // namespace orbidex
