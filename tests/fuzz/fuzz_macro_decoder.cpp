// The macro player's side takes any file: header check, line decoding and field rewrites.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fiscal/macro_file.h"

using namespace orbidex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    MacroHeaderAccepted(file);
    MacroReader reader(file);
    std::string frame;
    size_t lines = 0;
    while (reader.Next(frame)) {
        // Every decoded byte comes from at least one byte of the file.
        if (frame.size() > size) std::abort();
        RewriteMacroFrame(frame, reader.RecordedDecimals(), "24", "000123", "000456");
        if (++lines > size) std::abort();  // each line consumes bytes
    }
    return 0;
}
