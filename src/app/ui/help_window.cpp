/*
 * Shows the guide's local Markdown pages in one shared window, at the section that fits the screen
 * where F1 was pressed. The key filter hands the widget to OpenHelpFor, a walk up through parents
 * and owners finds a table entry, and ShowPage turns that "page.md#section" into a file URL. The
 * browser loads the page, names its headings and narrows its pictures, and only then scrolls to
 * the section. Table, links and headings meet in HeadingAnchor's spelling, so a reworded heading
 * needs its links and table entries changed too.
 */
#include "app/ui/help_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/ui/screen_window.h"

namespace orbidex {

// Names are compared whole, so a variant such as "fmGravaUSR_motivo" needs its own row. Sections
// must be spelled as HeadingAnchor would write them, accents included; a misspelled one still
// opens the page, but ScrollToSection finds nothing.
const std::vector<HelpTopic>& HelpTopics() {
    static const std::vector<HelpTopic> topics = {
        {"fmMain", "instalar.md#abrir-a-tela-principal"},
        {"fmStatus", "status.md"},
        {"fmVisualizacao", "status.md#ver-os-comandos-trocados"},
        {"fmPrgLote", "editar-dados.md"},
        {"fmPreparaLogotipo", "logotipo.md"},
        {"fmProgramacao", "programar.md#enviar-dados"},
        {"fmIntervencao", "intervencao.md"},
        {"fmGravaUSR", "gravar-usuario.md"},
        {"fmGravaUSR_motivo", "gravar-usuario.md#guardar-e-reaproveitar-os-dados"},
        {"fmCadastroMFD", "mfd-trocada.md"},
        {"fmCadastroMFD_motivo", "mfd-trocada.md"},
        {"fmFiscal", "console-fiscal.md"},
        {"fmAberturaCF_CNF", "console-fiscal.md#emitir-um-cupom-fiscal"},
        {"fmVendaItem", "console-fiscal.md#emitir-um-cupom-fiscal"},
        {"fmTotalizacao", "console-fiscal.md#emitir-um-cupom-fiscal"},
        {"fmPagamento", "console-fiscal.md#emitir-um-cupom-fiscal"},
        {"fmFechamento", "console-fiscal.md#emitir-um-cupom-fiscal"},
        {"fmCancelamento", "console-fiscal.md#cancelamentos"},
        {"fmCNFNV", "console-fiscal.md#comprovantes-não-fiscais"},
        {"fmCCD", "console-fiscal.md#comprovantes-não-fiscais"},
        {"fmRG", "console-fiscal.md#comprovantes-não-fiscais"},
        {"fmSangria", "console-fiscal.md#comprovantes-não-fiscais"},
        {"fmAberturaCFBP", "console-fiscal.md#bilhete-de-passagem"},
        {"fmRegistroItemCFBP", "console-fiscal.md#bilhete-de-passagem"},
        {"fmAutenticacao", "console-fiscal.md#autenticação-e-código-de-barras"},
        {"fmBarcode", "console-fiscal.md#autenticação-e-código-de-barras"},
        {"fmAutenticacaoDigital", "console-fiscal.md#autenticação-digital"},
        {"fmCheques", "cheques-e-sensores.md#cheques"},
        {"fmSensores", "cheques-e-sensores.md#teste-de-sensores"},
        {"fmRelatorios", "leituras-x-e-z.md"},
        {"fmLMF", "memoria-fiscal-e-fita-detalhe.md#memória-fiscal"},
        {"fmFitaDetalhe", "memoria-fiscal-e-fita-detalhe.md#fita-detalhe"},
        {"fmFiltrosMFD", "memoria-fiscal-e-fita-detalhe.md#fita-detalhe"},
        {"fmAjuda", kGuideIndex},
    };
    return topics;
}

// Pages go through fromUtf8 because sections such as "memória-fiscal" hold accented letters; the
// screen names are plain ASCII, so Latin-1 is enough for them.
QString HelpPageForScreen(const QString& objectName) {
    for (const HelpTopic& topic : HelpTopics())
        if (objectName == QLatin1String(topic.screen)) return QString::fromUtf8(topic.page);
    return {};
}

// For a message box over fmStatus, the first round finds no entry for the box and moves to its
// parent; the second finds "status.md". The limit of 32 rounds ends the walk even if owners form a
// loop, and a null widget goes straight to the index.
QString HelpPageFor(const QWidget* widget) {
    // A message box or file dialog belongs to the window it was opened over; a screen to the
    // window that opened it.
    for (int depth = 0; widget && depth < 32; ++depth) {
        const QWidget* window = widget->window();
        const QString page = HelpPageForScreen(window->objectName());
        if (!page.isEmpty()) return page;
        // The owner is preferred to the Qt parent; a window with neither makes `widget` null,
        // which ends the loop.
        if (const auto* screen = qobject_cast<const ScreenWindow*>(window); screen && screen->Owner())
            widget = screen->Owner();
        else
            widget = window->parentWidget();
    }
    return QString::fromLatin1(kGuideIndex);
}

// "Autenticação e código de barras" becomes "autenticação-e-código-de-barras": accented letters
// count as letters and stay. Each blank gives its own hyphen, so "X / Z" becomes "x--z" once the
// slash is dropped.
QString HeadingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'_' || c == u'-')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    }
    return anchor;
}

namespace {

QString gGuideOverride;

// Turns null by itself when the window is deleted, which is how Help() knows to make a new one.
QPointer<HelpWindow> gHelp;

}  // namespace

// cleanPath resolves the "..": for an executable in /opt/orbidex/bin the third candidate is
// /opt/orbidex/share/doc/orbidex/guia. The last one does not depend on the executable at all.
QStringList GuideFolderCandidates(const QString& executableFolder) {
    const QDir exe(executableFolder);
    return {QDir::cleanPath(exe.filePath(QStringLiteral("guia"))),
            QDir::cleanPath(exe.filePath(QStringLiteral("docs/guia"))),
            QDir::cleanPath(exe.filePath(QStringLiteral("../share/doc/orbidex/guia"))),
            QStringLiteral("/usr/share/doc/orbidex/guia")};
}

QString FindGuideFolder(const QString& executableFolder) {
    for (const QString& folder : GuideFolderCandidates(executableFolder))
        if (QFileInfo(QDir(folder).filePath(QString::fromLatin1(kGuideIndex))).isFile())
            return folder;
    return {};
}

void SetGuideFolder(const QString& folder) {
    gGuideOverride = folder;
}

// An override is returned without checking that it holds a guide. Otherwise the search runs again
// on each call, so nothing is cached.
QString GuideFolder() {
    if (!gGuideOverride.isEmpty()) return gGuideOverride;
    return FindGuideFolder(QCoreApplication::applicationDirPath());
}

// A resource that did not load converts to a null image, whose empty size FitImages skips.
QImage GuideImage(const QVariant& resource) {
    // A browser hands a picture file over as its bytes; a cached one may be decoded already.
    if (resource.typeId() == QMetaType::QByteArray) return QImage::fromData(resource.toByteArray());
    if (resource.typeId() == QMetaType::QPixmap) return resource.value<QPixmap>().toImage();
    return resource.value<QImage>();
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("tbGuia"));
    // Links stay inside the guide: nothing is handed to a browser.
    setOpenExternalLinks(false);
    setOpenLinks(true);
    // Every page read (also going back through the history) gets its anchors and fitted
    // pictures.
    connect(this, &QTextBrowser::sourceChanged, this, [this] {
        // Runs inside the base class's doSetSource, so the headings already have their anchors
        // when our doSetSource goes on to ScrollToSection.
        MarkHeadings();
        FitImages();
    });
}

// Both ShowPage and clicked links come through here. A link without a scheme is relative to the
// guide and passes the first test.
void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    if (!name.scheme().isEmpty() && !name.isLocalFile()) return;  // no network
    QUrl page = name;
    // Decoded, so that a section written with percent codes still equals the accented text
    // HeadingAnchor gives.
    const QString anchor = name.fragment(QUrl::FullyDecoded);
    // The base class gets the page without its section, since the headings have no anchors until
    // the page is loaded.
    page.setFragment(QString());
    if (page.isEmpty()) {  // "#section" of the page shown
        // The base class is not called, so a jump within the page adds no step to the history.
        ScrollToSection(anchor);
        return;
    }
    if (page.isRelative() && source().isValid()) page = source().resolved(page);
    const bool markdown = page.path().endsWith(QLatin1String(".md"), Qt::CaseInsensitive);
    QTextBrowser::doSetSource(page, markdown ? QTextDocument::MarkdownResource : type);
    // Cleared before the search, so it stays empty when the page has no such heading.
    section_.clear();
    if (!anchor.isEmpty())
        ScrollToSection(anchor);
    else
        verticalScrollBar()->setValue(0);
}

void HelpBrowser::MarkHeadings() {
    // Markdown headings carry no anchor names: each gets the one the guide's links use, so
    // the browser's own anchor scrolling (which lays the page out as far as needed) finds it.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // A block's length counts its separator, so 1 means a heading without text, which has
        // nothing to carry an anchor.
        if (block.blockFormat().headingLevel() == 0 || block.length() <= 1) continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({HeadingAnchor(block.text())});
        // Merging adds the anchor and leaves the heading's own font and size as they were.
        cursor.mergeCharFormat(format);
    }
}

// Compares computed anchors rather than the stored ones. Of two headings with the same text the
// first wins; without a match the view and section_ stay untouched.
bool HelpBrowser::ScrollToSection(const QString& anchor) {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0) continue;
        if (HeadingAnchor(block.text()) != anchor) continue;
        setTextCursor(QTextCursor(block));
        // Works only on headings MarkHeadings has named. It comes after the cursor move so that
        // its scroll position is the one that stands.
        scrollToAnchor(anchor);
        section_ = anchor;
        return true;
    }
    return false;
}

void HelpBrowser::FitImages() {
    // Screenshots wider than the window are shown narrower, keeping their shape.
    const int widest = 720;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QSize size =
                GuideImage(document()->resource(QTextDocument::ImageResource, QUrl(format.name())))
                    .size();
            // The empty test leaves out pictures that did not load.
            if (size.width() <= widest || size.isEmpty()) continue;
            format.setWidth(widest);
            // A 1440 x 900 picture becomes 720 wide and 900 * 720 / 1440 = 450 high. The cast
            // keeps the division from dropping fractions.
            format.setHeight(static_cast<qreal>(size.height()) * widest / size.width());
            QTextCursor cursor(document());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // This name is in the topic table too, so F1 inside the help window opens the index.
    setObjectName(QStringLiteral("fmAjuda"));
    setWindowTitle(QStringLiteral("Ajuda do Orbidex"));
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btVoltar_ = new QPushButton(QStringLiteral("Voltar"), this);
    btVoltar_->setObjectName(QStringLiteral("btVoltar"));
    btVoltar_->setEnabled(false);
    btIndice_ = new QPushButton(QStringLiteral("Índice"), this);
    btIndice_->setObjectName(QStringLiteral("btIndice"));
    bar->addWidget(btVoltar_);
    bar->addWidget(btIndice_);
    bar->addStretch(1);
    root->addLayout(bar);
    browser_ = new HelpBrowser(this);
    root->addWidget(browser_, 1);
    // Goes back in the browser directly, without ShowPage, so page_ does not change.
    connect(btVoltar_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, btVoltar_, &QPushButton::setEnabled);
    // Goes through ShowPage, not the browser, so page_ is kept up to date.
    connect(btIndice_, &QPushButton::clicked, this,
            [this] { ShowPage(QString::fromLatin1(kGuideIndex)); });
    resize(780, 640);
}

void HelpWindow::ShowPage(const QString& page) {
    page_ = page;
    // Over a modal dialog (a message box, the reading filters) a plain window would take no
    // input: the guide then comes up modal itself, above that dialog.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted =
        modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    // Qt applies a changed modality only when the window is next shown, hence the hide before it
    // and the show below.
    if (windowModality() != wanted) {
        hide();
        setWindowModality(wanted);
    }
    // Shown first, so the page is laid out at the window's width before a section is sought.
    show();
    raise();
    activateWindow();
    const QString folder = GuideFolder();
    if (folder.isEmpty()) {
        QString places;
        for (const QString& candidate : GuideFolderCandidates(QCoreApplication::applicationDirPath()))
            places += QStringLiteral("\n- ") + candidate;
        browser_->setPlainText(QStringLiteral("O guia do técnico não foi encontrado. "
                                              "Ele foi procurado em:") +
                               places);
        return;
    }
    // For "programar.md#enviar-dados" hash is 12: the first 12 characters name the file and the
    // text from 13 on is the section. The section is set apart because fromLocalFile would take
    // "#" as part of the file name.
    const int hash = page.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(QDir(folder).filePath(hash < 0 ? page : page.left(hash)));
    if (hash >= 0) url.setFragment(page.mid(hash + 1));
    browser_->setSource(url, QTextDocument::MarkdownResource);
}

// The window has no parent to free it; CloseHelp does.
HelpWindow* Help() {
    if (!gHelp) gHelp = new HelpWindow;  // top-level, and so never disabled with a screen's owner
    return gHelp;
}

void OpenHelpFor(const QWidget* from) {
    Help()->ShowPage(HelpPageFor(from));
}

namespace {

// Sits on the application object, so it sees key presses before the widgets they are meant for.
class HelpKey : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt delivers a key press to the native window object as well as to the widget; only the
        // widget's is handled, which also makes the cast below valid.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // F1 with Shift, Ctrl or another modifier goes on to the widget.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        OpenHelpFor(static_cast<QWidget*>(watched));
        // Consumes the key; otherwise it would travel on to the parent widgets and open the help
        // again for each.
        return true;
    }
};

}  // namespace

// The filter's object name marks it as installed, so a second call for the same application adds
// nothing. The application owns the filter and frees it.
void InstallHelpKey(QApplication* application) {
    const QString name = QStringLiteral("orbidexHelpKey");
    if (!application || application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new HelpKey(application);
    filter->setObjectName(name);
    application->installEventFilter(filter);
}

// Harmless when no window was made. Pointers obtained from Help() earlier are dead afterwards,
// while a later Help() builds a new window.
void CloseHelp() {
    delete gHelp.data();
}

}  // namespace orbidex
