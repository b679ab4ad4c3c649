#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "platform/atomic_file.h"
#include "programming/logo.h"
#include "programming/logo_image.h"
#include "programming/picture/logo_picture.h"

namespace orbidex::cli {
namespace {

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
        case LogoKind::Promotional:
            break;
    }
    return "bitmap promocional";
}

int RunLogo(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    LogoOptions options;
    bool side = false, promo = false;
    int number = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--side") {
            side = true;
        } else if (a == "--promo") {
            if (i + 1 >= args.size()) return UsageError("--promo pede o número do bitmap (1 a 5)");
            const std::string& n = args[++i];
            if (n.size() != 1 || n[0] < '1' || n[0] > '5')
                return UsageError("o número do bitmap vai de 1 a 5");
            promo = true;
            number = n[0] - '0';
        } else if (a == "--dither") {
            options.dither = true;
        } else if (a == "--invert") {
            options.invert = true;
        } else if (a == "--threshold") {
            if (i + 1 >= args.size()) return UsageError("--threshold pede um limiar de 0 a 255");
            const std::string& t = args[++i];
            if (t.empty() || t.size() > 3 ||
                t.find_first_not_of("0123456789") != std::string::npos || std::stoi(t) > 255)
                return UsageError("o limiar vai de 0 a 255");
            options.threshold = std::stoi(t);
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("opção desconhecida \"" + a + "\"");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2)
        return UsageError(
            "uso: orbidexctl logo IMAGEM SAÍDA [--side | --promo N] [--dither] "
            "[--threshold 0-255] [--invert]");
    if (side && promo) return UsageError("--side e --promo não valem juntos");
    const std::string& out = files[1];
    const bool toStream = EndsWith(out, ".bin");
    if (!toStream && !EndsWith(out, ".bmp"))
        return UsageError("SAÍDA deve terminar em .bmp (bitmap) ou .bin (fluxo de logotipo)");
    options.kind = side ? LogoKind::Side : promo ? LogoKind::Promotional : LogoKind::Top;

    // Qt's own notices (no runtime folder, ...) are not the user's business: our messages say
    // what failed.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "orbidexctl: %s\n", text.toLocal8Bit().constData());
    });
#ifdef ORBIDEX_SVG
    // SVG text needs fonts, and fonts need a GUI application; no display is used.
    static int argc = 3;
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
        BitmapCheck check = ConvertBitmapBytes(data, promotional, number, stream);
        if (check.error) return Fail(BitmapErrorText(check, promotional));
        data = std::move(stream);
    }
    std::string error;
    if (!WriteFileAtomically(out, data, &error)) return Fail(error);

    const size_t dots = static_cast<size_t>(logo.mono.width) * logo.mono.height;
    const double share = dots ? 100.0 * logo.mono.BlackDots() / dots : 0;
    std::string kind = KindName(options.kind);
    if (promo) kind += " " + std::to_string(number);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f", share);
    std::string shown(percent);
    for (char& c : shown)
        if (c == '.') c = ',';
    std::printf("%s: %s de %d x %d pontos, %s%% pretos (%s %d)\n", out.c_str(), kind.c_str(),
                logo.mono.width, logo.mono.height, shown.c_str(),
                options.dither           ? "pontilhado em torno de"
                : options.threshold >= 0 ? "limiar"
                                         : "limiar automático",
                logo.threshold);
    return kExitOk;
}

CliRegistrar reg(
#ifdef ORBIDEX_SVG
    {"logo", "faz de qualquer imagem (PNG, JPEG, GIF, BMP, SVG) um logotipo .bmp ou .bin",
     "Uso: orbidexctl logo IMAGEM SAÍDA [--side | --promo N] [--dither] [--threshold 0-255]\n"
     "                     [--invert]\n\n"
     "Lê uma imagem PNG, JPEG, GIF (o primeiro quadro), BMP de qualquer cabeçalho ou SVG,\n"
#else
    {"logo", "faz de uma imagem (PNG, JPEG, GIF, BMP) um logotipo .bmp ou .bin",
     "Uso: orbidexctl logo IMAGEM SAÍDA [--side | --promo N] [--dither] [--threshold 0-255]\n"
     "                     [--invert]\n\n"
     "Lê uma imagem PNG, JPEG, GIF (o primeiro quadro) ou BMP de qualquer cabeçalho (SVG\n"
     "somente na versão Linux),\n"
#endif
     "ajusta-a ao tamanho do logotipo mantendo as proporções, passa-a a tons de cinza e a\n"
     "1 bit por ponto. SAÍDA terminada em .bmp recebe o bitmap monocromático que todas as\n"
     "telas e o comando program aceitam; terminada em .bin, o fluxo de comandos de logotipo.\n"
     "Mostra o tamanho escolhido e a parte dos pontos que sai preta.\n\n"
     "Tamanhos:\n"
     "  topo (padrão)  576 pontos de largura, até 100 de altura\n"
     "  --side         logotipo lateral, dentro de 200 x 168\n"
     "  --promo N      bitmap promocional número N (1 a 5), 576 de largura, até 58 de altura\n\n"
     "Opções:\n"
     "  --threshold L  pontos mais escuros que L (0 a 255) saem pretos; sem a opção, o\n"
     "                 limiar é escolhido pela imagem (método de Otsu)\n"
     "  --dither       pontilhado de Floyd-Steinberg, para fotos e degradês\n"
     "  --invert       troca preto e branco na imagem (as margens ficam brancas)",
     RunLogo});

}  // namespace
}  // namespace orbidex::cli
