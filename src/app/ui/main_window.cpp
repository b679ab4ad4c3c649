/*
 * Builds the home window and carries it from start-up to exit. Detection works on its own thread
 * and reaches the widgets through an observer that queues each report to the window; the lights,
 * labels and session signals follow from there. The constructor creates the controls before giving
 * them their first state, and CompleteStartup, which needs the screens registered, starts
 * detection last. Buttons open registered screens, restart the search or change the speed, while
 * the model list sets a model off-line. Closing asks first while printer work runs, then requests
 * shutdown and takes the other windows down too.
 */
#include "app/ui/main_window.h"

#include "app/ui/qt_platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>

#include "app/ui/help_window.h"
#include "commands/registers.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/job_queue.h"
#include "platform/settings.h"
#include "platform/shutdown.h"
#include "session/speed_menu.h"
#include "session/startup.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {

// The signal goes out on the press, not the release, and only for the left button. The base class
// still gets the event for every button.
void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QLabel::mousePressEvent(event);
}

// Detection reports from its own thread; every report is queued to the window, which only
// displays it. Nothing here waits for the user-interface thread, so the window may join the
// detection thread at any time.
class MainWindowObserver : public DetectionObserver {
  public:
    explicit MainWindowObserver(TfmMain* window) : window_(window) {}

    // The report is captured by value: the caller's reference may be gone by the time the queued
    // work runs.
    void ApplyIndicators(const Indicators& indicators) override {
        Post([indicators](TfmMain* w) { w->ApplyIndicators(indicators); });
    }
    void SetConnectionLabel(ConnectionLabel label, const std::string& text) override {
        const QString value = QString::fromStdString(text);
        Post([label, value](TfmMain* w) {
            // Any label other than Port and Speed lands in lbTipoPorta, so a new ConnectionLabel
            // value needs its own branch here.
            QLabel* target = label == ConnectionLabel::Port    ? w->lbPorta
                             : label == ConnectionLabel::Speed ? w->lbSpeed
                                                               : w->lbTipoPorta;
            target->setText(value);
        });
    }
    void SetModelCombo(const std::vector<std::string>& items, int selected, bool enabled) override {
        QStringList list;
        for (const auto& item : items) list << QString::fromStdString(item);
        Post([list, selected, enabled](TfmMain* w) { w->SetModelCombo(list, selected, enabled); });
    }
    void SetChequeControls(bool enabled) override {
        // The button and the session signal change in the same queued step, so screens listening
        // to the session agree with btCheques.
        Post([enabled](TfmMain* w) {
            w->btCheques->setEnabled(enabled);
            emit w->session_.chequeControlsChanged(enabled);
        });
    }

  private:
    // Queues work for the window's thread even when called from that thread, so reports run in the
    // order they were posted and not inside the caller. The QPointer is tested when the work runs,
    // since the window may have been destroyed in between.
    template <typename Work>
    void Post(Work work) {
        QPointer<TfmMain> target = window_;
        QMetaObject::invokeMethod(
            window_,
            [target, work] {
                if (target) work(target.data());
            },
            Qt::QueuedConnection);
    }

    // Not owned: the window owns this observer. Post reads the pointer on the detection thread, so
    // detection has to stop before the window goes, as ~TfmMain does.
    TfmMain* window_;
};

namespace {

QPixmap LedPixmap(const QColor& colour) {
    QPixmap pixmap(22, 22);
    // A new pixmap holds undefined pixels; without this fill the corners around the circle would
    // show them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre (8, 8) lies up and left of the pixmap's centre (11, 11), which puts
    // the highlight there and gives the light its round look.
    QRadialGradient gradient(8, 8, 12);
    gradient.setColorAt(0, colour.lighter(170));
    gradient.setColorAt(1, colour);
    painter.setBrush(gradient);
    painter.setPen(QPen(colour.darker(160), 1));
    painter.drawEllipse(2, 2, 18, 18);
    return pixmap;
}

// The speed icon: a small gauge.
QPixmap SpeedPixmap() {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 90, 160), 2));
    // Angles count in sixteenths of a degree, so 180 * 16 = 2880 is a half turn, the upper half of
    // the circle. The 18 by 18 box at (3, 5) has its centre at (12, 14), where the needle starts
    // and the small hub is drawn; move one and the others must follow.
    painter.drawArc(3, 5, 18, 18, 0, 180 * 16);
    painter.drawLine(12, 14, 18, 8);
    painter.setBrush(QColor(0, 90, 160));
    painter.drawEllipse(10, 12, 4, 4);
    return pixmap;
}

// The parent owns the button. The object name makes it findable with findChild, the way
// CompleteStartup finds comboUF.
QPushButton* MakeButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// The control pointers hold no value until BuildControls has run, so everything that touches a
// control comes after that call. The lights start at red, in step with printerPresent_ being
// false: a first report that is still red sends no printerLost.
TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("PALVO KESTRA"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QFont base(QStringLiteral("Arial"), 12);
    base.setBold(true);
    // Set before the controls are built because they inherit it: the width of btAjuda is measured
    // with this font and the status bar's font is derived from it.
    setFont(base);
    BuildControls();

    // Start-up steps taken while the window is built.
    btVisualizarCOM->setText(QStringLiteral("Visualizar\nComandos"));
    LedRed->show();
    LedYellow->hide();
    LedGreen->hide();
    imgSerialSpeed->hide();
    // Stays off until a detection report arrives with searchEnabled set.
    btSearchPrinter->setEnabled(false);
    lbVersion->setText(QStringLiteral("V.") + QString::fromStdString(App().versionText));
    lbPorta->clear();
    lbSpeed->clear();
    lbTipoPorta->clear();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The actions keep the order of kSpeedMenuItems; imgSerialSpeedClick matches them to their
    // visibility by position alone.
    for (int speed : kSpeedMenuItems) {
        QAction* item = PopupMenu1->addAction(QString::number(speed));
        item->setData(speed);
        connect(item, &QAction::triggered, this, [this, speed] { SpeedClick(speed); });
    }

    TimerHoraPC = new QTimer(this);
    TimerHoraPC->setObjectName(QStringLiteral("TimerHoraPC"));
    // Only the interval is set here. The clock starts ticking when the session sends
    // clockRunningRequested(true).
    TimerHoraPC->setInterval(1000);
    connect(TimerHoraPC, &QTimer::timeout, this, &TfmMain::TimerHoraPCTimer);

    session_.opdOpenPicture.filter = "Bitmaps (*.bmp)|*.bmp";
    session_.sdSave.initialFolder = ".";
    connect(&session_, &Session::clockRunningRequested, this, [this](bool running) {
        if (running)
            TimerHoraPC->start();
        else
            TimerHoraPC->stop();
    });
    connect(&session_, &Session::statusTextRequested, StatusBar, &QLabel::setText);
    // detection_ is null before CompleteStartup and after StopDetection; a suspend request
    // arriving then is dropped, not remembered for the next thread.
    connect(&session_, &Session::detectionSuspendRequested, this, [this](bool suspended) {
        if (detection_) detection_->Suspend(suspended);
    });
    connect(this, &TfmMain::clockTexts, &session_, &Session::clockTexts);

    observer_ = std::make_unique<MainWindowObserver>(this);
    // The finder holds a bare pointer to this window, which is why the destructor takes it back
    // first.
    SetPrinterFinder([this] { return LookForPrinterNow(); });
    // Each dimension takes the larger value: a size hint of 600 by 380 gives 600 by 408. The
    // controls and their fonts must be complete by now, or the hint would be too small for them.
    setFixedSize(sizeHint().expandedTo(QSize(569, 408)));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    QGuiApplication::primaryScreen()->availableGeometry()));
}

// The finder goes first, so no screen action can call into a window being destroyed. Detection
// stops next, while the observer and the widgets it reports to still exist.
TfmMain::~TfmMain() {
    SetPrinterFinder(nullptr);
    StopDetection();
}

// Also serves as a marker: LookForPrinterNow compares the status bar with it to learn whether
// another text was written meanwhile.
const char* const kLookingStatusText = " Procurando impressora... ";

// Asks the running detection thread for a look and waits in a nested event loop, so its queued
// reports are still shown during the wait. A call from another thread, a call made during a look,
// or one with no detection running gets false at once unless a printer already answers.
bool TfmMain::LookForPrinterNow() {
    if (PrinterAnswering()) return true;
    // Only the window's own thread waits, and never twice over.
    if (!detection_ || looking_ || QThread::currentThread() != thread()) return false;
    // The nested loop below goes on delivering events, and one of them may ask for a printer
    // again; this flag turns that second call away.
    looking_ = true;
    ThreadTestaImpr* detection = detection_.get();
    // The returned number marks this look: if it is 7, the wait ends once LooksDone() is 7 or
    // more. Comparing with >= also catches a count that moved past it between two polls.
    const uint64_t look = detection->LookNow();
    const QString before = StatusBar->text();
    StatusBar->setText(QString::fromUtf8(kLookingStatusText));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A look is one pass over the ports; the limit only guards against a thread that hangs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (PrinterAnswering() || detection->LooksDone() >= look ||
            std::chrono::steady_clock::now() >= end || ShuttingDown())
            loop.quit();
    });
    poll.start();
    // User input is held back, not lost, until the loop ends. A click on the search button in here
    // would free the detection object that the poll is reading.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    // The old text returns only if the looking text is still there; a report that wrote something
    // newer during the wait keeps its place.
    if (StatusBar->text() == QString::fromUtf8(kLookingStatusText)) StatusBar->setText(before);
    looking_ = false;
    // Asked afresh, because the loop also ends on the time limit, on shutdown and after a look
    // that found nothing.
    return PrinterAnswering();
}

// Runs once, from the constructor. Layouts and parents own everything created here, so the member
// pointers are never deleted by hand. The signals are connected at the end, when all the controls
// they name exist.
void TfmMain::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);

    auto* title = new QHBoxLayout;
    Label8 = MakeLabel("Label8", QStringLiteral("VORNA PARA IMPRESSORAS MFD"), central);
    Label8->setStyleSheet(QStringLiteral("color: green; background: white; padding: 4px;"));
    lbVersion = MakeLabel("lbVersion", QStringLiteral("V."), central);
    lbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbVersion->setContentsMargins(0, 0, 15, 0);
    // The guide's button sits at the end of the title line, away from the working buttons.
    btAjuda = MakeButton("btAjuda", QStringLiteral("?"), central);
    btAjuda->setToolTip(QStringLiteral("Ajuda (F1)"));
    btAjuda->setAccessibleName(QStringLiteral("Ajuda"));
    // Follows the font instead of a fixed size: a question mark 9 pixels wide gives a button of
    // 29.
    btAjuda->setFixedWidth(btAjuda->fontMetrics().horizontalAdvance(QStringLiteral("?")) + 20);
    // Neither Tab nor a click moves the keyboard focus here, so asking for help leaves it where
    // the operator was working.
    btAjuda->setFocusPolicy(Qt::NoFocus);
    title->addWidget(Label8, 1);
    title->addWidget(lbVersion);
    title->addWidget(btAjuda);
    root->addLayout(title);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The columns share the width 3 to 2: 500 pixels split into 300 and 200 if no control needs
    // more.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    root->addLayout(columns, 1);

    auto* serial = new QGroupBox(QStringLiteral(" Comunicação Serial "), central);
    serial->setObjectName(QStringLiteral("Label1"));
    auto* serialGrid = new QGridLayout(serial);
    serialGrid->addWidget(MakeLabel("Label6", QStringLiteral("Impr:"), serial), 0, 0);
    lbTipoPorta = MakeLabel("lbTipoPorta", {}, serial);
    // Spans columns 1 and 2, since this row has no light or speed icon to leave room for.
    serialGrid->addWidget(lbTipoPorta, 0, 1, 1, 2);
    serialGrid->addWidget(MakeLabel("Label4", QStringLiteral("Porta PC:"), serial), 1, 0);
    lbPorta = MakeLabel("lbPorta", {}, serial);
    serialGrid->addWidget(lbPorta, 1, 1);
    serialGrid->addWidget(MakeLabel("Label5", QStringLiteral("Velocidade:"), serial), 2, 0);
    lbSpeed = MakeLabel("lbSpeed", {}, serial);
    serialGrid->addWidget(lbSpeed, 2, 1);
    imgSerialSpeed = new ClickableLabel(serial);
    imgSerialSpeed->setObjectName(QStringLiteral("imgSerialSpeed"));
    imgSerialSpeed->setPixmap(SpeedPixmap());
    imgSerialSpeed->setCursor(Qt::PointingHandCursor);
    imgSerialSpeed->setToolTip(QStringLiteral("Velocidade"));
    // Hidden without the green light, its place kept: the panel does not jump.
    QSizePolicy keep = imgSerialSpeed->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    imgSerialSpeed->setSizePolicy(keep);
    serialGrid->addWidget(imgSerialSpeed, 2, 2);
    // The three lights share one place; only one shows at a time.
    LedRed = MakeLabel("LedRed", {}, serial);
    LedRed->setPixmap(LedPixmap(QColor(220, 0, 0)));
    LedYellow = MakeLabel("LedYellow", {}, serial);
    LedYellow->setPixmap(LedPixmap(QColor(240, 200, 0)));
    LedGreen = MakeLabel("LedGreen", {}, serial);
    LedGreen->setPixmap(LedPixmap(QColor(0, 190, 0)));
    for (QLabel* led : {LedRed, LedYellow, LedGreen})
        serialGrid->addWidget(led, 1, 2, Qt::AlignCenter);
    // Spare width goes to the values; the captions and the icon column keep their own size.
    serialGrid->setColumnStretch(1, 1);
    left->addWidget(serial);

    auto* model = new QGroupBox(QStringLiteral(" Modelo da Impressora "), central);
    model->setObjectName(QStringLiteral("Label3"));
    auto* modelRow = new QHBoxLayout(model);
    cbModelo = new QComboBox(model);
    cbModelo->setObjectName(QStringLiteral("cbModelo"));
    // A placeholder, shown greyed until SetModelCombo replaces the whole list.
    cbModelo->addItem(QStringLiteral("Detectando..."));
    cbModelo->setEnabled(false);
    btSearchPrinter = new QPushButton(model);
    btSearchPrinter->setObjectName(QStringLiteral("btSearchPrinter"));
    btSearchPrinter->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btSearchPrinter->setToolTip(QStringLiteral("Procurar impressora"));
    modelRow->addWidget(cbModelo, 1);
    modelRow->addWidget(btSearchPrinter);
    left->addWidget(model);

    auto* programming = new QGroupBox(QStringLiteral("  Progr. da Impressora "), central);
    programming->setObjectName(QStringLiteral("Label2"));
    auto* programmingRow = new QHBoxLayout(programming);
    btProgLote = MakeButton("btProgLote", QStringLiteral("Editar Dados"), programming);
    btProgramacao = MakeButton("btProgramacao", QStringLiteral("Enviar Dados"), programming);
    programmingRow->addWidget(btProgLote);
    programmingRow->addWidget(btProgramacao);
    left->addWidget(programming);

    cbHorarioVeraoVigente = new QCheckBox(QStringLiteral("Horário de Verão vigente"), central);
    cbHorarioVeraoVigente->setObjectName(QStringLiteral("cbHorarioVeraoVigente"));
    cbHorarioVeraoVigente->setStyleSheet(QStringLiteral("color: red;"));
    left->addWidget(cbHorarioVeraoVigente);
    left->addStretch(1);

    btVisualizarCOM =
        MakeButton("btVisualizarCOM", QStringLiteral("Visualizar\nComandos"), central);
    btIntervencao = MakeButton("btIntervencao", QStringLiteral("Ajustes/Interv."), central);
    btGravaUSR = MakeButton("btGravaUSR", QStringLiteral("Gravar Usuário"), central);
    btFiscal = MakeButton("btFiscal", QStringLiteral("   Fiscal          "), central);
    btStatus = MakeButton("btStatus", QStringLiteral("   Status          "), central);
    btSensores = MakeButton("btSensores", QStringLiteral("   Sensores    "), central);
    btCheques = MakeButton("btCheques", QStringLiteral("  Cheques   "), central);
    // Enabled later either by a detection report or by an off-line model choice that allows
    // cheques.
    btCheques->setEnabled(false);
    // Greyed on most models: the tooltip says why.
    btCheques->setToolTip(QString::fromUtf8(kChequesHint));
    btRelatorios = MakeButton("btRelatorios", QStringLiteral("   Relatórios "), central);
    btSair = MakeButton("btSair", QStringLiteral("     Sair       "), central);
    for (QPushButton* b : {btVisualizarCOM, btIntervencao, btGravaUSR, btFiscal, btStatus,
                           btSensores, btCheques, btRelatorios, btSair})
        right->addWidget(b);
    right->addStretch(1);

    // Created under the window, then handed to the status bar by addWidget; the stretch of 1 gives
    // it the full width.
    StatusBar = MakeLabel("StatusBar", {}, this);
    // The identity line is long; the bar keeps the window's width with a plain font.
    QFont barFont = font();
    barFont.setBold(false);
    barFont.setPointSize(9);
    StatusBar->setFont(barFont);
    statusBar()->addWidget(StatusBar, 1);
    statusBar()->setSizeGripEnabled(false);

    // Only buttons that simply open a screen belong here. btVisualizarCOM is left out because it
    // toggles its window, and btSair because it closes this one.
    buttons_ = {{Screen::Programacao, btProgramacao}, {Screen::PrgLote, btProgLote},
                {Screen::Intervencao, btIntervencao}, {Screen::GravaUSR, btGravaUSR},
                {Screen::Fiscal, btFiscal},           {Screen::Status, btStatus},
                {Screen::Sensores, btSensores},       {Screen::Cheques, btCheques},
                {Screen::Relatorios, btRelatorios}};
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
        // Copied so that each lambda keeps its own screen; the iterator has moved on by the time a
        // button is clicked.
        const Screen screen = it.key();
        connect(it.value(), &QPushButton::clicked, this, [this, screen] { OpenScreen(screen); });
    }
    connect(btVisualizarCOM, &QPushButton::clicked, this, &TfmMain::btVisualizarCOMClick);
    connect(btSair, &QPushButton::clicked, this, &TfmMain::btSairClick);
    connect(btAjuda, &QPushButton::clicked, this, [this] { OpenHelpFor(this); });
    connect(btSearchPrinter, &QPushButton::clicked, this, &TfmMain::btSearchPrinterClick);
    // activated fires for the operator's choice only. With currentIndexChanged, a detection report
    // filling the list would be taken for an off-line choice.
    connect(cbModelo, &QComboBox::activated, this, &TfmMain::cbModeloChange);
    connect(imgSerialSpeed, &ClickableLabel::clicked, this, &TfmMain::imgSerialSpeedClick);
    // clicked does not fire for setChecked, so loading the setting at start-up does not write it
    // back.
    connect(cbHorarioVeraoVigente, &QCheckBox::clicked, this, &TfmMain::cbHorarioVeraoVigenteClick);
}

// Takes no ownership. The map holds a QPointer, so a screen deleted elsewhere reads as null, and
// registering the same screen again replaces the former window.
void TfmMain::SetScreen(Screen screen, QWidget* window) {
    screens_[screen] = window;
}

// Call it after the screens are registered, or their state lists keep whatever they had. The
// shared state and the settings are ready before the detection thread starts, so its first look
// already works with them.
void TfmMain::CompleteStartup() {
    PrepareSharedState();
    const StartupSettings settings = ReadStartupSettings(Settings());
    cbHorarioVeraoVigente->setChecked(settings.daylightSaving);
    // setChecked sends no clicked signal, so the session has to be told directly.
    session_.SetDaylightSavingInForce(settings.daylightSaving);
    // The owner and intervention screens exist by now: their state lists start at the state
    // kept in the settings (none for -1 or a value outside the list).
    for (Screen screen : {Screen::GravaUSR, Screen::Intervencao}) {
        QWidget* window = ScreenWindow(screen);
        // A screen that is not registered, or has no comboUF, is passed over.
        auto* states = window ? window->findChild<QComboBox*>(QStringLiteral("comboUF")) : nullptr;
        // In a list of three entries, 0 to 2 are selected as stored, while 3 and -1 both leave the
        // list without a selection.
        if (states)
            states->setCurrentIndex(settings.state >= 0 && settings.state < states->count()
                                        ? settings.state
                                        : -1);
    }
    detection_ = std::make_unique<ThreadTestaImpr>(*observer_);
    detection_->Start();
    update();
    // Paints the window and delivers the reports queued so far before start-up goes on.
    QCoreApplication::processEvents();
}

// Harmless when no thread exists, so it may be called more than once. Reports already queued are
// not withdrawn: if the window lives on, they are still applied, even after a new search has
// begun.
void TfmMain::StopDetection() {
    detection_.reset();
}

// Runs on the window's thread through the observer's queue. The lights are shown by comparison, so
// a value matching none of the three would hide them all.
void TfmMain::ApplyIndicators(const Indicators& indicators) {
    LedRed->setVisible(indicators.light == LightRed);
    LedYellow->setVisible(indicators.light == LightYellow);
    LedGreen->setVisible(indicators.light == LightGreen);
    imgSerialSpeed->setVisible(indicators.light == LightGreen);
    // Without textFlag the bar keeps its present text, which may come from the session or from an
    // off-line choice.
    if (indicators.textFlag) StatusBar->setText(QString::fromStdString(indicators.statusText));
    btSearchPrinter->setEnabled(indicators.searchEnabled);
    // A printer that stopped answering: its port and speed are only where it was.
    for (QLabel* where : {lbTipoPorta, lbPorta, lbSpeed}) where->setEnabled(!indicators.lost);
    // Yellow counts as present. Going red, yellow, green sends printerFound once, at yellow;
    // printerLost waits for the next red.
    const bool present = indicators.light != LightRed;
    if (present != printerPresent_) {
        // Stored before the signal goes out, so a slot that leads back here sees the new state and
        // does not signal twice.
        printerPresent_ = present;
        if (present)
            emit session_.printerFound();
        else
            emit session_.printerLost();
    }
}

void TfmMain::SetModelCombo(const QStringList& items, int selected, bool enabled) {
    cbModelo->clear();
    cbModelo->addItems(items);
    // Must follow addItems, because filling an empty combo box selects its first entry by itself;
    // -1 here leaves nothing selected.
    cbModelo->setCurrentIndex(selected);
    cbModelo->setEnabled(enabled);
}

// The order matters: the old thread is stopped before its port is closed, and the port is closed
// before a new thread starts looking.
void TfmMain::btSearchPrinterClick() {
    btSearchPrinter->setEnabled(false);
    // Shows the greyed button now, since stopping the old thread can hold the window up. The
    // button stays off until a report enables it.
    QCoreApplication::processEvents();
    StopDetection();
    ClosePort();
    detection_ = std::make_unique<ThreadTestaImpr>(*observer_);
    detection_->Start();
}

void TfmMain::cbModeloChange() {
    // Passed in with its present value, so the cheque controls stay as they are if
    // ChooseModelOffline leaves it untouched.
    bool cheques = btCheques->isEnabled();
    const std::string text = ChooseModelOffline(cbModelo->currentText().toStdString(), &cheques);
    StatusBar->setText(QString::fromStdString(text));
    btCheques->setEnabled(cheques);
    emit session_.chequeControlsChanged(cheques);
}

void TfmMain::imgSerialSpeedClick() {
    const auto visible = SpeedMenuVisibility(App().Identity().portType, App().PrinterModel);
    const QList<QAction*> items = PopupMenu1->actions();
    // Stops at the shorter of the two lists; an action beyond the visibility list keeps the state
    // it had.
    for (int i = 0; i < items.size() && i < static_cast<int>(visible.size()); ++i)
        items[i]->setVisible(visible[i]);
    // The offset counts from the frame's corner: a window at (100, 50) opens the menu at (270,
    // 215). popup returns at once, and the choice arrives later in SpeedClick.
    PopupMenu1->popup(frameGeometry().topLeft() + QPoint(170, 165));
}

// A speed that SpeedClickSends turns down changes nothing. After a change the search starts over,
// so the port is closed and detected afresh.
void TfmMain::SpeedClick(int speed) {
    if (!SpeedClickSends(speed, App().Identity().portType)) return;
    ChangeSpeed(speed);
    btSearchPrinterClick();
}

void TfmMain::TimerHoraPCTimer() {
    AppState& app = App();
    // Read once, before the loop, so every retry works out its texts for the same moment.
    const double pcWallSeconds = LocalWallSeconds(std::chrono::system_clock::now());
    const bool daylightSavingChecked = cbHorarioVeraoVigente->isChecked();
    // A clock reading stored by a printer job meanwhile wins over this tick's older value:
    // the tick is worked out again from it.
    int64_t seen = app.printerClock.load();
    ClockTexts texts;
    for (;;) {
        // The tick works on a copy; seen must keep the value the tick started from, or the
        // exchange below would have nothing to compare with.
        int64_t ticked = seen;
        texts = TimerHoraPCTick(pcWallSeconds, daylightSavingChecked, app.connected, ticked,
                                app.printerDaylightSaving);
        // On failure the exchange puts the current value into seen. If the tick began at 100 and a
        // job stored 500, nothing is written and the next round starts at 500. The weak form may
        // also fail without a change, which costs only one more round.
        if (app.printerClock.compare_exchange_weak(seen, ticked)) break;
    }
    emit clockTexts(QString::fromStdString(texts.pc), QString::fromStdString(texts.printer),
                    QString::fromStdString(texts.difference));
}

void TfmMain::cbHorarioVeraoVigenteClick() {
    session_.SetDaylightSavingInForce(cbHorarioVeraoVigente->isChecked());
    Settings().WriteInt("HorarioVerao", cbHorarioVeraoVigente->isChecked() ? 1 : 0);
}

// Toggles the viewer. A window covered by others still counts as visible, so the click hides it
// instead of raising it.
void TfmMain::btVisualizarCOMClick() {
    QWidget* viewer = screens_.value(Screen::Visualizacao);
    if (!viewer) return;
    viewer->setVisible(!viewer->isVisible());
}

// The extern declaration in the header gives this constant external linkage; a const pointer
// without one would be local to this source.
const char* const kChequesHint =
    "Impressão de cheques: só nos modelos com unidade de cheque (TR-20T e VEGA 3)";

const char* const kNoModelText =
    "Nenhum modelo de impressora!\r\nAguarde a detecção da impressora ou escolha o modelo em "
    "\"Modelo da Impressora\".";

// Three of the screens need a printer model and warn without one; the others open regardless.
void TfmMain::OpenScreen(Screen screen) {
    const bool needsModel =
        screen == Screen::GravaUSR || screen == Screen::PrgLote || screen == Screen::Programacao;
    if (needsModel && App().PrinterModel == ModelNone) {
        ShowWarning(kNoModelText, DialogIcon::Warning);
        return;
    }
    QWidget* window = screens_.value(screen);
    // Tested before btIntervencao is disabled: with no screen to enable it again, the button would
    // stay grey.
    if (!window) return;
    // The adjustments screen enables its button again when it is hidden.
    if (screen == Screen::Intervencao) btIntervencao->setEnabled(false);
    // A screen already open but covered is brought to the front and given the focus.
    window->show();
    window->raise();
    window->activateWindow();
}

// Goes through closeEvent, so leaving by this button asks the same question as the title bar's
// close button.
void TfmMain::btSairClick() {
    close();
}

// Keeps the viewer directly under the window. The first call only records the position. After
// that, a frame at (100, 50) that is 440 high puts a visible viewer at (100, 490); a hidden one is
// left where it is.
void TfmMain::FormPaint() {
    const QPoint position = frameGeometry().topLeft();
    if (!positionKnown_) {
        lastPosition_ = position;
        positionKnown_ = true;
        return;
    }
    if (position == lastPosition_) return;
    QWidget* viewer = screens_.value(Screen::Visualizacao);
    if (viewer && viewer->isVisible())
        viewer->move(position.x(), position.y() + frameGeometry().height());
    lastPosition_ = position;
}

void TfmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FormPaint();
}

bool TfmMain::ConfirmExit() {
    if (ShuttingDown() || !PrinterJobs().Busy()) return true;
    // One question at a time: when the work ends while the question is up, the question goes
    // (the box of the work's end may take its place) and the window closes as asked. A box
    // the work shows while it goes on takes its place too; the question comes back after it.
    QTimer watch;
    watch.setInterval(50);
    // The timer fires while the question is up because the message box runs an event loop of its
    // own on this thread.
    connect(&watch, &QTimer::timeout, this, [] {
        if (!PrinterJobs().Busy()) DismissWaitingQuestion();
    });
    for (;;) {
        bool dismissed = false;
        // Has to come right before Message, which gives the mark to the next box it shows. The
        // callback writes to a local of this round, so it must not outlive the round.
        MarkNextQuestionDismissible([&dismissed] { dismissed = true; });
        watch.start();
        const DialogAnswer answer = GetDialogs().Message(
            "Aviso", kExitQuestion, DialogIcon::Question, DialogButtons::YesNo, DialogAnswer::No);
        watch.stop();
        // Needed when Message returned without showing a box, as it does during shutdown: the
        // unused mark would otherwise pass to an unrelated box.
        ClearDismissibleMark();
        // A dismissed question returns the default answer No, so this flag is what tells it apart
        // from an operator who really said No.
        if (!dismissed) return answer == DialogAnswer::Yes;
        if (ShuttingDown() || !PrinterJobs().Busy()) return true;
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Closing the home window ends the application like "Sair". Printer work under way is
    // stopped first, with the operator's consent: the shutdown flag cancels a reading the
    // way its "Cancelar" does and ends the waits of the other jobs.
    if (!ConfirmExit()) {
        event->ignore();
        return;
    }
    // Comes before the other windows close: from here on a message gets its quiet answer without a
    // box, so nothing they ask can hold the exit up.
    RequestShutdown();
    PrinterJobs().CancelPending();
    // Every other window goes too, also a screen that refuses to close while its work runs:
    // the process must not outlive its windows.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // This window is already closing, and hidden ones need nothing.
        if (window == this || !window->isVisible()) continue;
        if (!window->close()) window->hide();
    }
    event->accept();
}

}  // namespace orbidex
