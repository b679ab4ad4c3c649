// The print-stream converter takes any bytes and gives the same text however they are split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "readings/print_stream.h"

using namespace orbidex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int model = data[0] % 10;
    // The divisor is at least 1 here, and the split runs from 0 to the stream's full length, so
    // either piece may be empty: a size of 5 gives splits 0 to 3.
    const size_t split = data[1] % (size - 1);
    const uint8_t* stream = data + 2;
    const size_t length = size - 2;
    std::string whole = ConvertPrintStreamBytes(
        std::string_view(reinterpret_cast<const char*>(stream), length), model);
    if (whole.size() > length * 2) std::abort();
    PrintStreamConverter converter(model);
    std::string pieces;
    const size_t first = split < length ? split : length;
    converter.Feed(stream, first, pieces);
    converter.Feed(stream + first, length - first, pieces);
    // Holds only if the converter carries an unfinished sequence from one Feed to the next.
    if (pieces != whole) std::abort();
    return 0;
}
