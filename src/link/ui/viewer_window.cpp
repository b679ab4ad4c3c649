/*
 * Shows link traffic live in two panes, ASCII and hexadecimal, docked below the main window. The
 * traffic hook passes bytes to Record, which copies them into pending_ under the mutex and starts
 * the batch timer through the event loop. The timer runs RenderPending on the user-interface
 * thread, which takes the whole batch, renders it for both panes and updates the command label.
 * Showing the window clears everything and turns recording on; hiding it turns recording off.
 */
#include "link/ui/viewer_window.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace orbidex {
namespace {

// About 25 repaints a second however fast the traffic comes.
constexpr int kBatchMs = 40;

QColor Colour(TrafficColour colour) {
    switch (colour) {
        case TrafficColour::Blue:
            return Qt::blue;
        case TrafficColour::Red:
            return Qt::red;
        case TrafficColour::Black:
            break;
    }
    return Qt::black;
}

QPlainTextEdit* MakePane(const char* name, QWidget* parent) {
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    pane->setFont(font);
    return pane;
}

}  // namespace

// Without a parent the viewer is a top-level window that the main window does not own. mainWindow_
// is a QPointer and turns null when that window is destroyed, hence the checks before each use.
TfmVisualizacao::TfmVisualizacao(QWidget* mainWindow) : QWidget(nullptr), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("fmVisualizacao"));
    setWindowTitle(QStringLiteral("Visualização dos Comandos"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 4);
    // Both panes share one place; only one is visible.
    auto* panes = new QGridLayout;
    RichEditVisualizacaoASCII = MakePane("RichEditVisualizacaoASCII", this);
    RichEditVisualizacaoHEX = MakePane("RichEditVisualizacaoHEX", this);
    panes->addWidget(RichEditVisualizacaoASCII, 0, 0);
    panes->addWidget(RichEditVisualizacaoHEX, 0, 0);
    root->addLayout(panes, 1);

    auto* buttons = new QHBoxLayout;
    btASCII = new QPushButton(QStringLiteral("ASCII"), this);
    btASCII->setObjectName(QStringLiteral("btASCII"));
    btHEX = new QPushButton(QStringLiteral("HEX"), this);
    btHEX->setObjectName(QStringLiteral("btHEX"));
    for (QPushButton* b : {btASCII, btHEX}) {
        b->setCheckable(true);
        b->setFlat(true);
    }
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(btASCII);
    group->addButton(btHEX);
    btASCII->setChecked(true);
    btLimpar = new QPushButton(QStringLiteral(" Limpar"), this);
    btLimpar->setObjectName(QStringLiteral("btLimpar"));
    lbComando = new QLabel(this);
    lbComando->setObjectName(QStringLiteral("lbComando"));
    // Takes the room between the buttons and clips a long name rather than widen the window.
    lbComando->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buttons->addWidget(btASCII);
    buttons->addWidget(btHEX);
    buttons->addSpacing(8);
    buttons->addWidget(lbComando, 1);
    buttons->addWidget(btLimpar);
    root->addLayout(buttons);

    connect(btASCII, &QPushButton::clicked, this, [this] { AsciiHex(btASCII); });
    connect(btHEX, &QPushButton::clicked, this, [this] { AsciiHex(btHEX); });
    connect(btLimpar, &QPushButton::clicked, this, &TfmVisualizacao::btLimparClick);

    batchTimer_ = new QTimer(this);
    batchTimer_->setSingleShot(true);
    batchTimer_->setInterval(kBatchMs);
    connect(batchTimer_, &QTimer::timeout, this, &TfmVisualizacao::RenderPending);

    resize(569, 147);
    setFixedSize(size());
    RichEditVisualizacaoHEX->hide();

    // Installed once the widgets and the timer exist, since Record uses the timer from other
    // threads. The lambda holds this, so the destructor has to take the hook out again.
    SetTrafficHook([this](TrafficDirection direction, const uint8_t* bytes, size_t count) {
        Record(direction, bytes, count);
    });
}

TfmVisualizacao::~TfmVisualizacao() {
    SetTrafficHook(nullptr);
    recording_ = false;
}

void TfmVisualizacao::ShowSent(const uint8_t* bytes, size_t count) {
    Record(TrafficDirection::Sent, bytes, count);
}

void TfmVisualizacao::ShowReceived(const uint8_t* bytes, size_t count) {
    Record(TrafficDirection::Received, bytes, count);
}

void TfmVisualizacao::Record(TrafficDirection direction, const uint8_t* bytes, size_t count) {
    // An atomic read without the lock, so traffic costs almost nothing while the viewer is hidden.
    if (!recording_ || count == 0) return;
    bool schedule = false;
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back({direction, std::vector<uint8_t>(bytes, bytes + count)});
        // Only the record that finds no render scheduled starts the timer; later ones join its
        // batch. Starting it each time would restart the 40 ms, and steady traffic could put off
        // the render without end. Records at 0, 10 and 30 ms are thus drawn together at about 40
        // ms.
        if (!renderScheduled_) renderScheduled_ = schedule = true;
    }
    // A QTimer may only be started from its own thread, so the call is queued to it.
    if (schedule)
        QMetaObject::invokeMethod(batchTimer_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void TfmVisualizacao::RenderPending() {
    std::vector<Pending> batch;
    {
        // The swap keeps the lock short, so the link's threads do not wait for rendering. The flag
        // is cleared under the same lock: a record that arrives later finds it false and schedules
        // the next batch.
        std::lock_guard lock(pendingMutex_);
        batch.swap(pending_);
        renderScheduled_ = false;
    }
    std::vector<TrafficRun> hexRuns;
    std::vector<TrafficRun> textRuns;
    std::string name;
    // The namer sees every chunk in order, and the last name found in the batch wins. A batch
    // without a name leaves the label as it was.
    for (const Pending& p : batch) {
        RenderTraffic(p.direction, p.bytes.data(), p.bytes.size(), hexPane_, hexRuns, textPane_,
                      textRuns);
        std::string named = namer_.Name(p.direction, p.bytes.data(), p.bytes.size());
        if (!named.empty()) name = std::move(named);
    }
    // The hidden pane is filled too, so switching panes needs no new rendering.
    AppendRuns(RichEditVisualizacaoHEX, hexRuns);
    AppendRuns(RichEditVisualizacaoASCII, textRuns);
    if (!name.empty()) {
        lbComando->setText(QString::fromStdString(name));
        lbComando->setToolTip(lbComando->text());
    }
}

void TfmVisualizacao::AppendRuns(QPlainTextEdit* pane, const std::vector<TrafficRun>& runs) {
    if (runs.empty()) return;
    // A separate cursor on the document appends at the end without replacing what the user has
    // selected in the pane. The edit block makes the whole batch one change to the document.
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    QTextCharFormat format;
    for (const TrafficRun& run : runs) {
        if (run.text == "\n") {
            cursor.insertBlock();
            continue;
        }
        format.setForeground(Colour(run.colour));
        cursor.insertText(QString::fromLatin1(run.text.data(), static_cast<int>(run.text.size())),
                          format);
    }
    cursor.endEditBlock();
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
}

// renderScheduled_ is left alone: a timer already started still fires, finds what has come since
// and clears the flag itself.
void TfmVisualizacao::ClearPanes() {
    {
        std::lock_guard lock(pendingMutex_);
        pending_.clear();
    }
    RichEditVisualizacaoASCII->clear();
    RichEditVisualizacaoHEX->clear();
    lbComando->clear();
    lbComando->setToolTip({});
    // Line lengths must restart with the empty panes: a leftover 60 would break the first
    // hexadecimal line after two bytes. The fresh namer keeps a late reply from being named after
    // a frame no longer shown.
    hexPane_ = {};
    textPane_ = {};
    namer_ = {};
}

void TfmVisualizacao::btLimparClick() {
    ClearPanes();
}

void TfmVisualizacao::AsciiHex(QObject* sender) {
    const bool hex = sender == btHEX;
    RichEditVisualizacaoHEX->setVisible(hex);
    RichEditVisualizacaoASCII->setVisible(!hex);
}

void TfmVisualizacao::FormShow() {
    ClearPanes();
    btASCII->setChecked(true);
    // setChecked does not emit clicked, so the pane is switched here by hand.
    AsciiHex(btASCII);
    if (mainWindow_) {
        const QRect main = mainWindow_->frameGeometry();
        // Saved before the move below, for FormHide to put back.
        mainTopBeforeShow_ = main.top();
        const QScreen* screen = mainWindow_->screen();
        const int screenHeight = screen ? screen->geometry().height() : 0;
        // Until the window manager has framed the viewer, it is placed by its client area:
        // the main window's frame margins stand in for its own.
        const bool unframed = frameGeometry() == geometry();
        const QPoint margins = unframed ? mainWindow_->geometry().topLeft() - main.topLeft() : QPoint();
        const int frameHeight = frameGeometry().height() + (unframed ? main.height() - mainWindow_->height() : 0);
        // Centres the two windows as one block. With a screen height of 1080, a main window of 500
        // and a viewer of 180, top is 540 - 340 = 200 and the viewer starts at 700.
        const int top = screenHeight / 2 - (main.height() + frameHeight) / 2;
        mainWindow_->move(main.left(), top);
        move(QPoint(main.left(), top + main.height()) + margins);
    }
    recording_ = true;
}

void TfmVisualizacao::FormHide() {
    recording_ = false;
    // Only the top is restored; the left edge stays where the user has moved the window.
    if (mainWindow_) mainWindow_->move(mainWindow_->frameGeometry().left(), mainTopBeforeShow_);
}

void TfmVisualizacao::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as on minimising and restoring. Skipping
    // them here and in hideEvent keeps the trace and the window positions.
    if (!event->spontaneous()) FormShow();
}

void TfmVisualizacao::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

}  // namespace orbidex
