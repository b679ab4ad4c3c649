// Any file handed to the bitmap converter gets an error number or a stream, never a read past
// its end; so does any logo read-back handed to the bitmap writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "programming/logo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool promotional = data[0] & 1;
    std::string stream;
    orbidex::BitmapCheck check =
        orbidex::ConvertBitmapBytes(bytes, promotional, data[0] % 6, stream);
    if (check.error == 0 && stream.empty()) std::abort();
    if (check.error != 0 && !stream.empty()) std::abort();
    std::string bmp;
    if (orbidex::LogoReadBackToBitmap(bytes, bmp) && bmp.size() < 62) std::abort();
    return 0;
}
