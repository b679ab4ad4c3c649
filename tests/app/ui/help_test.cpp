// The technician's guide in the window: every screen has a section that F1 reaches, the help
// window opens that section, and every picture and link the guide names is there.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <set>

#include "app/ui/application.h"
#include "app/ui/help_window.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/shutdown.h"
#include "programming/ui/logo_prepare_window.h"
#include "shared/app_state.h"
#include "shell/ui/screen_registry.h"
#include "support/qt_app.h"

using namespace orbidex;

namespace {

const QString kGuide = QStringLiteral(ORBIDEX_TEST_DATA "/../../docs/guia");

// The anchors of a guide page's headings, as the help window reads the page.
std::set<QString> Sections(const QString& page) {
    HelpBrowser browser;
    browser.setSource(QUrl::fromLocalFile(QDir(kGuide).filePath(page)),
                      QTextDocument::MarkdownResource);
    std::set<QString> anchors;
    for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() > 0) anchors.insert(HeadingAnchor(b.text()));
    return anchors;
}

// "" when "page.md#section" names a page of the guide and, if given, one of its headings.
std::string Missing(const QString& link) {
    const int hash = link.indexOf(u'#');
    const QString page = hash < 0 ? link : link.left(hash);
    if (!QFileInfo(QDir(kGuide).filePath(page)).isFile())
        return "no page " + page.toStdString();
    if (hash < 0) return {};
    const QString section = link.mid(hash + 1);
    if (!Sections(page).count(section))
        return "no section \"" + section.toStdString() + "\" in " + page.toStdString();
    return {};
}

class HelpWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        test::Application();
        ResetAppState();
        ResetShutdown();
        App().versionText = "1.0.0";
        App().applicationFolder = ::testing::TempDir();
        SetSettings(&settings);
        SetDialogs(&dialogs);
        SetGuideFolder(kGuide);
        qputenv("ORBIDEX_PORTS", "COM1=/nonexistent/orbidex-help-test");
        windows = CreateWindows();
    }
    void TearDown() override {
        windows.reset();
        qunsetenv("ORBIDEX_PORTS");
        SetGuideFolder({});
        SetSettings(nullptr);
        SetDialogs(nullptr);
        ResetShutdown();
        ResetAppState();
    }

    // Presses F1 on `widget`; the help window it opened.
    HelpWindow* PressF1(QWidget* widget) {
        QTest::keyClick(widget, Qt::Key_F1);
        QCoreApplication::processEvents();
        return orbidex::Help();
    }

    MemorySettings settings;
    RecordingDialogs dialogs;
    std::unique_ptr<OrbidexWindows> windows;
};

// Where the help window stands: the page file, the section and whether its heading shows.
void ExpectShowing(HelpWindow* help, const QString& link) {
    ASSERT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isEnabled());
    const int hash = link.indexOf(u'#');
    const QString page = hash < 0 ? link : link.left(hash);
    EXPECT_EQ(QFileInfo(help->Browser()->source().toLocalFile()).fileName(), page);
    const QString section = hash < 0 ? QString() : link.mid(hash + 1);
    EXPECT_EQ(help->Browser()->CurrentSection(), section);
    EXPECT_FALSE(help->Browser()->document()->isEmpty());
    if (!section.isEmpty()) {
        const QTextBlock heading = help->Browser()->textCursor().block();
        EXPECT_GT(heading.blockFormat().headingLevel(), 0);
        EXPECT_EQ(HeadingAnchor(heading.text()), section);
        // The heading is in view, not somewhere below.
        EXPECT_TRUE(help->Browser()->viewport()->rect().intersects(help->Browser()->cursorRect()))
            << "the section \"" << section.toStdString() << "\" is out of view";
    }
}

}  // namespace

// Every screen the windows make (and the logo preparation, made on demand) has a section of
// the guide, and every section the table names exists.
TEST_F(HelpWindows, EveryScreenHasASectionOfTheGuide) {
    QWidget* logo = OpenLogoPreparation(windows->fmMain.get(), LogoKind::Top, 1, {});
    std::set<QString> screens;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isWindow() || !widget->objectName().startsWith(QLatin1String("fm"))) continue;
        screens.insert(widget->objectName());
    }
    logo->close();
    // The main window's buttons open at least these.
    for (const char* name : {"fmMain", "fmPrgLote", "fmProgramacao", "fmIntervencao", "fmGravaUSR",
                             "fmFiscal", "fmStatus", "fmSensores", "fmCheques", "fmRelatorios",
                             "fmVisualizacao", "fmCadastroMFD", "fmLMF", "fmFitaDetalhe",
                             "fmFiltrosMFD", "fmPagamento", "fmPreparaLogotipo"})
        EXPECT_TRUE(screens.count(QString::fromLatin1(name))) << name << " was not made";
    for (const QString& screen : screens) {
        const QString link = HelpPageForScreen(screen);
        EXPECT_FALSE(link.isEmpty()) << screen.toStdString() << " has no section of the guide";
    }
    for (const HelpTopic& topic : HelpTopics())
        EXPECT_EQ(Missing(QString::fromUtf8(topic.page)), "") << topic.screen;
}

// F1 on a screen, on a control inside it, over a disabled main window or on a window the
// table does not name opens the guide at the right place; "?" does the same for the main
// window.
TEST_F(HelpWindows, F1OpensTheSectionOfTheWindowInFront) {
    struct Case {
        const char* screen;    // shown first (through the screen registry when not the main one)
        const char* control;   // the F1 goes to this child of the screen; null: the screen
        const char* expected;  // the page and section shown
    };
    const Case cases[] = {
        {"fmMain", nullptr, "instalar.md#abrir-a-tela-principal"},
        {"fmMain", "cbModelo", "instalar.md#abrir-a-tela-principal"},
        {"fmPrgLote", "btLerTodos", "editar-dados.md"},
        {"fmRelatorios", nullptr, "leituras-x-e-z.md"},
        {"fmPagamento", nullptr, "console-fiscal.md#emitir-um-cupom-fiscal"},
        {"fmSangria", nullptr, "console-fiscal.md#comprovantes-não-fiscais"},
        {"fmLMF", nullptr, "memoria-fiscal-e-fita-detalhe.md#memória-fiscal"},
        {"fmCadastroMFD", nullptr, "mfd-trocada.md"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QWidget* screen = QString::fromLatin1(c.screen) == QLatin1String("fmMain")
                              ? windows->fmMain.get()
                              : ShowScreen(QString::fromLatin1(c.screen), windows->fmMain.get());
        ASSERT_NE(screen, nullptr);
        QWidget* target = screen;
        if (c.control) {
            target = screen->findChild<QWidget*>(QString::fromLatin1(c.control));
            ASSERT_NE(target, nullptr) << c.control;
        }
        ExpectShowing(PressF1(target), QString::fromUtf8(c.expected));
        orbidex::Help()->hide();
        if (screen != windows->fmMain.get()) screen->hide();
    }

    // A window of no screen (a box opened over the data editor) belongs to that screen.
    QWidget* editor = ShowScreen(QStringLiteral("fmPrgLote"), windows->fmMain.get());
    QWidget box(editor, Qt::Dialog);
    box.show();
    ExpectShowing(PressF1(&box), QStringLiteral("editar-dados.md"));
    test::GrabIfAsked(orbidex::Help(), QStringLiteral("help-editor"));
    box.hide();
    editor->hide();
    orbidex::Help()->hide();

    // A link inside the guide moves to the other page and section; "Voltar" comes back.
    HelpBrowser* browser = orbidex::Help()->Browser();
    orbidex::Help()->ShowPage(QStringLiteral("programar.md#enviar-dados"));
    browser->setSource(QUrl(QStringLiteral("gravar-usuario.md#se-a-gravação-falhar")));
    ExpectShowing(orbidex::Help(), QStringLiteral("gravar-usuario.md#se-a-gravação-falhar"));
    browser->backward();
    EXPECT_EQ(QFileInfo(browser->source().toLocalFile()).fileName(), QStringLiteral("programar.md"));
    orbidex::Help()->hide();

    // The main window's "?".
    auto* ajuda = windows->fmMain->findChild<QPushButton*>(QStringLiteral("btAjuda"));
    ASSERT_NE(ajuda, nullptr);
    ajuda->click();
    ExpectShowing(orbidex::Help(), QStringLiteral("instalar.md#abrir-a-tela-principal"));
    test::GrabIfAsked(orbidex::Help(), QStringLiteral("help-main"));
}

// Every picture and every link of every page, as the help window reads them: a picture that
// does not load or a link to a missing page or section fails.
TEST(Guide, EveryPictureAndLinkOfTheGuideIsThere) {
    test::Application();
    const QStringList pages = QDir(kGuide).entryList({QStringLiteral("*.md")}, QDir::Files);
    ASSERT_GE(pages.size(), 15);
    int pictures = 0;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        HelpBrowser browser;
        browser.setSource(QUrl::fromLocalFile(QDir(kGuide).filePath(page)),
                          QTextDocument::MarkdownResource);
        for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    const QString name = format.toImageFormat().name();
                    const QImage image = GuideImage(
                        browser.document()->resource(QTextDocument::ImageResource, QUrl(name)));
                    EXPECT_FALSE(image.isNull()) << "picture " << name.toStdString()
                                                 << " does not load";
                    ++pictures;
                }
                if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                    const QString href = format.anchorHref();
                    const QString link = href.startsWith(u'#') ? page + href : href;
                    EXPECT_EQ(Missing(link), "") << "link " << href.toStdString();
                }
            }
        }
    }
    EXPECT_GE(pictures, 10);
}

// The guide is looked for beside the executable first, then in the installed documentation.
TEST(Guide, FoundBesideTheExecutableFirst) {
    struct Case {
        std::vector<const char*> made;  // folders holding a README.md, under the temporary one
        const char* found;              // the one found, under the temporary folder
    };
    const Case cases[] = {
        {{"bin/guia"}, "bin/guia"},
        {{"bin/docs/guia"}, "bin/docs/guia"},
        {{"share/doc/orbidex/guia"}, "share/doc/orbidex/guia"},
        {{"bin/docs/guia", "bin/guia", "share/doc/orbidex/guia"}, "bin/guia"},
        {{"share/doc/orbidex/guia", "bin/docs/guia"}, "bin/docs/guia"},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        for (const char* folder : c.made) {
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
            QFile index(QDir(root.path()).filePath(QString::fromLatin1(folder) + "/README.md"));
            ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(FindGuideFolder(root.filePath(QStringLiteral("bin"))),
                  QDir::cleanPath(root.filePath(QString::fromLatin1(c.found))))
            << c.found;
    }
    // A folder without the index is no guide.
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin/guia"));
    EXPECT_FALSE(FindGuideFolder(root.filePath(QStringLiteral("bin"))).startsWith(root.path()));
}
