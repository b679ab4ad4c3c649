/*
 * Sends one hand-written frame to the printer and prints both the frame and the reply. The line is
 * parsed before connecting, so a typing error never reaches the printer. Each direction is shown
 * as rendered traffic, then in hex, then with a name if there is one.
 */
#include <memory>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "link/frame_notation.h"
#include "link/traffic_render.h"

namespace orbidex::cli {
namespace {

struct SendOptions {
    std::string line;
    PrinterChoice printer;
};

int RunSend(const SendOptions& o) {
    const std::vector<std::string> rest = {o.line};
    PrinterSession session(o.printer);
    std::string error;
    // For example, '[FS]R[200]082' starts with the bytes 1C 52 C8 30 38 32: bracketed items become
    // one byte each, and other characters stand for themselves.
    const auto frame = ParseFrameNotation(rest[0], &error);
    if (!frame) return UsageError("quadro ilegível: " + error);
    if (int status = session.Connect()) return status;

    // One namer serves both directions and is given the sent frame before the reply.
    TrafficNamer namer;
    const auto name = [&](TrafficDirection direction, const std::vector<unsigned char>& bytes) {
        const std::string named = namer.Name(direction, bytes.data(), bytes.size());
        // An unnamed frame prints nothing, so the line is simply absent.
        if (!named.empty()) std::printf("          (%s)\n", named.c_str());
    };
    std::printf("enviado:  %s\n          %s\n",
                TrafficText(TrafficDirection::Sent, frame->data(), frame->size()).c_str(),
                HexText(frame->data(), frame->size()).c_str());
    name(TrafficDirection::Sent, *frame);
    const std::vector<unsigned char> reply = Exchange(*frame);
    // An empty reply is treated as a time-out and fails the command. Any other reply is shown and
    // counts as success, even if the printer refused the frame.
    if (reply.empty()) return Fail("a impressora não respondeu (tempo esgotado)");
    std::printf("recebido: %s\n          %s\n",
                TrafficText(TrafficDirection::Received, reply.data(), reply.size()).c_str(),
                HexText(reply.data(), reply.size()).c_str());
    name(TrafficDirection::Received, reply);
    return 0;
}

CliRegistrar reg({
    .name = "send",
    .summary = "envia um quadro escrito como linha de macro e mostra a resposta",
    .about = "LINHA é um quadro na notação das linhas de macro: [FS], [ESC], [GS], [CR], [LF] e\n"
             "[NNN] (um byte em decimal) valem esses bytes, qualquer outro caractere vale ele\n"
             "mesmo. Os quadros FS recebem o byte de verificação. Exemplos:\n"
             "  orbidexctl send '[FS]R[200]082'     lê o registrador 082\n"
             "  orbidexctl send '[GS][006]'         pedido de status\n\n"
             "O quadro e a resposta saem como o visualizador de comandos os mostra e em\n"
             "hexadecimal.",
    .declare = [](CLI::App& app) -> CommandRun {
        // The callback shares ownership, so the parsed line is still there when the command runs.
        auto o = std::make_shared<SendOptions>();
        app.add_option("LINHA", o->line)->required();
        AddPrinterOptions(app, o->printer);
        return [o] { return RunSend(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
