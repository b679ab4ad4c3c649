/*
 * Builds and drives the fiscal status window: a grid of lights with captions, the owner's
 * identifiers, a notice line and two buttons. Showing the window runs showEvent, FormShow and
 * btLerImprClick, which queues one printer read; its result comes back to ShowReading, which fills
 * or clears the widgets and emits readingShown. The reading_ flag spans that round trip and keeps
 * a second read from being queued. The main window is disabled while this one is shown, and
 * hideEvent gives it back through FormHide.
 */
#include "app/ui/status_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "shell/ui/screen_window.h"
#include "shared/app_state.h"
#include "shell/ui/printer_job.h"
#include "commands/registers.h"
#include "link/error_report.h"

namespace orbidex {
namespace {

// Lights in one column of the grid before the next column begins.
constexpr int kLightsPerColumn = 12;

}  // namespace

TfmStatus::TfmStatus(QWidget* mainWindow) : QWidget(nullptr), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("fmStatus"));
    setWindowTitle(QStringLiteral("Status Fiscais"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < kStatusLightCount; ++i) {
        const StatusLight& light = kStatusLights[i];
        leds[i] = new QLabel(this);
        leds[i]->setObjectName(QString::fromLatin1(light.name));
        leds[i]->setFixedSize(14, 14);
        labels[i] = new QLabel(QString::fromUtf8(light.label), this);
        // Each block of lights takes two grid columns, the light and then its caption. The
        // division comes first and drops the remainder: light 13 gives 13 / 12 * 2 = 2 and row 1,
        // so its caption lands in column 3.
        const int column = static_cast<int>(i) / kLightsPerColumn * 2;
        const int row = static_cast<int>(i) % kLightsPerColumn;
        grid->addWidget(leds[i], row, column);
        grid->addWidget(labels[i], row, column + 1);
    }
    // These three captions are the same widgets as their entries in labels, not extra ones. They
    // have names of their own because FormShow hides or shows them by printer model.
    lbGabinete = labels[kCabinetLight];
    lbGabinete->setObjectName(QStringLiteral("lbGabinete"));
    lbBateria = labels[kBatteryLight];
    lbBateria->setObjectName(QStringLiteral("lbBateria"));
    lbModoBuffering = labels[kPreSaleLight];
    lbModoBuffering->setObjectName(QStringLiteral("lbModoBuffering"));
    root->addLayout(grid);

    auto* fields = new QGridLayout;
    auto addField = [&](int row, const char* captionName, const QString& caption, const char* name,
                        const QString& text) {
        auto* c = new QLabel(caption, this);
        c->setObjectName(QString::fromLatin1(captionName));
        auto* value = new QLabel(text, this);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fields->addWidget(c, row, 0);
        fields->addWidget(value, row, 1);
        return value;
    };
    lbCNPJ = addField(0, "Label22", QStringLiteral("CNPJ:"), "lbCNPJ", {});
    lbIE = addField(1, "Label23", QStringLiteral("IE:"), "lbIE", {});
    lbIM = addField(2, "Label24", QStringLiteral("IM:"), "lbIM", {});
    lbUltCOO = addField(3, "Label25", QStringLiteral("Valor último COO:"), "lbUltCOO",
                        QStringLiteral("XXXXXX"));
    auto* dateCaption = new QLabel(QStringLiteral("Data do último registro na MF: "), this);
    dateCaption->setObjectName(QStringLiteral("Label21"));
    lbDataUltRegMF = new QLabel(this);
    lbDataUltRegMF->setObjectName(QStringLiteral("lbDataUltRegMF"));
    fields->addWidget(dateCaption, 4, 0);
    fields->addWidget(lbDataUltRegMF, 4, 1);
    lbDataUltRegMF->hide();
    root->addLayout(fields);

    lbAviso = new QLabel(this);
    lbAviso->setObjectName(QStringLiteral("lbAviso"));
    lbAviso->setWordWrap(true);
    lbAviso->setStyleSheet(QStringLiteral("color: #b00000;"));
    lbAviso->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps room for three lines of notice, since the window's size is fixed below and cannot grow
    // when a longer text arrives.
    lbAviso->setMinimumHeight(lbAviso->fontMetrics().lineSpacing() * 3);
    root->addWidget(lbAviso);

    auto* buttons = new QHBoxLayout;
    btLerImpr = new QPushButton(QStringLiteral("Ler Impr."), this);
    btLerImpr->setObjectName(QStringLiteral("btLerImpr"));
    // Shown always: the lights are one reading's, and the printer's state moves on.
    btLerImpr->setToolTip(QStringLiteral("Lê de novo o status da impressora"));
    btSair = new QPushButton(QStringLiteral("Sair"), this);
    btSair->setObjectName(QStringLiteral("btSair"));
    buttons->addStretch(1);
    buttons->addWidget(btLerImpr);
    buttons->addWidget(btSair);
    root->addLayout(buttons);
    connect(btLerImpr, &QPushButton::clicked, this, &TfmStatus::btLerImprClick);
    connect(btSair, &QPushButton::clicked, this, &TfmStatus::btSairClick);

    for (size_t i = 0; i < kStatusLightCount; ++i) SetLight(i, false);
    // 495 x 396 is the least size; a larger size hint, from wider fonts for example, wins in each
    // direction on its own. This must follow the filling of the layouts, or the hint would not
    // count all the widgets.
    resize(QSize(495, 396).expandedTo(sizeHint()));
    setFixedSize(size());
}

TfmStatus::~TfmStatus() = default;

void TfmStatus::SetLight(size_t index, bool on) {
    leds[index]->setStyleSheet(on ? QStringLiteral("background: lime; border-radius: 7px;")
                                  : QStringLiteral("background: silver; border-radius: 7px;"));
    // Keeps the state as a property too, so that it can be read without parsing the style sheet.
    leds[index]->setProperty("lit", on);
}

void TfmStatus::FormShow() {
    // mainWindow_ is a QPointer and turns null when the main window is destroyed, so it is tested
    // at each use.
    if (mainWindow_) {
        // Makes this window act as a modal one without blocking the caller. FormHide must undo it,
        // or the main window would stay dead to input.
        mainWindow_->setEnabled(false);
        MakeTransientFor(this, mainWindow_);
        PlaceWindow(this, mainWindow_->frameGeometry().topLeft() + QPoint(10, 30), mainWindow_);
    }
    const int model = App().PrinterModel;
    // A light and its caption are switched together, otherwise a lone caption or a lone light
    // would be left in the grid. Hidden lights still take part in SetLight, so the indexes never
    // shift.
    const StatusVisibility visible = StatusScreenVisibility(model, App().switches.MB);
    lbGabinete->setVisible(visible.cabinet);
    leds[kCabinetLight]->setVisible(visible.cabinet);
    lbBateria->setVisible(visible.battery);
    leds[kBatteryLight]->setVisible(visible.battery);
    lbModoBuffering->setVisible(visible.preSale);
    leds[kPreSaleLight]->setVisible(visible.preSale);
    for (size_t i = 0; i < kStatusLightCount; ++i) SetLight(i, false);
    btLerImprClick();
}

void TfmStatus::btLerImprClick() {
    // Disabling the button does not cover every path: FormShow calls this method directly, so
    // closing and reopening the window during a read would otherwise queue another.
    if (reading_) return;  // a reading is under way
    reading_ = true;
    btLerImpr->setEnabled(false);
    // Drops the red of an earlier failure, so that the waiting text does not look like an error.
    lbAviso->setStyleSheet(QString());
    lbAviso->setText(QStringLiteral("Aguarde..."));
    // Without a printer that answers, one is looked for first.
    LookForPrinter();
    // The first function does the reading and touches no widget, as it runs on the job queue; the
    // second gets its result on the user-interface thread, where widgets may be changed.
    RunPrinterJob(
        this, [] { return ReadStatusScreen(); },
        [this](const StatusReading& reading) { ShowReading(reading); });
}

void TfmStatus::ClearReading() {
    for (size_t i = 0; i < kStatusLightCount; ++i) SetLight(i, false);
    for (QLabel* field : {lbCNPJ, lbIE, lbIM, lbUltCOO, lbDataUltRegMF}) field->clear();
    lbDataUltRegMF->hide();
}

// Ends the read that btLerImprClick began. The flag and the button are reset before the result is
// looked at, so a failed read can be repeated at once. Both outcomes emit readingShown last, when
// the widgets already hold their final state.
void TfmStatus::ShowReading(const StatusReading& reading) {
    reading_ = false;
    btLerImpr->setEnabled(true);
    if (!reading.ok) {
        // No old values that would pass for this printer's state.
        ClearReading();
        lbAviso->setStyleSheet(QStringLiteral("color: #b00000;"));
        // Silence, or the printer's own refusal in its words.
        const std::string why =
            reading.statusFailure.empty() || reading.statusFailure == kNoReplyText
                ? std::string(kStatusNoAnswerText)
                : "A impressora recusou o pedido de status: " + reading.statusFailure + ".";
        lbAviso->setText(QString::fromStdString(why) +
                         QStringLiteral("\nVerifique a impressora e clique em \"Ler Impr.\"."));
        btLerImpr->show();
        emit readingShown();
        return;
    }
    for (size_t i = 0; i < kStatusLightCount; ++i) SetLight(i, reading.lights[i]);
    lbCNPJ->setText(QString::fromStdString(reading.cnpj));
    lbIE->setText(QString::fromStdString(reading.ie));
    lbIM->setText(QString::fromStdString(reading.im));
    lbUltCOO->setText(QString::fromStdString(reading.lastCoo));
    lbDataUltRegMF->setText(QString::fromStdString(reading.lastRecordDate));
    lbDataUltRegMF->show();
    // A reading can be ok and still have failures: the values are shown as they came, and each
    // failure adds one line below the heading.
    if (reading.failures.empty()) {
        lbAviso->clear();
    } else {
        QString text = QStringLiteral("Leitura incompleta:");
        for (const std::string& failure : reading.failures)
            text += QStringLiteral("\n") + QString::fromStdString(failure);
        lbAviso->setStyleSheet(QStringLiteral("color: #b00000;"));
        lbAviso->setText(text);
        btLerImpr->show();
    }
    emit readingShown();
}

// Hiding is enough to close: it brings on hideEvent, which enables the main window again. The
// object and its widgets stay for the next showing.
void TfmStatus::btSairClick() {
    lbDataUltRegMF->hide();
    hide();
}

void TfmStatus::FormHide() {
    if (mainWindow_) mainWindow_->setEnabled(true);
}

void TfmStatus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising. Only a
    // show made by the program starts a new reading.
    if (!event->spontaneous()) FormShow();
}

void TfmStatus::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // For the same reason, minimising must not enable the main window while this one is still
    // open.
    if (!event->spontaneous()) FormHide();
}

}  // namespace orbidex
