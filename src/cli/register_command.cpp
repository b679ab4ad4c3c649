/*
 * Reads one printer register and prints its content, with unprintable bytes escaped. The number is
 * checked while the command line is parsed, so RunRegister gets three digits and goes on to
 * connect, exchange one frame and sort the reply into silence, refusal or content. JSON mode gives
 * the same content in several forms.
 */
#include <memory>
#include <cctype>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "commands/frame_writer.h"
#include "commands/registers.h"
#include "link/exchange.h"
#include "platform/encoding.h"

namespace orbidex::cli {
namespace {

// Register content for a terminal: control bytes as \xHH, the rest as Windows-1252 text.
std::string Escaped(const unsigned char* bytes, size_t count) {
    std::string text;
    // Collects ordinary bytes so that they are decoded together. It has to be flushed before each
    // escape, or the text would come out of order: bytes 41 0A 42 give A\x0AB.
    std::string run;
    auto flush = [&] {
        text += FromWire(run);
        run.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        // The five byte values to which Windows-1252 assigns no character.
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (b < 0x20 || b == 0x7F || undefined || b == '\\') {
            flush();
            char item[8];
            // The backslash is doubled so that a literal one cannot be mistaken for the start of
            // an escape.
            if (b == '\\')
                std::snprintf(item, sizeof item, "\\\\");
            else
                std::snprintf(item, sizeof item, "\\x%02X", b);
            text += item;
        } else {
            run += static_cast<char>(b);
        }
    }
    // Adds the ordinary bytes after the last escape; without this they would be lost.
    flush();
    return text;
}

// The length is tested first, so the indexing stays in range. The casts matter because isdigit is
// undefined for negative char values.
bool IsRegisterNumber(const std::string& s) {
    return s.size() == 3 && std::isdigit(static_cast<unsigned char>(s[0])) &&
           std::isdigit(static_cast<unsigned char>(s[1])) &&
           std::isdigit(static_cast<unsigned char>(s[2]));
}

struct RegisterOptions {
    std::string number;
    PrinterChoice printer;
};

int RunRegister(const RegisterOptions& o) {
    const std::vector<std::string> rest = {o.number};
    PrinterSession session(o.printer);
    if (int status = session.Connect()) return status;
    const Frame frame = *FrameWriter(Cmd::ReadRegister).Bytes(rest[0]).Finish();
    const std::vector<unsigned char> reply = Exchange(frame);
    const std::string what = "leitura do registrador " + rest[0];
    if (reply.empty()) return FailWith(what, kNoReplyText);
    // A refusal (":00014" ... and the command code) is no content.
    if (auto code = RegisterErrorCode(reply.data(), reply.size()))
        return FailWith(what, ErrorReplyText(*code));
    // The content starts at reply byte 5.
    const size_t start = reply.size() > 5 ? 5 : reply.size();
    // A 12-byte reply leaves 7 bytes of content. One of five bytes or fewer leaves none, and the
    // cap on `start` keeps the subtraction below from wrapping around.
    if (JsonMode()) {
        JsonDocument()["register"] = rest[0];
        // The whole reply goes out in hex, including the leading bytes that both content fields
        // leave out.
        JsonDocument()["reply_hex"] = HexText(reply.data(), reply.size());
        JsonDocument()["content"] = FromWire(std::string_view(
            reinterpret_cast<const char*>(reply.data()) + start, reply.size() - start));
        JsonDocument()["content_escaped"] = Escaped(reply.data() + start, reply.size() - start);
        return 0;
    }
    std::printf("%s\n", Escaped(reply.data() + start, reply.size() - start).c_str());
    return 0;
}

CliRegistrar reg({
    .name = "register",
    .summary = "lê um registrador (FS R 200)",
    .about = "Lê o registrador NNN (três dígitos) e mostra seu conteúdo; os bytes de controle\n"
             "saem como \\xHH e a barra invertida como \\\\.",
    .json = true,
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<RegisterOptions>();
        // For the parser an empty string means the value is valid; any other text is the error
        // message.
        app.add_option("NNN", o->number)->required()->check(Check([](const std::string& n) {
            return IsRegisterNumber(n) ? std::string()
                                       : "informe um número de registrador de três dígitos, por "
                                         "exemplo orbidexctl register 082";
        }));
        AddPrinterOptions(app, o->printer);
        return [o] { return RunRegister(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
