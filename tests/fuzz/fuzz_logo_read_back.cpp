// The logo read back from the printer (register "135"), gathered from arbitrary chunks and
// turned into a bitmap: past the stream's own length digits, into the rows. Input: chunks,
// each a length byte (times 8, so the 7500-byte buffer can fill) followed by that many
// bytes. Invariants: nothing is gathered past the buffer; a complete read holds what it
// announced; a bitmap made from it goes through the bitmap checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/readbacks.h"
#include "commands/registers.h"
#include "programming/logo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbidex;
    std::vector<uint8_t> buffer(kLogoBufferSize + 16, 0xAB);  // a guard after the buffer
    LongReplyGatherer gatherer(buffer.data(), kLogoBufferSize);
    for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(static_cast<size_t>(data[at]) * 8, size - at - 1);
        if (gatherer.Add(data + at + 1, n)) break;
        at += 1 + n;
    }
    for (size_t i = kLogoBufferSize; i < buffer.size(); ++i)
        if (buffer[i] != 0xAB) std::abort();
    if (gatherer.Gathered() > kLogoBufferSize) std::abort();
    if (gatherer.Complete() && static_cast<long>(gatherer.Gathered()) - 2 < gatherer.TotalLength())
        std::abort();

    std::string bmp;
    std::string_view readBack(reinterpret_cast<const char*>(buffer.data()), gatherer.Gathered());
    if (LogoReadBackToBitmap(readBack, bmp)) {
        if (bmp.size() < 2 || bmp[0] != 'B' || bmp[1] != 'M') std::abort();
        (void)CheckBitmapBytes(bmp, false);
    }
    return 0;
}
