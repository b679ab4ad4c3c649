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
        return Fail(
            "give one frame, e.g. orbidexctl send '[FS]R[200]082' (quote it for the shell)");
    std::string error;
    const auto frame = ParseFrameNotation(rest[0], &error);
    if (!frame) return Fail("cannot read the frame: " + error);
    if (int status = session.Connect()) return status;

    std::printf("sent:     %s\n          %s\n",
                TrafficText(TrafficDirection::Sent, frame->data(), frame->size()).c_str(),
                HexText(frame->data(), frame->size()).c_str());
    const std::vector<unsigned char> reply = Exchange(*frame);
    if (reply.empty()) return Fail("the printer did not answer (time-out)");
    std::printf("received: %s\n          %s\n",
                TrafficText(TrafficDirection::Received, reply.data(), reply.size()).c_str(),
                HexText(reply.data(), reply.size()).c_str());
    return 0;
}

CliRegistrar reg(
    {"send", "sends one frame written as a macro line and prints the reply",
     "Usage: orbidexctl send LINE [--port COMn] [--speed N]\n\n"
     "LINE is one frame in the macro-line notation: [FS], [ESC], [GS], [CR], [LF] and [NNN]\n"
     "(a byte in decimal) stand for those bytes, every other character for itself. FS frames\n"
     "get their check byte added. Examples:\n"
     "  orbidexctl send '[FS]R[200]082'     read register 082\n"
     "  orbidexctl send '[GS][006]'         status request\n\n"
     "The frame and the reply are printed as the traffic viewer shows them and in hex.\n\n"
     "Options:\n"
     "  --port COMn   use this port only\n"
     "  --speed N     use this speed only",
     RunSend});

}  // namespace
}  // namespace orbidex::cli
