// "Preparar Logotipo" on the offscreen platform: options set, preview kept up to date, the
// saved bitmap the one the logo checks and orbidexctl logo give.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/dialogs.h"
#include "programming/logo.h"
#include "programming/picture/logo_picture.h"
#include "programming/ui/logo_prepare_window.h"
#include "support/qt_app.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

// Takes the logo window from choosing a picture to saving the bitmap, with file names supplied by
// queued dialog answers or passed straight to the loader. One test sets options and compares the
// result, byte for byte, with what the core logo functions make of the same picture. The other
// feeds it pictures and a target path that must fail, and checks that the loaded logo stays as it
// was. Where the preview is refreshed after the click has returned, the tests process events until
// the expected change shows.
const QString kData = QStringLiteral(ORBIDEX_TEST_DATA "/logo/");

class LogoPrepareScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        test::Application();
        // The process id keeps test programs that run at the same time out of each other's folder.
        // Tests within one process reuse the name, which works because TearDown removes the folder
        // each time.
        dir_ = fs::temp_directory_path() / ("orbidex-logo-ui-" + std::to_string(QCoreApplication::applicationPid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    RecordingDialogs dialogs_;
    // Declared after the recorder it refers to, so it is built later and destroyed earlier.
    ScopedDialogs scoped_{dialogs_};
};

// Measures the picture on the label, not the label itself, which the layout may stretch. Without a
// picture the size is 0 x 0.
QSize Shown(QLabel* view) {
    return view->pixmap().size();
}

TEST_F(LogoPrepareScreen, OptionsChangeThePreviewAndSaveWritesThatLogo) {
    TfmPreparaLogotipo screen(LogoKind::Top);
    screen.show();
    EXPECT_FALSE(screen.btSalvar->isEnabled());
    // The answer has to be waiting before the click, since the file dialog is asked for during it.
    dialogs_.QueueFile((kData + "logo.png").toStdString());
    QTest::mouseClick(screen.btImagem, Qt::LeftButton);
    ASSERT_TRUE(screen.btSalvar->isEnabled());
    EXPECT_TRUE(dialogs_.Messages().empty());

    // Automatic: the level the picture chose shows on the idle slider.
    EXPECT_EQ(Shown(screen.imImpressao), QSize(576, 100));
    // The millimetres follow from 8 dots each: 576 / 8 = 72,0 and 100 / 8 = 12,5, written with a
    // decimal comma.
    EXPECT_TRUE(
        screen.lbInfo->text().startsWith(QStringLiteral("576 x 100 pontos (72,0 x 12,5 mm)")))
        << screen.lbInfo->text().toStdString();
    EXPECT_FALSE(screen.tbLimiar->isEnabled());
    EXPECT_EQ(screen.tbLimiar->value(), screen.Result().threshold);
    // Kept to prove further down that the manual options really changed the dots.
    const size_t automaticBlack = screen.Result().mono.BlackDots();
    test::GrabIfAsked(&screen, QStringLiteral("logo_prepare_png"));

    screen.rbLateral->click();
    // The new kind reaches the preview only after events have run, so the size is awaited instead
    // of checked at once.
    ASSERT_TRUE(test::WaitWithEvents([&] { return Shown(screen.imImpressao) == QSize(200, 75); }));
    // Turning the automatic level off hands the slider to the user; the value 250 set next is the
    // one the conversion must use.
    screen.cbAutomatico->click();
    ASSERT_TRUE(screen.tbLimiar->isEnabled());
    screen.tbLimiar->setValue(250);
    screen.cbInverter->click();
    // The preview already measures 200 x 75, so waiting for that size again would end at once. A
    // change in the information text is the sign of a new result instead.
    const QString before = screen.lbInfo->text();
    screen.cbPontilhado->click();
    ASSERT_TRUE(test::WaitWithEvents([&] { return screen.lbInfo->text() != before; }));
    EXPECT_EQ(screen.lbLimiar->text(), QStringLiteral("250"));

    // What is shown is the core's conversion of the picture with these options.
    const LogoOptions options = screen.CurrentOptions();
    EXPECT_EQ(options.kind, LogoKind::Side);
    EXPECT_EQ(options.threshold, 250);
    EXPECT_TRUE(options.dither && options.invert);
    const LogoPicture picture = ReadLogoPicture(kData + "logo.png", LogoKind::Side);
    // Goes through the same steps outside the window: picture to grey, grey to black and white
    // with the options read from the screen, then to bitmap bytes. These are compared with the
    // saved file.
    const std::string expected = MonoToBitmap(MakeLogo(GreyOf(picture.image), options).mono);
    EXPECT_NE(screen.Result().mono.BlackDots(), automaticBlack);

    // "Salvar" writes the bitmap, adding ".bmp" to a name without it.
    QString savedSignal;
    // If the signal is never emitted the string stays empty and the path comparison below fails.
    QObject::connect(&screen, &TfmPreparaLogotipo::saved,
                     [&](const QString& p) { savedSignal = p; });
    dialogs_.QueueFile((dir_ / "saida").string());
    QTest::mouseClick(screen.btSalvar, Qt::LeftButton);
    // Request 0 was for opening the picture and request 1 is for saving. The name suggested
    // follows the kind, here the side logo.
    ASSERT_EQ(dialogs_.FileRequests().size(), 2u);
    EXPECT_EQ(dialogs_.FileRequests()[1].fileName, "logo_lateral.bmp");
    EXPECT_EQ(dialogs_.FileRequests()[1].title, "Salvar Logotipo");
    std::string written;
    ASSERT_TRUE(ReadWholeFile((dir_ / "saida.bmp").string(), written));
    EXPECT_EQ(written, expected);
    // The written bytes must also pass the logo check and the conversion to a printer stream, both
    // reporting 0.
    EXPECT_EQ(CheckBitmapBytes(written, false).error, 0);
    std::string stream;
    EXPECT_EQ(ConvertBitmapBytes(written, false, 0, stream).error, 0);
    EXPECT_EQ(savedSignal, QString::fromStdString((dir_ / "saida.bmp").string()));
    EXPECT_EQ(screen.SavedPath(), savedSignal);
    // Loading showed no message, so the success notice is the only one, and the window closes
    // after it.
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].title, "Aviso");
    EXPECT_EQ(dialogs_.Messages()[0].text, "Logotipo salvo!");
    EXPECT_FALSE(screen.isVisible());
}

TEST_F(LogoPrepareScreen, ABadPictureIsRefusedAndNothingChanges) {
    // The promotional kind and its number 4 must appear in the controls before any picture is
    // loaded.
    TfmPreparaLogotipo screen(LogoKind::Promotional, 4);
    screen.show();
    EXPECT_TRUE(screen.rbPromo->isChecked());
    EXPECT_EQ(screen.seNumPromo->value(), 4);
#ifdef ORBIDEX_SVG
    // Both branches set a picture name and a side size and leave that side logo loaded, so the
    // checks after them are shared.
    const QString kept = QStringLiteral("logo.svg");
    const QSize side(200, 67);
    ASSERT_TRUE(screen.LoadPicture(kData + kept));
    EXPECT_EQ(Shown(screen.imImpressao), QSize(576, 58));
    // An SVG is drawn again for the kind: a side logo of its own proportions.
    screen.rbLateral->click();
    test::GrabIfAsked(&screen, QStringLiteral("logo_prepare_svg"));
#else
    // Without Qt Svg an SVG is refused with the reason, before any picture is there.
    EXPECT_FALSE(screen.LoadPicture(kData + "logo.svg"));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].title, "Erro");
    EXPECT_NE(dialogs_.Messages()[0].text.find("\"logo.svg\" é um desenho SVG"), std::string::npos)
        << dialogs_.Messages()[0].text;
    EXPECT_NE(dialogs_.Messages()[0].text.find("só a do Linux"), std::string::npos);
    // A refused first picture leaves the screen as if nothing had been chosen: no name and nothing
    // to save.
    EXPECT_FALSE(screen.btSalvar->isEnabled());
    EXPECT_TRUE(screen.edImagem->text().isEmpty());
    const QString kept = QStringLiteral("logo.png");
    const QSize side(200, 75);
    ASSERT_TRUE(screen.LoadPicture(kData + kept));
    screen.rbLateral->click();
#endif
    ASSERT_TRUE(test::WaitWithEvents([&] { return Shown(screen.imImpressao) == side; }));

    // Clearing on each turn ties one error to each picture. After the loop the recorder holds only
    // the message for missing.png, which is the one searched for the not-found text.
    for (const char* bad : {"wide.png", "missing.png"}) {
        dialogs_.Clear();
        EXPECT_FALSE(screen.LoadPicture(kData + bad));
        ASSERT_EQ(dialogs_.Messages().size(), 1u) << bad;
        EXPECT_EQ(dialogs_.Messages()[0].title, "Erro");
        // The field holds a path, so only its end is compared. Name and preview must both still
        // belong to the last good picture.
        EXPECT_TRUE(screen.edImagem->text().endsWith(kept));
        EXPECT_EQ(Shown(screen.imImpressao), side);
    }
    EXPECT_NE(dialogs_.Messages()[0].text.find("Arquivo não encontrado"), std::string::npos);

    // A file the screen cannot write: the reason, no success, the screen stays.
    dialogs_.Clear();
    // The parent folder does not exist, so the file cannot be created there.
    dialogs_.QueueFile((dir_ / "no-such-folder" / "x.bmp").string());
    QTest::mouseClick(screen.btSalvar, Qt::LeftButton);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0].title, "Erro");
    EXPECT_TRUE(screen.isVisible());
    // The saved path is filled only by a successful save; after the failure it must still be
    // empty.
    EXPECT_TRUE(screen.SavedPath().isEmpty());
}

}  // namespace
}  // namespace orbidex
