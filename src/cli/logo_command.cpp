/*
 * Turns an image file into a printer logo, written as a bitmap or as a stream of logo commands
 * depending on how the output name ends. The picture is read, reduced to grey, made into a one-bit
 * logo and encoded as a bitmap; for a stream, that bitmap is converted once more. The arguments
 * are settled before Qt starts, and the output is written only after the conversions have
 * succeeded, followed by a one-line summary.
 */
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "platform/atomic_file.h"
#include "programming/logo.h"
#include "programming/logo_image.h"
#include "programming/picture/logo_picture.h"

namespace orbidex::cli {
namespace {

// Only the text is lowered, so the suffix must be given in lower case. The size test is strict:
// "a.BMP" matches ".bmp", but a name that is nothing more than ".bmp" does not.
bool EndsWith(std::string text, const char* suffix) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string s(suffix);
    return text.size() > s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

const char* KindName(LogoKind kind) {
    switch (kind) {
        case LogoKind::Top:
            return "logotipo de topo";
        case LogoKind::Side:
            return "logotipo lateral";
        // Leaves the switch to share the last return, which also gives an answer for a value
        // outside the enumeration.
        case LogoKind::Promotional:
            break;
    }
    return "bitmap promocional";
}

struct LogoCommandOptions {
    std::string image, out;
    bool side = false;
    // 0 means that --promo was not given, since the option accepts only 1 to 5.
    int promo = 0;
    LogoOptions logo;
};

int RunLogo(const LogoCommandOptions& o) {
    const std::vector<std::string> files = {o.image, o.out};
    LogoOptions options = o.logo;
    const bool side = o.side, promo = o.promo != 0;
    const int number = o.promo;
    if (side && promo) return UsageError("--side e --promo não valem juntos");
    const std::string& out = files[1];
    const bool toStream = EndsWith(out, ".bin");
    if (!toStream && !EndsWith(out, ".bmp"))
        return UsageError("SAÍDA deve terminar em .bmp (bitmap) ou .bin (fluxo de logotipo)");
    // Reading, shaping and the stream conversion all depend on the kind, so it is set before any
    // of them.
    options.kind = side ? LogoKind::Side : promo ? LogoKind::Promotional : LogoKind::Top;

    // Qt's own notices (no runtime folder, ...) are not the user's business: our messages say
    // what failed.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Lesser messages are dropped. After a fatal one Qt still ends the program once this
        // handler returns, so the text has to be printed here.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "orbidexctl: %s\n", text.toLocal8Bit().constData());
    });
#ifdef ORBIDEX_SVG
    // SVG text needs fonts, and fonts need a GUI application; no display is used.
    static int argc = 3;
    // Qt keeps references to argc and argv, which must therefore last as long as the application
    // object. The strings are writable arrays because argv takes pointers to non-const characters.
    static char arg0[] = "orbidexctl", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    QGuiApplication app(argc, argv);
#else
    // Without SVG only the image readers are used: their plugins load without a GUI platform.
    static int argc = 1;
    static char arg0[] = "orbidexctl";
    static char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
#endif

    const LogoPicture picture = ReadLogoPicture(QString::fromStdString(files[0]), options.kind);
    if (picture.image.isNull()) return Fail(picture.error.toStdString());
    const PreparedLogo logo = MakeLogo(GreyOf(picture.image), options);
    std::string data = MonoToBitmap(logo.mono);
    if (data.empty()) return Fail(files[0] + ": a imagem não resultou em logotipo");
    if (toStream) {
        std::string stream;
        const bool promotional = options.kind == LogoKind::Promotional;
        // The stream is built from the finished bitmap's bytes rather than from the dots, so the
        // converter's own checks apply here as well. The data is replaced only after they pass;
        // number is 0 unless the logo is promotional.
        BitmapCheck check = ConvertBitmapBytes(data, promotional, number, stream);
        if (check.error) return Fail(BitmapErrorText(check, promotional));
        data = std::move(stream);
    }
    std::string error;
    if (!WriteFileAtomically(out, data, &error)) return Fail(error);

    const size_t dots = static_cast<size_t>(logo.mono.width) * logo.mono.height;
    // A logo without dots gives 0 instead of a division by zero. As an example, 14400 black dots
    // in 576 x 100 (57600 dots) make 25 percent, shown as "25,0".
    const double share = dots ? 100.0 * logo.mono.BlackDots() / dots : 0;
    std::string kind = KindName(options.kind);
    if (promo) kind += " " + std::to_string(number);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f", share);
    std::string shown(percent);
    // The text shown is Portuguese, so a decimal point becomes a comma; a locale that already
    // writes a comma is unaffected.
    for (char& c : shown)
        if (c == '.') c = ',';
    // A threshold below 0 in the options means that none was given, so the number printed is taken
    // from the finished logo and not from the options.
    std::printf("%s: %s de %d x %d pontos, %s%% pretos (%s %d)\n", out.c_str(), kind.c_str(),
                logo.mono.width, logo.mono.height, shown.c_str(),
                options.dither           ? "pontilhado em torno de"
                : options.threshold >= 0 ? "limiar"
                                         : "limiar automático",
                logo.threshold);
    return kExitOk;
}

CliRegistrar reg({
    .name = "logo",
#ifdef ORBIDEX_SVG
    .summary = "faz de qualquer imagem (PNG, JPEG, GIF, BMP, SVG) um logotipo .bmp ou .bin",
    .about = "Lê uma imagem PNG, JPEG, GIF (o primeiro quadro), BMP de qualquer cabeçalho ou SVG,\n"
#else
    .summary = "faz de uma imagem (PNG, JPEG, GIF, BMP) um logotipo .bmp ou .bin",
    .about = "Lê uma imagem PNG, JPEG, GIF (o primeiro quadro) ou BMP de qualquer cabeçalho (SVG\n"
             "somente na versão Linux),\n"
#endif
             "ajusta-a ao tamanho do logotipo mantendo as proporções, passa-a a tons de cinza e a\n"
             "1 bit por ponto. SAÍDA terminada em .bmp recebe o bitmap monocromático que todas as\n"
             "telas e o comando program aceitam; terminada em .bin, o fluxo de comandos de\n"
             "logotipo. Mostra o tamanho escolhido e a parte dos pontos que sai preta. Sem --side\n"
             "nem --promo, o logotipo de topo: 576 pontos de largura, até 100 de altura.",
    .synopsis = "IMAGEM SAÍDA [--side | --promo N] [--dither] [--threshold 0-255] [--invert]",
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<LogoCommandOptions>();
        app.add_option("IMAGEM", o->image)->required();
        app.add_option("SAÍDA", o->out)->required();
        app.add_flag("--side", o->side, "logotipo lateral, dentro de 200 x 168");
        AddPromoOption(app, o->promo,
                       "bitmap promocional número N (1 a 5), 576 de largura, até 58 de altura");
        app.add_option("--threshold", o->logo.threshold,
                       "pontos mais escuros que L (0 a 255) saem pretos; sem a opção, o limiar é "
                       "escolhido pela imagem (método de Otsu)")
            ->type_name("L")
            ->check(Check([](const std::string& t) {
                // The length and digit tests come before std::stoi, which therefore can neither
                // throw nor overflow: "0256" fails by length, "-1" by its sign and "300" by its
                // value.
                return t.empty() || t.size() > 3 ||
                               t.find_first_not_of("0123456789") != std::string::npos ||
                               std::stoi(t) > 255
                           ? std::string("o limiar vai de 0 a 255")
                           : std::string();
            }));
        app.add_flag("--dither", o->logo.dither,
                     "pontilhado de Floyd-Steinberg, para fotos e degradês");
        app.add_flag("--invert", o->logo.invert,
                     "troca preto e branco na imagem (as margens ficam brancas)");
        return [o] { return RunLogo(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
