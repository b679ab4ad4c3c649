#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "link/frame_notation.h"
#include "link/traffic_render.h"

namespace orbidex::cli {
namespace {

int RunSend(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (rest.size() != 1)
        return UsageError(
            "informe um quadro, por exemplo orbidexctl send '[FS]R[200]082' (entre aspas "
            "para o shell)");
    std::string error;
    const auto frame = ParseFrameNotation(rest[0], &error);
    if (!frame) return UsageError("quadro ilegível: " + error);
    if (int status = session.Connect()) return status;

    TrafficNamer namer;
    const auto name = [&](TrafficDirection direction, const std::vector<unsigned char>& bytes) {
        const std::string named = namer.Name(direction, bytes.data(), bytes.size());
        if (!named.empty()) std::printf("          (%s)\n", named.c_str());
    };
    std::printf("enviado:  %s\n          %s\n",
                TrafficText(TrafficDirection::Sent, frame->data(), frame->size()).c_str(),
                HexText(frame->data(), frame->size()).c_str());
    name(TrafficDirection::Sent, *frame);
    const std::vector<unsigned char> reply = Exchange(*frame);
    if (reply.empty()) return Fail("a impressora não respondeu (tempo esgotado)");
    std::printf("recebido: %s\n          %s\n",
                TrafficText(TrafficDirection::Received, reply.data(), reply.size()).c_str(),
                HexText(reply.data(), reply.size()).c_str());
    name(TrafficDirection::Received, reply);
    return 0;
}

const std::string kUsage =
    std::string(
        "Uso: orbidexctl send LINHA [--port COMn] [--speed N]\n\n"
        "LINHA é um quadro na notação das linhas de macro: [FS], [ESC], [GS], [CR], [LF] e\n"
        "[NNN] (um byte em decimal) valem esses bytes, qualquer outro caractere vale ele\n"
        "mesmo. Os quadros FS recebem o byte de verificação. Exemplos:\n"
        "  orbidexctl send '[FS]R[200]082'     lê o registrador 082\n"
        "  orbidexctl send '[GS][006]'         pedido de status\n\n"
        "O quadro e a resposta saem como o visualizador de comandos os mostra e em\n"
        "hexadecimal.\n\nOpções:\n") +
    PrinterOptionsHelp();

CliRegistrar reg({"send", "envia um quadro escrito como linha de macro e mostra a resposta",
                  kUsage.c_str(), RunSend});

}  // namespace
}  // namespace orbidex::cli
