/*
 * Builds the cheque screen and runs a print on a worker thread so that the window stays
 * responsive. A print takes a copy of the fields on the user-interface thread, checks it, and
 * hands it to the worker, which posts its messages and its outcome back as queued calls. A
 * joinable worker_ is the single sign that a print is under way, and the buttons, the late-message
 * check and the stop path depend on it. The worker holds a pointer to stop_, so it must be joined
 * before this object goes.
 */
#include "fiscal/ui/cheques_window.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/app_state.h"
#include "commands/programming.h"
#include "fiscal/documents.h"
#include "fiscal/ui/amount_entry.h"
#include "fiscal/ui/document_widgets.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "platform/file_system.h"

namespace orbidex {

// Sets each control's starting state before the connections at the end, so the handlers do not run
// during construction. States that a handler would otherwise derive, such as the disabled text
// fields, are therefore set by hand.
TfmCheques::TfmCheques(QWidget* mainWindow)
    : DocumentScreen(mainWindow, QPoint(0, 45), QStringLiteral("fmCheques"),
                     QStringLiteral("CHEQUES")) {
    // CustomizeWindowHint with only the title hint leaves the title bar without a close button, so
    // the user leaves through btSair.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    auto* root = new QVBoxLayout(this);
    PageControlCheque = new QTabWidget(this);
    PageControlCheque->setObjectName(QStringLiteral("PageControlCheque"));
    root->addWidget(PageControlCheque);

    tabTabela = new QWidget(PageControlCheque);
    tabTabela->setObjectName(QStringLiteral("tabTabela"));
    auto* t = new QGridLayout(tabTabela);
    Label1 = new QLabel(QStringLiteral("Arq. de Configuração:"), tabTabela);
    Label1->setObjectName(QStringLiteral("Label1"));
    edArqCheques = new QLineEdit(QStringLiteral("Bancos.txt"), tabTabela);
    edArqCheques->setObjectName(QStringLiteral("edArqCheques"));
    btOpenArqCheques = new QPushButton(QStringLiteral("..."), tabTabela);
    btOpenArqCheques->setObjectName(QStringLiteral("btOpenArqCheques"));
    btOpenArqCheques->setMaximumWidth(30);
    btProceder = new QPushButton(QStringLiteral("Carregar"), tabTabela);
    btProceder->setObjectName(QStringLiteral("btProceder"));
    t->addWidget(Label1, 0, 0, 1, 2);
    t->addWidget(edArqCheques, 1, 0);
    t->addWidget(btOpenArqCheques, 1, 1);
    t->addWidget(btProceder, 2, 1, 1, 1, Qt::AlignRight);
    t->setRowStretch(3, 1);
    PageControlCheque->addTab(tabTabela, QStringLiteral("Tabela de Bancos"));

    tabImpressao = new QWidget(PageControlCheque);
    tabImpressao->setObjectName(QStringLiteral("tabImpressao"));
    auto* p = new QGridLayout(tabImpressao);
    meNumBanco = new MaskEdit(QStringLiteral("000;1;_"), tabImpressao);
    meNumBanco->setObjectName(QStringLiteral("meNumBanco"));
    meNumBanco->SetText(QStringLiteral("001"));
    meNumBanco->setMaximumWidth(50);
    edCidade = new QLineEdit(QStringLiteral("São Paulo"), tabImpressao);
    edCidade->setObjectName(QStringLiteral("edCidade"));
    edCidade->setMaxLength(25);
    dtpData = new QDateEdit(QDate::currentDate(), tabImpressao);
    dtpData->setObjectName(QStringLiteral("dtpData"));
    dtpData->setDateRange(QDate(2004, 1, 1), QDate(2030, 12, 31));
    dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpData->setCalendarPopup(true);
    edFavorecido = new QLineEdit(QStringLiteral("KESTRA PALVO S.A."), tabImpressao);
    edFavorecido->setObjectName(QStringLiteral("edFavorecido"));
    edFavorecido->setMaxLength(65);
    meValor = new MaskEdit(QStringLiteral("9999999999,99;0;_"), tabImpressao);
    meValor->setObjectName(QStringLiteral("meValor"));
    AmountEntry::Attach(meValor);
    // Twelve digits for the mask's ten places before the comma and two after it.
    meValor->SetText(QStringLiteral("000000000000"));
    rbHorizontal = new QRadioButton(QStringLiteral("Horizontal"), tabImpressao);
    rbHorizontal->setObjectName(QStringLiteral("rbHorizontal"));
    // Both radio buttons share one parent, so Qt keeps them exclusive; Cheque() needs to read only
    // rbVertical.
    rbHorizontal->setChecked(true);
    rbVertical = new QRadioButton(QStringLiteral("Vertical"), tabImpressao);
    rbVertical->setObjectName(QStringLiteral("rbVertical"));
    cbTextoAutent =
        new QCheckBox(QStringLiteral("Texto adicional na frente do cheque"), tabImpressao);
    cbTextoAutent->setObjectName(QStringLiteral("cbTextoAutent"));
    edTextoAutent = new QLineEdit(QStringLiteral("TEXTO LIVRE 80 CARACTERES"), tabImpressao);
    edTextoAutent->setObjectName(QStringLiteral("edTextoAutent"));
    edTextoAutent->setMaxLength(80);
    edTextoAutent->setEnabled(false);
    cbTxtVerso = new QCheckBox(QStringLiteral("Texto no verso"), tabImpressao);
    cbTxtVerso->setObjectName(QStringLiteral("cbTxtVerso"));
    memoMSG = new QPlainTextEdit(QStringLiteral("TEXTO LIVRE 120 CARACTERES"), tabImpressao);
    memoMSG->setObjectName(QStringLiteral("memoMSG"));
    memoMSG->setEnabled(false);
    memoMSG->setMaximumHeight(90);
    // Bounds the number of characters; memoMSGChange separately bounds the number of lines.
    LimitMemo(memoMSG, 120);
    btImprimir = new QPushButton(QStringLiteral("Imprimir  "), tabImpressao);
    btImprimir->setObjectName(QStringLiteral("btImprimir"));

    auto label = [&](const QString& text) { return new QLabel(text, tabImpressao); };
    p->addWidget(label(QStringLiteral("Banco:")), 0, 0);
    p->addWidget(meNumBanco, 0, 1);
    p->addWidget(label(QStringLiteral("Data:")), 0, 2);
    p->addWidget(dtpData, 0, 3);
    p->addWidget(label(QStringLiteral("Cidade:")), 1, 0);
    p->addWidget(edCidade, 1, 1, 1, 3);
    p->addWidget(label(QStringLiteral("Favorecido:")), 2, 0);
    p->addWidget(edFavorecido, 2, 1, 1, 3);
    p->addWidget(label(QStringLiteral("Valor:")), 3, 0);
    p->addWidget(meValor, 3, 1);
    p->addWidget(rbHorizontal, 3, 2);
    p->addWidget(rbVertical, 3, 3);
    p->addWidget(cbTextoAutent, 4, 0, 1, 4);
    p->addWidget(edTextoAutent, 5, 0, 1, 4);
    p->addWidget(cbTxtVerso, 6, 0, 1, 4);
    p->addWidget(memoMSG, 7, 0, 1, 4);
    p->addWidget(btImprimir, 8, 3, Qt::AlignRight);
    PageControlCheque->addTab(tabImpressao, QStringLiteral("Impressão"));

    auto* bottom = new QHBoxLayout;
    lbMSG = new QLabel(QStringLiteral("MENSAGEM"), this);
    lbMSG->setObjectName(QStringLiteral("lbMSG"));
    lbMSG->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 19px;"));
    lbMSG->setVisible(false);
    btSair = new QPushButton(QStringLiteral(" Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    bottom->addWidget(lbMSG, 1);
    bottom->addWidget(MakeWaitLabel());
    bottom->addStretch(0);
    btSair->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bottom->addWidget(btSair);
    root->addLayout(bottom);

    connect(btOpenArqCheques, &QPushButton::clicked, this, &TfmCheques::btOpenArqChequesClick);
    connect(btProceder, &QPushButton::clicked, this, &TfmCheques::btProcederClick);
    connect(btImprimir, &QPushButton::clicked, this, &TfmCheques::btImprimirClick);
    connect(cbTextoAutent, &QCheckBox::toggled, this, &TfmCheques::cbTextoAutentClick);
    connect(cbTxtVerso, &QCheckBox::toggled, this, &TfmCheques::cbTxtVersoClick);
    connect(memoMSG, &QPlainTextEdit::textChanged, this, &TfmCheques::memoMSGChange);
    // One button, two actions: " Sair" hides, "Cancelar" stops the print.
    connect(btSair, &QPushButton::clicked, this, [this] {
        // The choice follows the worker's state and not the caption, so changing the button's text
        // cannot change what it does.
        if (Printing())
            btCancelarClick();
        else
            btSairClick();
    });

    // Takes at least 439 by 360 and grows where the layout asks for more, for instance with a
    // larger font, and then fixes that size.
    resize(QSize(439, 360).expandedTo(sizeHint()));
    setFixedSize(size());
}

// The join has to happen here: destroying a joinable std::thread terminates the program, and the
// worker still uses stop_.
TfmCheques::~TfmCheques() {
    StopWorker();
}

// Each showing returns to today's date and the print page; the other fields keep what was typed.
// The folder is built by plain appending, so applicationFolder must end with a separator.
void TfmCheques::FormShow() {
    dtpData->setDate(QDate::currentDate());
    PageControlCheque->setCurrentWidget(tabImpressao);
    dialogFolder_ = QString::fromStdString(App().applicationFolder) + QStringLiteral("c2k");
}

void TfmCheques::FormHide() {
    StopWorker();
}

// With the folder ending in c2k, "Bancos.txt" becomes that folder's Bancos.txt, while an absolute
// path is returned as typed. An empty name stays empty, so that it is not mistaken for the folder
// itself.
std::string TfmCheques::BankTablePath() const {
    const std::string name = edArqCheques->text().toStdString();
    if (name.empty() || Utf8Path(name).is_absolute()) return name;
    return JoinPath(dialogFolder_.toStdString(), name);
}

void TfmCheques::btOpenArqChequesClick() {
    FileDialogRequest request;
    request.title = "Tabela de bancos";
    request.defaultExtension = "txt";
    request.filter = "Arquivo de configuração (*.txt)|*.txt";
    request.initialFolder = dialogFolder_.toStdString();
    const auto chosen = GetDialogs().OpenFile(request);
    // Cancelling the dialog clears the field, so the earlier name is not kept.
    edArqCheques->setText(chosen ? QString::fromStdString(*chosen) : QString());
}

// The path is resolved and checked before the job starts, and the job gets its own copy, so it
// does not read the edit field. Only success is announced here; a false result shows nothing from
// this handler.
void TfmCheques::btProcederClick() {
    if (!RequirePrinter()) return;
    const std::string path = BankTablePath();
    if (auto refusal = CheckBankTableFile(path)) {
        ShowError(*refusal);
        return;
    }
    Run([path] { return UploadBankTable(path); },
        [](bool ok) {
            if (ok) ShowWarning("Tabela de cheques carregada!", DialogIcon::Information);
        });
}

void TfmCheques::cbTextoAutentClick() {
    edTextoAutent->setEnabled(cbTextoAutent->isChecked());
}

void TfmCheques::cbTxtVersoClick() {
    memoMSG->setEnabled(cbTxtVerso->isChecked());
}

void TfmCheques::memoMSGChange() {
    // The back takes five lines: a sixth line is emptied.
    QStringList lines = memoMSG->toPlainText().split(QLatin1Char('\n'));
    // Text "a" to "f" on six lines splits into six parts, and "f" is cleared, leaving five lines
    // and a final line break. An empty sixth part is accepted, so pressing Enter after the fifth
    // line changes nothing.
    if (lines.size() < 6 || lines.last().isEmpty()) return;
    lines.last().clear();
    // Keeps setPlainText from emitting textChanged and entering this handler again.
    const QSignalBlocker block(memoMSG);
    memoMSG->setPlainText(lines.join(QLatin1Char('\n')));
    // setPlainText puts the cursor at the start, which would make the next typed character land
    // there.
    memoMSG->moveCursor(QTextCursor::End);
}

// Copies the fields into a plain value that the worker can use without touching widgets. An
// unticked option leaves its text at ChequeData's default, even though the disabled field still
// shows something.
ChequeData TfmCheques::Cheque() const {
    ChequeData cheque;
    cheque.bank = meNumBanco->Text().trimmed().toStdString();
    cheque.city = ToWire(edCidade->text().toStdString());
    // 5 March 2024 becomes "05032024": day and month keep their leading zero and there are no
    // separators.
    cheque.date = dtpData->date().toString(QStringLiteral("ddMMyyyy")).toStdString();
    cheque.payee = ToWire(edFavorecido->text().toStdString());
    cheque.amount = meValor->Text().toStdString();
    cheque.vertical = rbVertical->isChecked();
    if (cbTextoAutent->isChecked()) cheque.frontText = ToWire(edTextoAutent->text().toStdString());
    if (cbTxtVerso->isChecked()) cheque.backText = LinesWithCrLf(MemoLines(memoMSG));
    return cheque;
}

void TfmCheques::btImprimirClick() {
    // Assigning a new thread to a joinable worker_ would terminate the program, so a second print
    // is refused while one is held.
    if (!RequirePrinter() || Printing()) return;
    const ChequeData cheque = Cheque();
    if (auto refusal = CheckCheque(cheque)) {
        ShowError(*refusal);
        return;
    }
    btSair->setText(QStringLiteral("Cancelar"));
    btImprimir->setEnabled(false);
    // Clears the request left by an earlier cancel, which would otherwise still stand when the new
    // print starts.
    stop_.Reset();
    // The queued calls may run after the window is gone. They test this pointer on the
    // user-interface thread, where the window is also destroyed.
    QPointer<TfmCheques> self = this;
    // A copy, so later changes to the public timings member do not reach a running worker.
    const ChequeTimings pauses = timings;
    worker_ = std::thread([self, cheque, pauses, stop = &stop_] {
        auto message = [self](const std::string& text) {
            const QString shown = QString::fromStdString(text);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, shown] {
                    if (self) self->ShowMessage(shown);
                },
                Qt::QueuedConnection);
        };
        // The field transfer receives no stop signal, so a cancel made during it is first seen by
        // RunCheque.
        SendChequeFields(cheque);
        const ChequeOutcome outcome = RunCheque(cheque, pauses, message, *stop);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome] {
                if (self) self->ThreadEnded(outcome);
            },
            Qt::QueuedConnection);
    });
}

void TfmCheques::ShowMessage(const QString& text) {
    if (!Printing()) return;  // a late message after the end
    lbMSG->setText(text);
    lbMSG->setVisible(true);
    lbMSG->repaint();
}

// Posted as the worker's last act, so the join here is short. After StopWorker has already joined,
// this queued call can still arrive, which is why joinable is tested first.
void TfmCheques::ThreadEnded(ChequeOutcome outcome) {
    if (worker_.joinable()) worker_.join();
    btImprimir->setEnabled(true);
    lbMSG->setVisible(false);
    btSair->setText(QStringLiteral(" Sair"));
    const std::string text = ChequeOutcomeText(outcome);
    // A print ended by hiding the screen gives no error box, but chequeEnded is still emitted
    // below.
    if (!text.empty() && isVisible()) ShowError(text);
    emit chequeEnded(outcome);
}

void TfmCheques::btSairClick() {
    hide();
}

// Only asks the worker to stop and returns at once; the buttons come back when ThreadEnded
// arrives.
void TfmCheques::btCancelarClick() {
    stop_.Request();
}

// Blocks the user-interface thread until the worker ends. The worker's messages are queued without
// waiting for delivery, so they cannot hold up this join; those that arrive afterwards are dropped
// by ShowMessage.
void TfmCheques::StopWorker() {
    if (!worker_.joinable()) return;
    stop_.Request();
    worker_.join();
    btImprimir->setEnabled(true);
    lbMSG->setVisible(false);
    btSair->setText(QStringLiteral(" Sair"));
}

}  // namespace orbidex
