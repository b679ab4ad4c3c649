// The fiscal-memory answer fed an arbitrary sequence of chunks. Input: a flag byte (its low
// bit puts a 22-byte header in front, so the payload is reached), then chunks, each a length
// byte followed by that many bytes. Invariants: the file never holds a header byte and is a
// prefix of the payload; at the end it is the payload without its closing FF CR; a refusal
// writes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/downloads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbidex;
    if (size == 0) return 0;
    const std::string header = std::string(":\xE9") + "0001000001000002" + "00\r" + "Z";

    std::vector<std::string> chunks;
    for (size_t at = 1; at < size;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        chunks.emplace_back(reinterpret_cast<const char*>(data) + at + 1, n);
        at += 1 + n;
    }
    if (data[0] & 1) {
        if (chunks.empty()) chunks.emplace_back();
        chunks[0].insert(0, header);
    }

    FiscalMemoryAnswer answer;
    std::string file;
    std::string delivered;  // the bytes given to the answer so far
    const PayloadWriter write = [&](const uint8_t* bytes, size_t n) {
        file.append(reinterpret_cast<const char*>(bytes), n);
        return true;
    };
    StreamStep step = StreamStep::More;
    for (const std::string& chunk : chunks) {
        delivered += chunk;
        step = answer.Add(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), write);
        if (step != StreamStep::More) break;
    }
    if (step == StreamStep::Refused) {
        if (!file.empty() || answer.RefusalText().empty()) std::abort();
        return 0;
    }
    if (file.empty()) return 0;
    if (delivered.size() < kFiscalMemoryHeaderSize) std::abort();
    const std::string payload = delivered.substr(kFiscalMemoryHeaderSize);
    if (payload.compare(0, file.size(), file) != 0) std::abort();
    if (step == StreamStep::Ended && file.size() + 2 != payload.size()) std::abort();
    return 0;
}
