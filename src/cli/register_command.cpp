#include <cctype>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/printer_session.h"
#include "link/exchange.h"
#include "platform/encoding.h"

namespace orbidex::cli {
namespace {

// Register content for a terminal: control bytes as \xHH, the rest as Windows-1252 text.
std::string Escaped(const unsigned char* bytes, size_t count) {
    std::string text;
    std::string run;
    auto flush = [&] {
        text += FromWire(run);
        run.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        if (b < 0x20 || b == 0x7F || undefined || b == '\\') {
            flush();
            char item[8];
            if (b == '\\')
                std::snprintf(item, sizeof item, "\\\\");
            else
                std::snprintf(item, sizeof item, "\\x%02X", b);
            text += item;
        } else {
            run += static_cast<char>(b);
        }
    }
    flush();
    return text;
}

bool IsRegisterNumber(const std::string& s) {
    return s.size() == 3 && std::isdigit(static_cast<unsigned char>(s[0])) &&
           std::isdigit(static_cast<unsigned char>(s[1])) &&
           std::isdigit(static_cast<unsigned char>(s[2]));
}

int RunRegister(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (rest.size() != 1 || !IsRegisterNumber(rest[0]))
        return Fail("give one register number of three digits, e.g. orbidexctl register 082");
    if (int status = session.Connect()) return status;
    std::vector<unsigned char> frame = {FS, 'R', 200};
    for (char c : rest[0]) frame.push_back(static_cast<unsigned char>(c));
    frame.push_back(CheckByte(frame.data(), frame.size()));
    const std::vector<unsigned char> reply = Exchange(frame);
    if (reply.empty()) return Fail("the printer did not answer (time-out)");
    // The content starts at reply byte 5.
    const size_t start = reply.size() > 5 ? 5 : reply.size();
    std::printf("%s\n", Escaped(reply.data() + start, reply.size() - start).c_str());
    return 0;
}

CliRegistrar reg({"register", "reads one register (FS R 200)",
                  "Usage: orbidexctl register NNN [--port COMn] [--speed N]\n\n"
                  "Reads register NNN (three digits) and prints its content; control bytes are\n"
                  "written \\xHH and a backslash \\\\.\n\nOptions:\n"
                  "  --port COMn   use this port only\n"
                  "  --speed N     use this speed only",
                  RunRegister});

}  // namespace
}  // namespace orbidex::cli
