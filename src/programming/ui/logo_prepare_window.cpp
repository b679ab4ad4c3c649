/*
 * Turns a picture into a black-and-white logo in printer dots, previews it and saves it as a
 * bitmap. LoadPicture keeps the picture and its grey version; UpdatePreview fits the grey version
 * to the chosen kind, then applies threshold, dither and inversion to make result_. Changes in the
 * controls mark the result stale and start a zero-length timer, so a burst costs one redraw.
 * Saving goes through Result(), which rebuilds a stale logo first, so the file matches the
 * controls even when the timer has not fired yet.
 */
#include "programming/ui/logo_prepare_window.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "programming/picture/logo_picture.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

// The printer's dot: 8 dots a millimetre.
constexpr double kDotsPerMm = 8.0;
// Room for the largest logo, 576 x 168 dots, shown dot for dot.
constexpr int kViewWidth = 576;
// At 8 dots a millimetre the view stands for 576 / 8 = 72 mm by 168 / 8 = 21 mm of paper.
constexpr int kViewHeight = 168;

template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Wraps the printer dots in a one-bit QImage for the preview; a size of zero or less gives a null
// image. Format_Mono takes the leftmost pixel from the high bit of a byte, so the dots have to be
// packed in that order.
QImage ToQImage(const MonoImage& mono) {
    if (mono.width <= 0 || mono.height <= 0) return {};
    QImage image(mono.width, mono.height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // a set bit prints black
    const size_t perRow = mono.BytesPerRow();
    // Rows are copied one by one because QImage pads each line to a multiple of four bytes: 100
    // dots take 16 bytes there, though 13 would hold them. One copy of the whole block would skew
    // the picture wherever the row lengths differ.
    for (int y = 0; y < mono.height; ++y)
        std::memcpy(image.scanLine(y), mono.bits.data() + static_cast<size_t>(y) * perRow, perRow);
    return image;
}

QLabel* View(const char* name, QWidget* parent) {
    auto* label = Named(new QLabel(parent), name);
    // The 4 extra pixels leave room for the frame, so the largest logo still fits at one pixel per
    // dot.
    label->setMinimumSize(kViewWidth + 4, kViewHeight + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    label->setStyleSheet(QStringLiteral("background: #d8d8d8;"));
    return label;
}

QString Decimal(double value) {
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

TfmPreparaLogotipo::TfmPreparaLogotipo(LogoKind kind, int promoNumber, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fmPreparaLogotipo"));
    setWindowTitle(QStringLiteral("Preparar Logotipo"));
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Imagem:"), this));
    edImagem = Named(new QLineEdit(this), "edImagem");
    edImagem->setReadOnly(true);
    edImagem->setPlaceholderText(QString::fromUtf8(kLogoPictureFormats));
    fileRow->addWidget(edImagem, 1);
    btImagem = Named(new QPushButton(QStringLiteral("Abrir Imagem..."), this), "btImagem");
    fileRow->addWidget(btImagem);
    layout->addLayout(fileRow);

    auto* kindBox = new QGroupBox(QStringLiteral("Tipo"), this);
    auto* kindRow = new QHBoxLayout(kindBox);
    rbTopo = Named(new QRadioButton(QStringLiteral("Logotipo de topo (576 x até 100)"), kindBox),
                   "rbTopo");
    rbLateral = Named(new QRadioButton(QStringLiteral("Logotipo lateral (até 200 x 168)"), kindBox),
                      "rbLateral");
    rbPromo =
        Named(new QRadioButton(QStringLiteral("Bitmap promocional (576 x até 58) nº"), kindBox),
              "rbPromo");
    seNumPromo = Named(new QSpinBox(kindBox), "seNumPromo");
    seNumPromo->setRange(1, 5);
    // A number outside 1 to 5 falls back to 1. Left to the spin box, 7 would be clamped to 5
    // instead.
    seNumPromo->setValue(promoNumber >= 1 && promoNumber <= 5 ? promoNumber : 1);
    kindRow->addWidget(rbTopo);
    kindRow->addWidget(rbLateral);
    kindRow->addWidget(rbPromo);
    kindRow->addWidget(seNumPromo);
    kindRow->addStretch(1);
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* b : {rbTopo, rbLateral, rbPromo}) kinds->addButton(b);
    (kind == LogoKind::Side          ? rbLateral
     : kind == LogoKind::Promotional ? rbPromo
                                     : rbTopo)
        ->setChecked(true);
    layout->addWidget(kindBox);

    auto* toneBox = new QGroupBox(QStringLiteral("Preto e branco"), this);
    auto* toneRow = new QHBoxLayout(toneBox);
    cbAutomatico =
        Named(new QCheckBox(QStringLiteral("Limiar automático"), toneBox), "cbAutomatico");
    cbAutomatico->setChecked(true);
    cbAutomatico->setToolTip(
        QStringLiteral("Escolhe o limiar pela própria imagem (método de Otsu)"));
    tbLimiar = Named(new QSlider(Qt::Horizontal, toneBox), "tbLimiar");
    tbLimiar->setRange(0, 255);
    tbLimiar->setValue(128);
    tbLimiar->setEnabled(false);
    tbLimiar->setToolTip(QStringLiteral("Pontos mais escuros que o limiar saem pretos"));
    lbLimiar = Named(new QLabel(QStringLiteral("128"), toneBox), "lbLimiar");
    // Reserves room for four digits, so the row does not shift as the level goes from 9 to 255.
    lbLimiar->setMinimumWidth(lbLimiar->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    cbPontilhado = Named(new QCheckBox(QStringLiteral("Pontilhado (fotos e degradês)"), toneBox),
                         "cbPontilhado");
    cbInverter = Named(new QCheckBox(QStringLiteral("Inverter"), toneBox), "cbInverter");
    toneRow->addWidget(cbAutomatico);
    toneRow->addWidget(new QLabel(QStringLiteral("Limiar:"), toneBox));
    toneRow->addWidget(tbLimiar, 1);
    toneRow->addWidget(lbLimiar);
    toneRow->addWidget(cbPontilhado);
    toneRow->addWidget(cbInverter);
    layout->addWidget(toneBox);

    auto* views = new QGridLayout;
    views->addWidget(new QLabel(QStringLiteral("Original"), this), 0, 0);
    views->addWidget(
        new QLabel(QStringLiteral("Impressão (um ponto da impressora por pixel)"), this), 0, 1);
    imOriginal = View("imOriginal", this);
    imImpressao = View("imImpressao", this);
    views->addWidget(imOriginal, 1, 0);
    views->addWidget(imImpressao, 1, 1);
    layout->addLayout(views, 1);

    lbInfo = Named(new QLabel(QStringLiteral("Escolha uma imagem."), this), "lbInfo");
    layout->addWidget(lbInfo);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btSalvar = Named(new QPushButton(QStringLiteral("Salvar"), this), "btSalvar");
    // Stays off until LoadPicture succeeds, since before that there is no logo to write.
    btSalvar->setEnabled(false);
    btSair = Named(new QPushButton(QStringLiteral("Sair"), this), "btSair");
    buttons->addWidget(btSalvar);
    buttons->addWidget(btSair);
    layout->addLayout(buttons);

    // Slider moves come in bursts: one redraw for each burst.
    updateTimer_.setSingleShot(true);
    // An interval of 0 fires once the events already waiting have been handled, which is what
    // joins a burst into one redraw.
    updateTimer_.setInterval(0);
    connect(&updateTimer_, &QTimer::timeout, this, [this] { UpdatePreview(); });

    connect(btImagem, &QPushButton::clicked, this, &TfmPreparaLogotipo::btImagemClick);
    connect(btSalvar, &QPushButton::clicked, this, &TfmPreparaLogotipo::btSalvarClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    // Switching kind sends two toggles, one off and one on; acting on the second alone gives one
    // KindChanged per switch. The connection comes after the initial setChecked, so opening the
    // dialog does not trigger it.
    connect(kinds, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
        if (on) KindChanged();
    });
    connect(cbAutomatico, &QCheckBox::toggled, this, [this](bool automatic) {
        tbLimiar->setEnabled(!automatic);
        ScheduleUpdate();
    });
    connect(tbLimiar, &QSlider::valueChanged, this, [this](int value) {
        lbLimiar->setText(QString::number(value));
        // The label follows the slider in any case, but a redraw is due only when the slider sets
        // the level, that is, with the automatic threshold off.
        if (tbLimiar->isEnabled()) ScheduleUpdate();
    });
    connect(cbPontilhado, &QCheckBox::toggled, this, [this] { ScheduleUpdate(); });
    connect(cbInverter, &QCheckBox::toggled, this, [this] { ScheduleUpdate(); });
}

LogoKind TfmPreparaLogotipo::Kind() const {
    if (rbLateral->isChecked()) return LogoKind::Side;
    if (rbPromo->isChecked()) return LogoKind::Promotional;
    return LogoKind::Top;
}

LogoOptions TfmPreparaLogotipo::CurrentOptions() const {
    LogoOptions options;
    options.kind = Kind();
    // -1 asks for the automatic level. It has to be negative because 0 is a level the slider can
    // give, and UpdatePreview tests for less than 0.
    options.threshold = cbAutomatico->isChecked() ? -1 : tbLimiar->value();
    options.dither = cbPontilhado->isChecked();
    options.invert = cbInverter->isChecked();
    return options;
}

void TfmPreparaLogotipo::btImagemClick() {
    FileDialogRequest request;
    request.title = "Imagem do Logotipo";
    // Only the pictures this build reads (no SVG on Windows).
#ifdef ORBIDEX_SVG
    request.filter =
        "Imagens (*.png *.jpg *.jpeg *.gif *.bmp *.svg)|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.svg|"
        "Todos os arquivos (*)|*";
#else
    request.filter =
        "Imagens (*.png *.jpg *.jpeg *.gif *.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp|"
        "Todos os arquivos (*)|*";
#endif
    request.initialFolder = App().applicationFolder + "c2k";
    const std::optional<std::string> path = GetDialogs().OpenFile(request);
    if (path) LoadPicture(QString::fromStdString(*path));
}

// On failure the error is shown and false returned before any member changes, so a picture loaded
// earlier stays in use along with its preview. The kind is passed on because an SVG is drawn at
// the size that kind needs.
bool TfmPreparaLogotipo::LoadPicture(const QString& path) {
    LogoPicture picture = ReadLogoPicture(path, Kind());
    if (picture.image.isNull()) {
        ShowError(picture.error.toStdString());
        return false;
    }
    picturePath_ = path;
    svg_ = picture.svg;
    original_ = picture.image;
    grey_ = GreyOf(original_);
    // Needed even when the kind is the same: UpdatePreview would otherwise see a matching
    // fittedKind_ and go on using the fit of the previous picture.
    fitted_ = {};
    edImagem->setText(path);
    btSalvar->setEnabled(true);
    // Called directly, not through the timer, so the preview and result_ are ready when this
    // method returns.
    UpdatePreview();
    return true;
}

void TfmPreparaLogotipo::KindChanged() {
    // An SVG is drawn again at the new kind's size.
    if (svg_ && !picturePath_.isEmpty()) {
        // Only an SVG is read again; for other pictures UpdatePreview notices the new kind and
        // refits the same grey pixels. If the file can no longer be read, the earlier drawing is
        // kept and refitted.
        LogoPicture picture = ReadLogoPicture(picturePath_, Kind());
        if (!picture.image.isNull()) {
            original_ = picture.image;
            grey_ = GreyOf(original_);
            fitted_ = {};
        }
    }
    ScheduleUpdate();
}

// Starting a timer that is already running restarts it, so ten quick slider moves lead to one
// UpdatePreview. The stale flag lets Result() do the work earlier if the logo is wanted first.
void TfmPreparaLogotipo::ScheduleUpdate() {
    stale_ = true;
    updateTimer_.start();
}

// The reference points at the member result_, so its contents change with the next UpdatePreview;
// copy what has to last longer.
const PreparedLogo& TfmPreparaLogotipo::Result() {
    if (stale_) UpdatePreview();
    return result_;
}

void TfmPreparaLogotipo::UpdatePreview() {
    stale_ = false;
    // A direct call also covers a pending scheduled one, so the timer is stopped to avoid doing
    // the same work again.
    updateTimer_.stop();
    if (grey_.pixels.empty()) return;
    const LogoOptions options = CurrentOptions();
    // Fitting is repeated only for a new picture or kind. Moving the threshold, dithering or
    // inverting starts again from the fitted grey pixels, which also keeps one setting's effect
    // from piling up on another's.
    if (fitted_.pixels.empty() || fittedKind_ != options.kind) {
        fitted_ = FitPicture(grey_, options.kind);
        fittedKind_ = options.kind;
    }
    result_ = MakeLogoFromFitted(fitted_, options);
    if (options.threshold < 0) {
        // Show the level the picture chose.
        const QSignalBlocker block(tbLimiar);
        tbLimiar->setValue(result_.threshold);
        // With the slider's signals blocked its handler does not update the label, so it is set
        // here. The slider keeps the level found, and turning the automatic threshold off
        // continues from there.
        lbLimiar->setText(QString::number(result_.threshold));
    }

    const QImage dots = ToQImage(result_.mono);
    imImpressao->setPixmap(QPixmap::fromImage(dots));
    // The original at the size of the logo's picture, for a side-by-side look.
    const LogoFit fit = FitLogo(options.kind, {original_.width(), original_.height()});
    // Drawn over white, so transparent parts of the picture look like paper instead of showing the
    // label's grey background.
    QImage shown(original_.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        // The inner block ends the painter before the image is scaled and turned into a pixmap.
        QPainter painter(&shown);
        painter.drawImage(0, 0, original_);
    }
    imOriginal->setPixmap(QPixmap::fromImage(shown.scaled(
        fit.picture.width, fit.picture.height, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    const MonoImage& m = result_.mono;
    // Worked in double, so nothing is cut off: 14400 black dots in 576 x 100 give 100 * 14400 /
    // 57600 = 25, shown as "25,0". The same logo measures "72,0 x 12,5 mm".
    const double share = 100.0 * m.BlackDots() / (static_cast<double>(m.width) * m.height);
    lbInfo->setText(QStringLiteral("%1 x %2 pontos (%3 x %4 mm), %5% pretos")
                        .arg(m.width)
                        .arg(m.height)
                        .arg(Decimal(m.width / kDotsPerMm))
                        .arg(Decimal(m.height / kDotsPerMm))
                        .arg(Decimal(share)));
}

void TfmPreparaLogotipo::btSalvarClick() {
    const std::string bmp = MonoToBitmap(Result().mono);
    // With no bitmap to write, it leaves before asking for a file name.
    if (bmp.empty()) return;
    FileDialogRequest request;
    request.title = "Salvar Logotipo";
    request.filter = "Arquivo de logotipo (*.bmp)|*.bmp";
    request.defaultExtension = "bmp";
    request.initialFolder = App().applicationFolder + "c2k";
    // Drops only the last extension: "loja.v2.png" suggests "loja.v2.bmp", or
    // "loja.v2_lateral.bmp" for the side logo and "loja.v2_promo3.bmp" for promotional number 3.
    QString name = QFileInfo(picturePath_).completeBaseName();
    if (Kind() == LogoKind::Side) name += QStringLiteral("_lateral");
    if (Kind() == LogoKind::Promotional)
        name += QStringLiteral("_promo%1").arg(seNumPromo->value());
    request.fileName = (name + QStringLiteral(".bmp")).toStdString();
    // Cancelling leaves the dialog open with the picture and settings as they were. A chosen name
    // "x.BMP" is kept, while "x.bin" becomes "x.bin.bmp".
    std::optional<std::string> path = GetDialogs().SaveFile(request);
    if (!path) return;
    // Every logo path tells a bitmap by its ".bmp".
    if (!QString::fromStdString(*path).endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        *path += ".bmp";
    std::string error;
    // A failed write shows the reason and returns before savedPath_, saved() and accept(), so the
    // user can try another place.
    if (!WriteFileAtomically(*path, bmp, &error)) {
        ShowError("Não foi possível gravar o logotipo: " + error);
        return;
    }
    savedPath_ = QString::fromStdString(*path);
    ShowWarning("Logotipo salvo!");
    // Sent before accept() closes the dialog, so receivers can still query it while they handle
    // the path.
    emit saved(savedPath_);
    accept();
}

// Opens the dialog without waiting for it; the saved path arrives later through onSaved. The
// dialog deletes itself when closed, so the returned pointer must not be used after that. While
// open it blocks input to the parent's window.
TfmPreparaLogotipo* OpenLogoPreparation(QWidget* parent, LogoKind kind, int promoNumber,
                                        std::function<void(const QString&)> onSaved) {
    auto* screen = new TfmPreparaLogotipo(kind, promoNumber, parent);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowModality(Qt::WindowModal);
    // An empty function is not connected, because calling it would throw std::bad_function_call.
    // What the callback captures has to outlive the dialog.
    if (onSaved) QObject::connect(screen, &TfmPreparaLogotipo::saved, screen, std::move(onSaved));
    screen->show();
    return screen;
}

}  // namespace orbidex
