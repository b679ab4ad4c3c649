/*
 * Collects the settings of one barcode and prints it through the base screen's Run. Choosing a
 * symbology loads its mask and sample data, and the orientation decides the height limits and
 * whether the side text can be edited. Width and height are clamped when the arrows are used or
 * the field is left, while the data is checked only on sending. The position of an entry in
 * kSymbologies serves as button id, as the result of Symbology() and as the index passed to the
 * check and the record.
 */
#include "fiscal/ui/barcode_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "commands/vouchers.h"
#include "fiscal/barcode.h"
#include "fiscal/documents.h"
#include "fiscal/ui/document_widgets.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

const QString kDefaultVerticalText =
    QStringLiteral("TEXTO LIVRE\nAté 600 caracteres\nLINHA 3\n\nLINHA 4\n\nLINHA 5\n\n");

// Two small arrow buttons beside a field (the up-down control).
QWidget* MakeUpDown(QWidget* parent, const char* name, const std::function<void(int)>& step) {
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Up is built first so that it sits above Down; each click passes +1 or -1 to the callback.
    for (int direction : {+1, -1}) {
        auto* button = new QToolButton(box);
        button->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        // Both up-down boxes use these same two names, so a button is identified by its parent
        // box.
        button->setObjectName(QString::fromLatin1(direction > 0 ? "Up" : "Down"));
        button->setFixedSize(18, 12);
        // The lambda keeps its own copy of step, because the reference parameter does not outlive
        // this call.
        QObject::connect(button, &QToolButton::clicked, box,
                         [step, direction] { step(direction); });
        layout->addWidget(button);
    }
    return box;
}

}  // namespace

TfmBarcode::TfmBarcode(QWidget* owner)
    : DocumentScreen(owner, QPoint(10, 25), QStringLiteral("fmBarcode"),
                     QStringLiteral("Impressão de Código de Barras")) {
    auto* root = new QVBoxLayout(this);
    auto* notice =
        new QLabel(QStringLiteral("Impressão possível apenas em Relatório Gerencial"), this);
    notice->setStyleSheet(QStringLiteral("font-weight: bold;"));
    root->addWidget(notice);

    auto* middle = new QHBoxLayout;
    RadioGroup = new QGroupBox(this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    auto* radios = new QVBoxLayout(RadioGroup);
    symbologies = new QButtonGroup(this);
    for (size_t i = 0; i < kSymbologies.size(); ++i) {
        auto* rb = new QRadioButton(QString::fromLatin1(kSymbologies[i].item), RadioGroup);
        // The button id is the table index, which lets checkedId and idClicked be used on
        // kSymbologies without a lookup.
        symbologies->addButton(rb, static_cast<int>(i));
        radios->addWidget(rb);
    }
    middle->addWidget(RadioGroup);

    auto* fields = new QGridLayout;
    meString = new MaskEdit(this);
    meString->setObjectName(QStringLiteral("meString"));
    meString->setMinimumWidth(330);
    fields->addWidget(new QLabel(QStringLiteral("String:"), this), 0, 0);
    fields->addWidget(meString, 0, 1, 1, 3);
    edLargura = new QLineEdit(QStringLiteral("3"), this);
    edLargura->setObjectName(QStringLiteral("edLargura"));
    edLargura->setMaximumWidth(40);
    UpDown1 = MakeUpDown(this, "UpDown1", [this](int s) { UpDown1Click(s); });
    edAltura = new QLineEdit(QStringLiteral("80"), this);
    edAltura->setObjectName(QStringLiteral("edAltura"));
    edAltura->setMaximumWidth(40);
    UpDown2 = MakeUpDown(this, "UpDown2", [this](int s) { UpDown2Click(s); });
    auto* width = new QHBoxLayout;
    width->addWidget(edLargura);
    width->addWidget(UpDown1);
    width->addStretch(1);
    auto* height = new QHBoxLayout;
    height->addWidget(edAltura);
    height->addWidget(UpDown2);
    height->addStretch(1);
    fields->addWidget(new QLabel(QStringLiteral("Largura da barra:"), this), 1, 0);
    fields->addLayout(width, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Altura da barra:"), this), 2, 0);
    fields->addLayout(height, 2, 1);
    cbImprimeTexto = new QCheckBox(QStringLiteral("Imprime texto abaixo das barras"), this);
    cbImprimeTexto->setObjectName(QStringLiteral("cbImprimeTexto"));
    cbImprimeTexto->setChecked(true);
    fields->addWidget(cbImprimeTexto, 3, 0, 1, 4);
    cbBarcodeVert = new QCheckBox(QStringLiteral("Imprime código na vertical"), this);
    cbBarcodeVert->setObjectName(QStringLiteral("cbBarcodeVert"));
    fields->addWidget(cbBarcodeVert, 4, 0, 1, 4);
    MemoTextoVert = new QPlainTextEdit(kDefaultVerticalText, this);
    MemoTextoVert->setObjectName(QStringLiteral("MemoTextoVert"));
    // The memo and its clear button start disabled to match the unchecked vertical box;
    // cbBarcodeVertClick keeps the three in step from then on.
    MemoTextoVert->setEnabled(false);
    LimitMemo(MemoTextoVert, 600);
    fields->addWidget(MemoTextoVert, 5, 0, 1, 4);
    btLimparTextoVert = new QPushButton(QStringLiteral("Limpar"), this);
    btLimparTextoVert->setObjectName(QStringLiteral("btLimparTextoVert"));
    btLimparTextoVert->setEnabled(false);
    fields->addWidget(btLimparTextoVert, 6, 3);
    middle->addLayout(fields, 1);
    root->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    btEnviar = new QPushButton(QStringLiteral("&Enviar"), this);
    btEnviar->setObjectName(QStringLiteral("btEnviar"));
    btSair = new QPushButton(QStringLiteral("&Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    buttons->addWidget(MakeWaitLabel());
    buttons->addStretch(1);
    buttons->addWidget(btEnviar);
    buttons->addWidget(btSair);
    root->addLayout(buttons);

    connect(symbologies, &QButtonGroup::idClicked, this, &TfmBarcode::RadioGroupClick);
    // editingFinished comes on Enter or when focus leaves, so a half-typed number is not clamped
    // at every keystroke.
    connect(edLargura, &QLineEdit::editingFinished, this, &TfmBarcode::edLarguraExit);
    connect(edAltura, &QLineEdit::editingFinished, this, &TfmBarcode::edAlturaExit);
    connect(cbBarcodeVert, &QCheckBox::clicked, this, &TfmBarcode::cbBarcodeVertClick);
    connect(btLimparTextoVert, &QPushButton::clicked, MemoTextoVert, &QPlainTextEdit::clear);
    connect(btEnviar, &QPushButton::clicked, this, &TfmBarcode::btEnviarClick);
    connect(btSair, &QPushButton::clicked, this, &QWidget::hide);

    symbologies->button(0)->setChecked(true);
    // idClicked reports user clicks only, not setChecked, so the first symbology's mask and data
    // are loaded by hand.
    RadioGroupClick(0);
}

void TfmBarcode::FormShow() {
    const int model = App().PrinterModel;
    // Evaluated at each show, since the model and firmware in the application state may differ
    // from the last time.
    cbBarcodeVert->setEnabled(App().FirmwareVersion >= ModelRow(model).verticalBarcodeFirmware);
}

int TfmBarcode::Symbology() const {
    // checkedId gives -1 when no button is checked; that becomes 0, the first symbology, so the
    // result can be used as an index.
    return std::max(0, symbologies->checkedId());
}

void TfmBarcode::RadioGroupClick(int index) {
    // The type needs its namespace here because the member function Symbology hides it. The index
    // is not range-checked and must come from the button group.
    const orbidex::Symbology& s = kSymbologies[static_cast<size_t>(index)];
    meString->SetEditMask(QString::fromLatin1(s.mask));
    // Whatever was typed for the previous symbology is replaced by the sample data of the new one.
    meString->SetText(QString::fromLatin1(s.defaultData));
}

void TfmBarcode::UpDown1Click(int step) {
    // The step is added before clamping, so the arrows cannot leave the allowed range. Text that
    // is not a number reads as 0: an empty field and the up arrow give the clamped value of 1.
    edLargura->setText(QString::number(ClampBarcodeWidth(edLargura->text().toInt() + step)));
}

void TfmBarcode::edLarguraExit() {
    edLargura->setText(QString::number(ClampBarcodeWidth(edLargura->text().toInt())));
}

void TfmBarcode::UpDown2Click(int step) {
    // The height limits depend on the orientation, so the vertical box is read at every change.
    edAltura->setText(QString::number(
        ClampBarcodeHeight(edAltura->text().toInt() + step, cbBarcodeVert->isChecked())));
}

void TfmBarcode::edAlturaExit() {
    edAltura->setText(
        QString::number(ClampBarcodeHeight(edAltura->text().toInt(), cbBarcodeVert->isChecked())));
}

void TfmBarcode::cbBarcodeVertClick() {
    const bool vertical = cbBarcodeVert->isChecked();
    MemoTextoVert->setEnabled(vertical);
    btLimparTextoVert->setEnabled(vertical);
    // A height accepted for one orientation need not suit the other, so switching either way
    // returns to the starting value of 80.
    edAltura->setText(QStringLiteral("80"));
}

void TfmBarcode::btEnviarClick() {
    const int index = Symbology();
    const std::string data = meString->Text().trimmed().toStdString();
    // A refusal carries the message to show; nothing is sent and the fields stay as typed for
    // correction.
    if (auto refusal = CheckBarcodeData(index, data)) {
        ShowError(*refusal);
        return;
    }
    std::string vertical;
    const std::vector<std::string> lines = MemoLines(MemoTextoVert);
    // The separator goes before every line but the first, so lines "A" and "B" become "A\r\nB"
    // with no line break added at the end.
    for (size_t i = 0; i < lines.size(); ++i) vertical += (i ? "\r\n" : "") + lines[i];
    // The side text is passed even for a horizontal barcode, together with the flag that tells the
    // orientation.
    const BarcodeRecord record =
        MakeBarcodeRecord(index, data, edLargura->text().toInt(), edAltura->text().toInt(),
                          cbImprimeTexto->isChecked(), cbBarcodeVert->isChecked(), vertical);
    // The job owns a copy of the record and reads no widget, so later edits do not change what is
    // printed. The outcome needs no further step here.
    Run([record] { return PrintBarcode(record); }, [](bool) {});
}

}  // namespace orbidex
