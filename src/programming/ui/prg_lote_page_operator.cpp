// The operator and code-page page.
#include "programming/ui/prg_lote_parts.h"

namespace orbidex {

// Builds the tab with the operator's identification, the code page and the emulation mode, and
// connects its two send buttons and one read button. The two sets of radio buttons live in
// separate group boxes, each with a choice already made, so a handler finds one option checked in
// either set. A note at the top tells the user that these settings are not written to the
// configuration file.
void TfmPrgLote::BuildOperatorPage() {
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Operador/Code Page"));
    auto* layout = new QGridLayout(TabSheet4);
    auto* note = Label(
        QStringLiteral("Estas configurações NÃO SÃO salvas no arquivo de configuração"), TabSheet4);
    note->setStyleSheet(QStringLiteral("color: blue;"));
    layout->addWidget(note, 0, 0, 1, 3);
    edOperador = Edit("edOperador", 20, TabSheet4);
    btEnviarOperador = Button("btEnviarOperador", QStringLiteral("Enviar Impr."), TabSheet4);
    layout->addWidget(Label(QStringLiteral("Identificação do Operador: "), TabSheet4), 1, 0);
    layout->addWidget(edOperador, 1, 1);
    layout->addWidget(btEnviarOperador, 1, 2);

    auto* pages = new QGroupBox(QStringLiteral("Página de código"), TabSheet4);
    auto* p = new QVBoxLayout(pages);
    // The common parent makes these four exclusive. Without the two group boxes, all six radio
    // buttons of the page would be siblings, and choosing an emulation would clear the code page.
    rbISO = Radio("rbISO", QStringLiteral("ISO 8859-1"), pages);
    rbCP850 = Radio("rbCP850", QStringLiteral("CP 850"), pages);
    rbAbicomp = Radio("rbAbicomp", QStringLiteral("Abicomp"), pages);
    rbCP437 = Radio("rbCP437", QStringLiteral("CP 437"), pages);
    for (QRadioButton* r : {rbISO, rbCP850, rbAbicomp, rbCP437}) p->addWidget(r);
    // One option has to be checked by code, because Qt starts a set of radio buttons with none
    // selected.
    rbISO->setChecked(true);
    layout->addWidget(pages, 2, 0, Qt::AlignTop);

    auto* emulation = new QGroupBox(QStringLiteral("Emulação"), TabSheet4);
    auto* e = new QVBoxLayout(emulation);
    rbTR05 = Radio("rbTR05", QStringLiteral("TR-05"), emulation);
    rbTR03 = Radio("rbTR03", QStringLiteral("TR-03"), emulation);
    rbTR05->setChecked(true);
    e->addWidget(rbTR05);
    e->addWidget(rbTR03);
    auto* fs = Label(
        QStringLiteral("Para o modo de comandos FS,\no modo de emulação é irrelevante"), emulation);
    fs->setStyleSheet(QStringLiteral("color: blue;"));
    e->addWidget(fs);
    layout->addWidget(emulation, 2, 1, Qt::AlignTop);
    // This button belongs to the page itself and stands beside both boxes in row 2, outside either
    // of them.
    btEnviarEmulacao = Button("btEnviarEmulacao", QStringLiteral("Enviar Impr."), TabSheet4);
    layout->addWidget(btEnviarEmulacao, 2, 2, Qt::AlignTop);
    btLerOperadorEmulacao = Button("btLerOperadorEmulacao", QStringLiteral("Ler Impr."), TabSheet4);
    layout->addWidget(btLerOperadorEmulacao, 3, 0, Qt::AlignLeft);
    // Row 4 and column 3 hold nothing. They take the spare space so that the widgets keep together
    // at the top left.
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(3, 1);

    connect(btEnviarOperador, &QPushButton::clicked, this, &TfmPrgLote::btEnviarOperadorClick);
    connect(btEnviarEmulacao, &QPushButton::clicked, this, &TfmPrgLote::btEnviarEmulacaoClick);
    connect(btLerOperadorEmulacao, &QPushButton::clicked, this,
            [this] { btLerImprClick(EditorPage::Operator); });
}

}  // namespace orbidex
