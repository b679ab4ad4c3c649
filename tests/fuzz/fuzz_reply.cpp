// Replies of any length and content, cut into chunks anywhere: the long-register gatherer
// and the error report must stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/registers.h"
#include "link/error_report.h"
#include "link/exchange.h"

using namespace orbidex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: destination capacity; second: chunk length step.
    size_t capacity = data[0];
    size_t step = data[1] % 64 + 1;
    data += 2;
    size -= 2;

    std::vector<uint8_t> destination(capacity);
    LongReplyGatherer gatherer(destination.data(), destination.size());
    for (size_t at = 0; at < size; at += step) {
        size_t n = size - at < step ? size - at : step;
        std::vector<uint8_t> chunk(data + at, data + at + n);  // exact size: ASan sees overreads
        if (gatherer.Add(chunk.data(), chunk.size())) break;
    }
    if (gatherer.Gathered() > capacity) __builtin_trap();

    uint8_t reply[2048] = {};
    std::memcpy(reply, data, size < sizeof reply ? size : sizeof reply);
    std::string text = ErrorMessage(reply, (size & 1) != 0);
    if (text.empty()) __builtin_trap();
    (void)EncodeMacroLine(data, size);
    (void)NibbleValue(size ? data[0] : 0);
    return 0;
}
