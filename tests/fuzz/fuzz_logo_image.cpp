// Any grey or RGBA picture, any size and options, becomes a logo bitmap that passes the logo
// checks of its kind and converts into a stream; the black-dot count never exceeds the logo.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "programming/logo.h"
#include "programming/logo_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Head: width, height (one byte each, 0 allowed), kind and flags, threshold.
    if (size < 4) return 0;
    const int width = data[0];
    const int height = data[1];
    const uint8_t flags = data[2];
    const uint8_t level = data[3];
    data += 4;
    size -= 4;

    orbidex::GreyImage grey;
    if (flags & 8) {
        // RGBA rows with a stride of one pixel more than the width.
        const size_t stride = (static_cast<size_t>(width) + 1) * 4;
        if (width > 0 && height > 0 && size >= stride * height)
            grey = orbidex::GreyFromRgba(data, width, height, stride);
    } else if (size >= static_cast<size_t>(width) * height) {
        grey.width = width;
        grey.height = height;
        grey.pixels.assign(data, data + static_cast<size_t>(width) * height);
    }

    orbidex::LogoOptions options;
    options.kind = static_cast<orbidex::LogoKind>(flags % 3);
    options.dither = flags & 16;
    options.invert = flags & 32;
    options.threshold = (flags & 64) ? level : -1;
    orbidex::PreparedLogo logo = orbidex::MakeLogo(grey, options);
    std::string bmp = orbidex::MonoToBitmap(logo.mono);
    if (grey.pixels.empty() || grey.width == 0 || grey.height == 0) {
        if (!bmp.empty()) std::abort();
        return 0;
    }
    const orbidex::LogoSize max = orbidex::MaxLogoSize(options.kind);
    if (logo.mono.width < 1 || logo.mono.width > max.width || logo.mono.height < 1 ||
        logo.mono.height > max.height)
        std::abort();
    if (logo.mono.BlackDots() > static_cast<size_t>(logo.mono.width) * logo.mono.height)
        std::abort();
    const bool promotional = options.kind == orbidex::LogoKind::Promotional;
    std::string stream;
    if (orbidex::ConvertBitmapBytes(bmp, promotional, 1, stream).error != 0) std::abort();
    return 0;
}
