/*
 * Prints the detail tape or downloads it into a text file, with a dialog that picks the document
 * types for printers that can filter. FormShow asks the printer for its last COO and whether it is
 * in MIT, and from that fills the ranges and shows or hides the paper tab. btContinuarClick checks
 * the range and then either goes through StartPaper or creates the file and streams into it. Both
 * ways are bracketed by StartRun and EndRun, which own running_, the buttons and the blinking
 * light. The shared progress_ carries the cancel request from the window to the job.
 */
#include "readings/ui/fita_detalhe_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "shared/app_state.h"
#include "shell/ui/screen_window.h"
#include "shell/ui/session.h"
#include "shell/ui/screen_registry.h"
#include "commands/registers.h"
#include "platform/dialogs.h"
#include "platform/shutdown.h"
#include "shell/ui/printer_job.h"
#include "readings/mfd_info.h"
#include "readings/reading_request.h"
#include "readings/ui/reading_widgets.h"
#include "readings/ui/relatorios_window.h"

namespace orbidex {
namespace {

// 15 seconds, waited out by PausePrinting in slices of 100 ms, so about 150 rounds at most.
constexpr int kPaperPauseMs = 15000;

// The mask takes six digits, the same length FormShow cuts from the printer's register, so its
// answer can be set as text without padding.
MaskEdit* CooField(QWidget* parent, const char* name) {
    auto* edit = new MaskEdit(QStringLiteral("000000;1;"), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetText(QStringLiteral("000001"));
    return edit;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& text) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

// The period block of one tab: COO row and date row.
QGridLayout* PeriodGrid(QRadioButton* rbCoo, MaskEdit* first, QLabel* a1, MaskEdit* last,
                        QRadioButton* rbDate, QDateEdit* from, QLabel* a2, QDateEdit* to) {
    auto* grid = new QGridLayout;
    grid->addWidget(rbCoo, 0, 0);
    grid->addWidget(first, 0, 1);
    grid->addWidget(a1, 0, 2);
    grid->addWidget(last, 0, 3);
    grid->addWidget(rbDate, 1, 0);
    grid->addWidget(from, 1, 1);
    grid->addWidget(a2, 1, 2);
    grid->addWidget(to, 1, 3);
    return grid;
}

// Takes one label per line, so the breaks stay where the caller put them. The literals hold
// accented letters, hence fromUtf8.
void AddLines(QVBoxLayout* layout, QWidget* parent, std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line), parent);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
}

// The printer prints for a while after it answers; a hidden screen or a closing application
// ends the pause early.
void PausePrinting(const ReadingProgress& progress) {
    // steady_clock is not moved by a change of the system time, which could otherwise stretch or
    // cut the pause.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPaperPauseMs);
    while (std::chrono::steady_clock::now() < end && !progress.CancelRequested() &&
           !ShuttingDown()) {
        // Short sleeps bound the delay: a cancel or a shutdown is noticed after about a tenth of a
        // second, not at the end of the 15 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

// ---- TfmFiltrosMFD

TfmFiltrosMFD::TfmFiltrosMFD(QWidget* mainWindow, QWidget* parent)
    : QDialog(parent), main_(mainWindow) {
    setObjectName(QStringLiteral("fmFiltrosMFD"));
    setWindowTitle(QStringLiteral("Filtros de Leitura da MFD"));
    setMinimumWidth(TitleWidth(windowTitle()));  // the caption whole in the title bar
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Indique quais os tipos de documentos"), this));
    layout->addWidget(new QLabel(QStringLiteral("que serão recuperados"), this));
    auto* grid = new QGridLayout;
    const DocumentFilter initial = DocumentFilter::Initial();
    // Counts only the boxes placed in the grid, apart from i, so the hidden one leaves no gap. The
    // box with i = 9 has shown = 8 and lands in row 8 of column 0; i = 10 has shown = 9 and starts
    // column 1 at row 0.
    int shown = 0;
    for (int i = 0; i < 18; ++i) {
        const char* caption =
            i == 8 ? "Sem uso" : DocumentFilter::kCaptions[static_cast<size_t>(i)];
        auto* box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        // The array counts from 0 and the filter positions from 1, so box i stands for position i
        // + 1.
        box->setChecked(initial.Includes(i + 1));
        CheckBoxes[static_cast<size_t>(i)] = box;
        // The unused box is stored in the array before it is skipped, so no entry of CheckBoxes
        // stays null.
        if (i == 8) {
            box->hide();
            continue;
        }
        grid->addWidget(box, shown % 9, shown / 9);
        ++shown;
    }
    layout->addLayout(grid);

    btMarcarTodos = new QToolButton(this);
    btMarcarTodos->setObjectName(QStringLiteral("btMarcarTodos"));
    btMarcarTodos->setText(QStringLiteral("\u2714"));
    btMarcarTodos->setToolTip(QStringLiteral("Marcar todos"));
    btDesmarcarTodos = new QToolButton(this);
    btDesmarcarTodos->setObjectName(QStringLiteral("btDesmarcarTodos"));
    btDesmarcarTodos->setText(QStringLiteral("\u2716"));
    btDesmarcarTodos->setToolTip(QStringLiteral("Desmarcar todos"));
    btContinuar = new QPushButton(QStringLiteral("Continuar"), this);
    btContinuar->setObjectName(QStringLiteral("btContinuar"));
    btContinuar->setDefault(true);
    btSair = new QPushButton(QStringLiteral("Cancelar"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btMarcarTodos);
    buttons->addWidget(btDesmarcarTodos);
    buttons->addStretch(1);
    buttons->addWidget(btContinuar);
    buttons->addWidget(btSair);
    layout->addLayout(buttons);

    connect(btMarcarTodos, &QToolButton::clicked, this, &TfmFiltrosMFD::btMarcarTodosClick);
    connect(btDesmarcarTodos, &QToolButton::clicked, this, &TfmFiltrosMFD::btMarcarTodosClick);
    connect(btContinuar, &QPushButton::clicked, this, &TfmFiltrosMFD::btContinuarClick);
    connect(btSair, &QPushButton::clicked, this, &TfmFiltrosMFD::btSairClick);
}

void TfmFiltrosMFD::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // The dialog is placed only when the program itself shows it, so a position chosen by the
    // operator survives.
    if (event->spontaneous()) return;
    // main_ is a QPointer and turns null if the main window is destroyed first; the dialog then
    // stays where Qt put it.
    if (main_) PlaceWindow(this, main_->frameGeometry().topLeft() + QPoint(10, -20), main_);
}

void TfmFiltrosMFD::btMarcarTodosClick() {
    // sender() is set only while a signal is being delivered. A direct call gets null, which
    // differs from btDesmarcarTodos, and so ticks the boxes.
    const bool on = sender() != btDesmarcarTodos;
    for (size_t i = 0; i < CheckBoxes.size(); ++i)
        if (i != 8) CheckBoxes[i]->setChecked(on);
}

void TfmFiltrosMFD::btContinuarClick() {
    // Ends exec() with Accepted; the caller reads the ticks afterwards through Filter().
    accept();
}

void TfmFiltrosMFD::btSairClick() {
    // Rejecting does not put the ticks back: changes made before cancelling are still shown the
    // next time.
    reject();
}

DocumentFilter TfmFiltrosMFD::Filter() const {
    DocumentFilter filter;
    for (int position = 1; position <= 18; ++position) {
        // Position 9 is left as the new filter has it, whatever its hidden box says.
        if (position == 9) continue;
        filter.Set(position, CheckBoxes[static_cast<size_t>(position - 1)]->isChecked());
    }
    return filter;
}

// ---- TfmFitaDetalhe

TfmFitaDetalhe::TfmFitaDetalhe(Session* session, QWidget* mainWindow, QWidget* owner)
    : ScreenWindow(owner, QPoint(10, 25), QStringLiteral("fmFitaDetalhe"),
                   QStringLiteral("Fita Detalhe")),
      main_(mainWindow),
      session_(session) {
    SetAnchor(mainWindow);  // placed from the main window, though the reports screen owns it
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Each tab page is the parent of its own two radio buttons. Qt makes radio buttons exclusive
    // among siblings, so the choice on one tab does not disturb the other.
    tabEmPapel = new QWidget;
    tabEmPapel->setObjectName(QStringLiteral("tabEmPapel"));
    rbCOO1 = Radio(tabEmPapel, "rbCOO1", QStringLiteral("COO"));
    rbCOO1->setChecked(true);
    rbData1 = Radio(tabEmPapel, "rbData1", QStringLiteral("Data"));
    meCOO_i1 = CooField(tabEmPapel, "meCOO_i1");
    meCOO_f1 = CooField(tabEmPapel, "meCOO_f1");
    dtpData_i1 = PeriodDatePicker(tabEmPapel, "dtpData_i1");
    dtpData_f1 = PeriodDatePicker(tabEmPapel, "dtpData_f1");
    lbA1a = NamedLabel(tabEmPapel, "lbA1a", QStringLiteral("a"));
    lbA1b = NamedLabel(tabEmPapel, "lbA1b", QStringLiteral("a"));
    auto* paper = new QVBoxLayout(tabEmPapel);
    paper->addWidget(AttentionLabel(tabEmPapel), 0, Qt::AlignHCenter);
    AddLines(paper, tabEmPapel,
             {"A emissão de Fita Detalhe é um procedimento",
              "que depois deve ser justificado perante o fisco!",
              "Utilize-a apenas se realmente necessária."});
    paper->addSpacing(6);
    paper->addWidget(new QLabel(QStringLiteral("Período de leitura:"), tabEmPapel));
    paper->addLayout(
        PeriodGrid(rbCOO1, meCOO_i1, lbA1a, meCOO_f1, rbData1, dtpData_i1, lbA1b, dtpData_f1));
    paper->addStretch(1);

    tabEmArquivo = new QWidget;
    tabEmArquivo->setObjectName(QStringLiteral("tabEmArquivo"));
    rbCOO2 = Radio(tabEmArquivo, "rbCOO2", QStringLiteral("COO"));
    rbCOO2->setChecked(true);
    rbData2 = Radio(tabEmArquivo, "rbData2", QStringLiteral("Data"));
    // Reading by date into a file depends on the printer; FormShow enables it once model and
    // firmware are known to allow it.
    rbData2->setEnabled(false);
    meCOO_i2 = CooField(tabEmArquivo, "meCOO_i2");
    meCOO_f2 = CooField(tabEmArquivo, "meCOO_f2");
    dtpData_i2 = PeriodDatePicker(tabEmArquivo, "dtpData_i2");
    dtpData_f2 = PeriodDatePicker(tabEmArquivo, "dtpData_f2");
    lbA2a = NamedLabel(tabEmArquivo, "lbA2a", QStringLiteral("a"));
    lbA2b = NamedLabel(tabEmArquivo, "lbA2b", QStringLiteral("a"));
    auto* file = new QVBoxLayout(tabEmArquivo);
    file->addWidget(AttentionLabel(tabEmArquivo), 0, Qt::AlignHCenter);
    // The texts as they have always stood, double blanks included.
    AddLines(
        file, tabEmArquivo,
        {"Esse procedimento poderá levar várias horas",
         "para ser finalizado! Não desligue a impressora",
         "pois  ele  não  é  cancelável.  A  impressora ",
         "continuará o procedimento quando houver o ",
         "retorno  da  energia.  Procure  utilizar outras", "ferramentas fornecidas pela KESTRA."});
    // The printer's procedure cannot be stopped; the file can: the two said together.
    auto* cancelHint = new QLabel(QString::fromUtf8(kCancelReadingHint), tabEmArquivo);
    cancelHint->setObjectName(QStringLiteral("lbCancelamento"));
    cancelHint->setWordWrap(true);
    file->addWidget(cancelHint);
    file->addSpacing(6);
    file->addWidget(new QLabel(QStringLiteral("Período de leitura:"), tabEmArquivo));
    file->addLayout(
        PeriodGrid(rbCOO2, meCOO_i2, lbA2a, meCOO_f2, rbData2, dtpData_i2, lbA2b, dtpData_f2));
    file->addStretch(1);

    PageControl->addTab(tabEmPapel, QStringLiteral("    Em Papel    "));
    PageControl->addTab(tabEmArquivo, QStringLiteral("    Em Arquivo    "));
    PageControl->setCurrentWidget(tabEmArquivo);

    LedAtividade = new QLabel(this);
    LedAtividade->setObjectName(QStringLiteral("LedAtividade"));
    LedAtividade->setFixedSize(16, 16);
    LedAtividade->setStyleSheet(
        QStringLiteral("background-color: lime; border: 1px solid #2a7a2a; border-radius: 8px;"));
    btContinuar = new QPushButton(QStringLiteral("Continuar"), this);
    btContinuar->setObjectName(QStringLiteral("btContinuar"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    pnProgresso = new ReadingProgressPanel(this);
    // Built once and reused, which is what keeps its ticks from one download to the next.
    fmFiltrosMFD = new TfmFiltrosMFD(mainWindow, this);

    threadAtualizaLed = new QTimer(this);
    threadAtualizaLed->setObjectName(QStringLiteral("threadAtualizaLed"));
    threadAtualizaLed->setInterval(1000);
    // One toggle per second, so a full blink takes two.
    connect(threadAtualizaLed, &QTimer::timeout, this,
            [this] { LedAtividade->setVisible(!LedAtividade->isVisible()); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LedAtividade);
    bottom->addStretch(1);
    bottom->addWidget(btContinuar);
    bottom->addWidget(btSair);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(pnProgresso);
    layout->addLayout(bottom);
    // The light keeps its place while it blinks.
    QSizePolicy keep = LedAtividade->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    LedAtividade->setSizePolicy(keep);
    LedAtividade->hide();
    // Measured after the layout is filled, since sizeHint() depends on what it holds.
    setFixedWidth(sizeHint().width() + 40);

    connect(rbCOO1, &QRadioButton::clicked, this, &TfmFitaDetalhe::rbClick);
    connect(rbData1, &QRadioButton::clicked, this, &TfmFitaDetalhe::rbClick);
    connect(rbCOO2, &QRadioButton::clicked, this, &TfmFitaDetalhe::rbData2Click);
    connect(rbData2, &QRadioButton::clicked, this, &TfmFitaDetalhe::rbData2Click);
    connect(btContinuar, &QPushButton::clicked, this, &TfmFitaDetalhe::btContinuarClick);
    connect(btSair, &QPushButton::clicked, this, &TfmFitaDetalhe::btSairClick);
    // clicked does not follow setChecked, so the two handlers are called by hand to bring the
    // fields into line with the initial choices.
    rbClick();
    rbData2Click();
}

// Decides two things that must agree: whether FormShow offers the date range for files and whether
// btContinuarClick opens the filter dialog.
bool TfmFitaDetalhe::FilteredDownload() const {
    return ChooseDetailTapeVariant(App().PrinterModel.load(), App().FirmwareVersion.load()) ==
           DetailTapeVariant::Filtered;
}

void TfmFitaDetalhe::FormShow() {
    pnProgresso->Clear();
    LedAtividade->hide();
    // Only the end dates are moved to today; the start dates keep what they had.
    dtpData_f1->setDate(QDate::currentDate());
    dtpData_f2->setDate(QDate::currentDate());
    const int paperTab = PageControl->indexOf(tabEmPapel);
    // The paper tab starts hidden and comes back only if the job below finds the printer in MIT.
    // With no connection the function returns early, so it stays hidden and mitChecked is not
    // emitted.
    PageControl->setTabVisible(paperTab, false);
    PageControl->setCurrentWidget(tabEmArquivo);
    if (!App().connected) return;
    rbData2->setEnabled(FilteredDownload());
    // A disabled button can still be checked, for instance after another printer was connected,
    // and would then ask for a date reading. setChecked does not emit clicked, so the handler is
    // called directly.
    if (!rbData2->isEnabled() && rbData2->isChecked()) {
        rbCOO2->setChecked(true);
        rbData2Click();
    }
    RunPrinterJob(
        this,
        [] {
            // The COO range runs from 1 to the printer's last COO.
            const CheckedRegister coo = ReadRegisterChecked("026");
            // The pair holds the MIT state and the last COO. A failed or short register read gives
            // an empty string, which the next step treats as no answer.
            return std::make_pair(InMit(), coo.ok && coo.content.size() >= 6
                                               ? coo.content.substr(0, 6)
                                               : std::string());
        },
        [this, paperTab](const std::pair<bool, std::string>& read) {
            PageControl->setTabVisible(paperTab, read.first);
            const QString last = QString::fromStdString(read.second);
            // An empty or zero COO leaves the fields as they were. An answer of 001234 sets both
            // tabs to 000001 up to 001234.
            if (!last.isEmpty() && last != QStringLiteral("000000")) {
                for (MaskEdit* first : {meCOO_i1, meCOO_i2}) first->SetText(QStringLiteral("000001"));
                for (MaskEdit* end : {meCOO_f1, meCOO_f2}) end->SetText(last);
            }
            emit mitChecked();
        });
}

void TfmFitaDetalhe::FormHide() {
    // Only asks the job to stop. running_ and the buttons change later, when the job ends and
    // EndRun is called.
    if (running_ && progress_) progress_->RequestCancel();
}

void TfmFitaDetalhe::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Closing is refused during a run; a hide() from elsewhere is not, and goes through
        // FormHide.
        event->ignore();
        return;
    }
    ScreenWindow::closeEvent(event);
}

void TfmFitaDetalhe::rbClick() {
    // The two buttons exclude each other, so reading one is enough and both can share this
    // handler.
    const bool coo = rbCOO1->isChecked();
    meCOO_i1->setEnabled(coo);
    meCOO_f1->setEnabled(coo);
    lbA1a->setEnabled(coo);
    dtpData_i1->setEnabled(!coo);
    dtpData_f1->setEnabled(!coo);
    lbA1b->setEnabled(!coo);
}

// The same switch for the file tab. FormShow also calls it after forcing the choice back to COO.
void TfmFitaDetalhe::rbData2Click() {
    const bool coo = rbCOO2->isChecked();
    meCOO_i2->setEnabled(coo);
    meCOO_f2->setEnabled(coo);
    lbA2a->setEnabled(coo);
    dtpData_i2->setEnabled(!coo);
    dtpData_f2->setEnabled(!coo);
    lbA2b->setEnabled(!coo);
}

void TfmFitaDetalhe::StartRun() {
    running_ = true;
    btContinuar->setEnabled(false);
    btSair->setEnabled(false);
    // Shown at once, because the timer's first toggle comes a second later.
    LedAtividade->show();
    threadAtualizaLed->start();
}

void TfmFitaDetalhe::EndRun() {
    // The timer is stopped before the light is hidden, so no later tick can show it again.
    threadAtualizaLed->stop();
    LedAtividade->hide();
    // Also reached after a paper run, which never started the panel, and after a download that has
    // already stopped it.
    pnProgresso->Stop();
    running_ = false;
    btContinuar->setEnabled(true);
    btSair->setEnabled(true);
    // qobject_cast passes null through, so this is skipped when the reports screen is not found.
    if (auto* reports = qobject_cast<TfmRelatorios*>(FindScreen(QStringLiteral("fmRelatorios"))))
        reports->RefreshMemoryLabels();
    // Emitted last, so whoever listens finds Running() false and the buttons enabled again.
    emit readingDone();
}

void TfmFitaDetalhe::StartPaper(char selector, const std::string& start, const std::string& end) {
    StartRun();
    progress_ = std::make_shared<ReadingProgress>();
    // The job gets its own reference, so the object outlives a change of progress_ while the job
    // still uses it.
    auto progress = progress_;
    RunPrinterJob(
        this,
        [selector, start, end, progress] {
            // The pause counts as part of the run: the light blinks and the buttons stay off while
            // the paper comes out. A failed print skips it and goes straight to EndRun.
            if (PrintDetailTape(selector, start, end)) PausePrinting(*progress);
        },
        [this] { EndRun(); });
}

void TfmFitaDetalhe::btContinuarClick() {
    if (!RequirePrinter()) return;
    const bool paper = PageControl->currentWidget() == tabEmPapel;
    ReadingRange range;
    // An empty answer means the range is good and has been written to range. This comes before the
    // dialogs and the file, so a bad period leaves nothing behind.
    std::string bad = paper
                          ? DetailTapeRange(rbCOO1->isChecked(), meCOO_i1->Text().toStdString(),
                                            meCOO_f1->Text().toStdString(), PickedDate(dtpData_i1),
                                            PickedDate(dtpData_f1), range)
                          : DetailTapeRange(rbCOO2->isChecked(), meCOO_i2->Text().toStdString(),
                                            meCOO_f2->Text().toStdString(), PickedDate(dtpData_i2),
                                            PickedDate(dtpData_f2), range);
    if (!bad.empty()) {
        ShowError(bad);
        return;
    }

    if (paper) {
        const char selector = rbCOO1->isChecked() ? '2' : '1';
        // Off while the printer is asked, so a second click cannot start a second print. It comes
        // back on before StartPaper, which turns it off for the run itself.
        btContinuar->setEnabled(false);
        RunPrinterJob(
            this, [] { return InMit(); },
            [this, selector, range](bool mit) {
                btContinuar->setEnabled(true);
                // Asked again here because the printer may have left MIT since FormShow showed the
                // tab.
                if (!mit) {
                    ShowError("Coloque a impressora em MIT!");
                    return;
                }
                StartPaper(selector, range.start, range.end);
            });
        return;
    }

    // A copy, so the title, filter and name set below do not change the session's own request.
    // Without a session a default one serves.
    FileDialogRequest request = session_ ? session_->sdSave : FileDialogRequest{};
    request.title = "Leitura MFD";
    request.defaultExtension = "txt";
    request.filter = "Arquivo de texto (*.txt)|*.txt";
    request.fileName.clear();
    std::optional<std::string> path = GetDialogs().SaveFile(request);
    if (!path || path->empty()) return;
    DocumentFilter filter;
    if (FilteredDownload()) {
        // Asked before the file is created, so cancelling the filter leaves no empty file on disk.
        if (fmFiltrosMFD->exec() != QDialog::Accepted) return;
        filter = fmFiltrosMFD->Filter();
    }
    StreamedReading reading;
    reading.selector = rbCOO2->isChecked() ? '2' : '1';
    reading.start = range.start;
    reading.end = range.end;
    reading.filter = filter;
    reading.path = *path;
    reading.model = App().PrinterModel.load();

    std::string error;
    auto file = CreateReadingFile(reading, &error);
    // The run has not started yet, so this way out has no buttons or light to restore.
    if (!file) {
        ShowError("Erro ao criar arquivo!\r\n" + error);
        return;
    }

    StartRun();
    progress_ = std::make_shared<ReadingProgress>();
    // The panel gets a bare pointer. progress_ keeps the object alive until the next run replaces
    // it, and the panel is stopped before that.
    pnProgresso->Start(progress_.get());
    // Behind a shared pointer, copies of the job refer to one sink; it is moved out once, when the
    // job runs.
    auto sink = std::make_shared<std::optional<FileSink>>(std::move(file));
    auto progress = progress_;
    // threadLeituraMFD, file mode.
    RunPrinterJob(
        this,
        [reading, sink, progress]() mutable {
            // The printer's current COO bounds the estimate of a COO range.
            if (reading.selector == '2') {
                // 001234 becomes 1234. If the register cannot be read, lastCoo keeps its default
                // and the download goes on. The write goes to the job's own copy of reading, hence
                // mutable.
                if (auto coo = ReadRegisterChecked("026"); coo.ok && coo.content.size() >= 6)
                    reading.lastCoo = std::atol(coo.content.substr(0, 6).c_str());
            }
            return RunStreamedReading(reading, std::move(**sink), *progress);
        },
        [this](StreamedReadingResult result) {
            // The panel stops before the message is raised; the buttons come back after it, in
            // EndRun.
            pnProgresso->Stop();
            ShowReadingMessage(result.message, result.error);
            EndRun();
        });
}

void TfmFitaDetalhe::btSairClick() {
    hide();
}

}  // namespace orbidex
