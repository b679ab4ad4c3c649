// Any byte sequence, cut into pieces with time passing between them, must leave the engine
// answering (no crash, no stall, bounded output).
#include <cstddef>
#include <cstdint>
#include <string>

#include "vprinter/engine.h"

using namespace orbidex::vprinter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    ManualClock clock;
    PrinterState initial;
    initial.model = 1 + data[0] % 9;
    initial.firmware = (data[1] & 1) ? 10300 : 10400;
    Engine engine(clock, initial);
    if (data[1] & 2) {
        engine.GetFaults().splitPieces = 3;
        engine.GetFaults().splitPauseMs = 5;
    }
    size_t pos = 2;
    std::string out;
    while (pos < size) {
        // A header byte: the low five bits are the piece's length, the high three the time
        // that passes after it.
        uint8_t header = data[pos++];
        size_t length = std::min<size_t>(header & 0x1F, size - pos);
        engine.Feed(data + pos, length);
        pos += length;
        clock.Advance((header >> 5) * 8);
        engine.Service();
        engine.TakeOutput(out, 4096);
        if (out.size() > (1u << 20)) out.clear();
    }
    engine.Drain(1u << 20);
    // Still answering afterwards.
    static const uint8_t kRead[] = {0x1C, 0x52, 0xC8, 0x30, 0x38, 0x32, 0xBC};
    engine.PowerOn();
    engine.Feed(kRead, sizeof kRead);
    std::string reply = engine.Drain(1u << 20);
    if (!engine.Powered() || reply.size() < 11) __builtin_trap();
    return 0;
}
