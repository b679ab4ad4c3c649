/*
 * Reads the fiscal memory over a CRZ or date range, either printed or saved to a text file.
 * btContinuarClick checks the range and then takes one of two ways: a printer job that reads and
 * waits for the printer, or a file created first and filled by a streamed job with a progress
 * panel. Both set running_ and turn the buttons off, and both must end in Finished, which undoes
 * that and announces the end. While running_ holds, the window refuses to close.
 */
#include "readings/ui/lmf_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "commands/downloads.h"
#include "commands/registers.h"
#include "platform/dialogs.h"
#include "readings/reading_request.h"
#include "readings/ui/reading_widgets.h"
#include "readings/ui/relatorios_window.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "shell/ui/printer_job.h"
#include "shell/ui/screen_registry.h"
#include "shell/ui/session.h"

namespace orbidex {
namespace {

// Does nothing when the reports screen is not found, since qobject_cast passes null through.
void RefreshReportsLabels() {
    if (auto* reports = qobject_cast<TfmRelatorios*>(FindScreen(QStringLiteral("fmRelatorios"))))
        reports->RefreshMemoryLabels();
}

}  // namespace

TfmLMF::TfmLMF(Session* session, QWidget* owner)
    : ScreenWindow(owner, QPoint(10, 10), QStringLiteral("fmLMF"),
                   QStringLiteral("Leitura da Memória Fiscal")),
      session_(session) {
    auto* attention = AttentionLabel(this);
    auto* warning1 = new QLabel(QStringLiteral("Esse procedimento poderá levar vários"), this);
    auto* warning2 = new QLabel(QStringLiteral("minutos para ser finalizado!"), this);
    auto* heading = new QLabel(QStringLiteral("Período de leitura:"), this);

    rbCRZ = new QRadioButton(QStringLiteral("CRZ"), this);
    rbCRZ->setObjectName(QStringLiteral("rbCRZ"));
    rbCRZ->setChecked(true);
    rbData = new QRadioButton(QStringLiteral("Data"), this);
    rbData->setObjectName(QStringLiteral("rbData"));
    meCRZ_i = new MaskEdit(QStringLiteral("0000;1;"), this);
    meCRZ_i->setObjectName(QStringLiteral("meCRZ_i"));
    meCRZ_f = new MaskEdit(QStringLiteral("0000;1;"), this);
    meCRZ_f->setObjectName(QStringLiteral("meCRZ_f"));
    meCRZ_i->SetText(QStringLiteral("0001"));
    // Stands only until the screen is shown: FormShow puts the default of the connected model
    // here.
    meCRZ_f->SetText(QStringLiteral("2029"));
    dtpData_i = PeriodDatePicker(this, "dtpData_i");
    dtpData_f = PeriodDatePicker(this, "dtpData_f");
    lbA1 = new QLabel(QStringLiteral("a"), this);
    lbA1->setObjectName(QStringLiteral("lbA1"));
    lbA2 = new QLabel(QStringLiteral("a"), this);
    lbA2->setObjectName(QStringLiteral("lbA2"));
    lbA2->setEnabled(false);
    cbLeitResumida = new QCheckBox(QStringLiteral("Leitura Resumida"), this);
    cbLeitResumida->setObjectName(QStringLiteral("cbLeitResumida"));
    cbLeituraEmArquivo = new QCheckBox(QStringLiteral("Em arquivo"), this);
    cbLeituraEmArquivo->setObjectName(QStringLiteral("cbLeituraEmArquivo"));
    btContinuar = new QPushButton(QStringLiteral("Continuar"), this);
    btContinuar->setObjectName(QStringLiteral("btContinuar"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    pnProgresso = new ReadingProgressPanel(this);

    auto* period = new QGridLayout;
    period->addWidget(rbCRZ, 0, 0);
    period->addWidget(meCRZ_i, 0, 1);
    period->addWidget(lbA1, 0, 2);
    period->addWidget(meCRZ_f, 0, 3);
    period->addWidget(rbData, 1, 0);
    period->addWidget(dtpData_i, 1, 1);
    period->addWidget(lbA2, 1, 2);
    period->addWidget(dtpData_f, 1, 3);

    auto* options = new QHBoxLayout;
    options->addWidget(cbLeitResumida);
    options->addWidget(cbLeituraEmArquivo);
    options->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btContinuar);
    buttons->addWidget(btSair);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(attention, 0, Qt::AlignHCenter);
    layout->addWidget(warning1, 0, Qt::AlignHCenter);
    layout->addWidget(warning2, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(heading);
    layout->addLayout(period);
    layout->addLayout(options);
    layout->addWidget(pnProgresso);
    layout->addLayout(buttons);
    // Taken after the layout is complete, because the hint depends on its contents.
    setFixedWidth(sizeHint().width() + 60);

    connect(rbCRZ, &QRadioButton::clicked, this, &TfmLMF::rbClick);
    connect(rbData, &QRadioButton::clicked, this, &TfmLMF::rbClick);
    connect(btContinuar, &QPushButton::clicked, this, &TfmLMF::btContinuarClick);
    connect(btSair, &QPushButton::clicked, this, &TfmLMF::btSairClick);
    // setChecked does not emit clicked, so this first call enables the CRZ fields and disables the
    // dates.
    rbClick();
}

void TfmLMF::FormShow() {
    pnProgresso->Clear();
    meCRZ_i->SetText(QStringLiteral("0001"));
    const int model = App().PrinterModel.load();
    // The upper CRZ depends on the printer model and is set again at each showing, so a value
    // typed earlier is replaced.
    meCRZ_f->SetText(QString::fromLatin1(ModelRow(model).lastReductionDefault));
    dtpData_f->setDate(QDate::currentDate());
    cbLeitResumida->setVisible(true);
    cbLeitResumida->setEnabled(true);
    // The summary mark is cleared each time, while the choice of file or paper and the CRZ or date
    // choice are kept from the last use.
    cbLeitResumida->setChecked(false);
}

void TfmLMF::FormHide() {
    // A hidden screen does not go on reading (the application is closing).
    if (running_ && progress_) progress_->RequestCancel();
}

void TfmLMF::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Refused until Finished clears running_, so the window is still there for the end of the
        // job.
        event->ignore();
        return;
    }
    ScreenWindow::closeEvent(event);
}

void TfmLMF::rbClick() {
    // The buttons exclude each other, so one of them tells which row is active; the other row is
    // greyed out.
    const bool crz = rbCRZ->isChecked();
    meCRZ_i->setEnabled(crz);
    meCRZ_f->setEnabled(crz);
    lbA1->setEnabled(crz);
    dtpData_i->setEnabled(!crz);
    dtpData_f->setEnabled(!crz);
    lbA2->setEnabled(!crz);
}

void TfmLMF::btContinuarClick() {
    if (!RequirePrinter()) return;
    ReadingRange range;
    // Returns an empty string when the period is good and then range holds it; any other text is
    // the message to show.
    std::string bad = FiscalMemoryRange(rbCRZ->isChecked(), meCRZ_i->Text().toStdString(),
                                        meCRZ_f->Text().toStdString(), PickedDate(dtpData_i),
                                        PickedDate(dtpData_f), range);
    if (!bad.empty()) {
        ShowError(bad);
        return;
    }
    const bool summary = cbLeitResumida->isChecked();

    if (!cbLeituraEmArquivo->isChecked()) {
        btContinuar->setEnabled(false);
        btSair->setEnabled(false);
        // Set before the job is started, so a close attempted right afterwards is already refused.
        running_ = true;
        // The kind codes differ by destination: a printed reading uses '2' for summary and '3' for
        // full, the file below uses '0' and '1'.
        const char kind = summary ? '2' : '3';
        RunPrinterJob(
            this,
            [kind, range] {
                ReadFiscalMemory(kind, range.start, range.end, nullptr);
                // Keeps the job open until this wait returns, so Finished does not bring the
                // buttons back as soon as the command is answered.
                WaitIdle();
            },
            [this] { Finished(); });
        return;
    }

    // Works on a copy, so the session's stored request is not altered by the fields set below.
    FileDialogRequest request = session_ ? session_->sdSave : FileDialogRequest{};
    request.title = "Leitura da Memória Fiscal";
    request.defaultExtension = "txt";
    request.filter = "Arquivo de texto (*.txt)|*.txt";
    request.fileName.clear();
    std::optional<std::string> path = GetDialogs().SaveFile(request);
    // A cancelled dialog and an empty name are treated alike: the click ends quietly with nothing
    // changed.
    if (!path || path->empty()) return;
    StreamedReading reading;
    reading.fiscalMemory = true;
    reading.kind = summary ? '0' : '1';
    reading.start = range.start;
    reading.end = range.end;
    reading.path = *path;
    reading.model = App().PrinterModel.load();

    std::string error;
    auto file = CreateReadingFile(reading, &error);
    // Checked before the buttons go off, so a file that cannot be created leaves the screen ready
    // for another try.
    if (!file) {
        ShowError("Erro ao criar arquivo!\r\n" + error);
        return;
    }

    btContinuar->setEnabled(false);
    btSair->setEnabled(false);
    running_ = true;
    // A new object for each download, so a cancel asked for in an earlier one does not stop this
    // one.
    progress_ = std::make_shared<ReadingProgress>();
    pnProgresso->Start(progress_.get());
    // The job may be copied on its way to the worker; the shared pointer makes the copies refer to
    // a single sink.
    auto sink = std::make_shared<std::optional<FileSink>>(std::move(file));
    auto progress = progress_;
    RunPrinterJob(
        this,
        [reading, sink, progress] {
            // The sink is moved out, so the job can run only once. No mutable is needed, because
            // the constness of the captured pointer does not reach what it points to.
            return RunStreamedReading(reading, std::move(**sink), *progress);
        },
        [this](StreamedReadingResult result) {
            pnProgresso->Stop();
            ShowReadingMessage(result.message, result.error);
            // Called on errors as well as on success, since it is the only place that clears
            // running_.
            Finished();
        });
}

void TfmLMF::Finished() {
    // Cleared before the labels are refreshed and the signal is sent, so the window can already be
    // closed by whoever reacts to readingDone.
    running_ = false;
    btContinuar->setEnabled(true);
    btSair->setEnabled(true);
    RefreshReportsLabels();
    emit readingDone();
}

void TfmLMF::btSairClick() {
    // Only hides the window. The button is off during a run, so a click here cannot cancel a
    // reading.
    hide();
}

}  // namespace orbidex
