// The detail-tape answer fed an arbitrary sequence of chunks. Input: a variant byte (its top
// bit puts the right header in front, so the payload is reached), then chunks, each a length
// byte followed by that many bytes. Invariants: the file never holds a header byte and is a
// prefix of the payload; a refusal writes nothing; the end leaves FF CR last in the file.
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
    static const char* const kVariants[] = {"022", "023", "024"};
    const char* sub = kVariants[(data[0] & 0x7F) % 3];
    const auto header = DownloadHeader(sub);
    const std::string headerText(header.begin(), header.end());

    std::vector<std::string> chunks;
    for (size_t at = 1; at < size;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        chunks.emplace_back(reinterpret_cast<const char*>(data) + at + 1, n);
        at += 1 + n;
    }
    if (data[0] & 0x80) {
        if (chunks.empty()) chunks.emplace_back();
        chunks[0].insert(0, headerText);
    }
    std::string stream;  // every byte the line delivered
    for (const auto& c : chunks) stream += c;

    DetailTapeAnswer answer(sub);
    std::string file;
    const PayloadWriter write = [&](const uint8_t* bytes, size_t n) {
        file.append(reinterpret_cast<const char*>(bytes), n);
        return true;
    };
    StreamStep step = StreamStep::More;
    for (const std::string& chunk : chunks) {
        step = answer.Add(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), write);
        if (step != StreamStep::More) break;
    }
    if (step == StreamStep::Refused) {
        if (!file.empty()) std::abort();
        if (answer.RefusalText().empty()) std::abort();
        return 0;
    }
    if (!file.empty()) {
        if (stream.compare(0, headerText.size(), headerText) != 0) std::abort();
        if (stream.compare(headerText.size(), file.size(), file) != 0) std::abort();
    }
    if (step == StreamStep::Ended &&
        (file.size() < 2 || file.compare(file.size() - 2, 2, "\xFF\x0D") != 0))
        std::abort();
    return 0;
}
