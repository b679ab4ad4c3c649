#pragma once
// Windows-1252 <-> UTF-8 at the boundary between screens (UTF-8) and the wire or record
// files (one byte per character).
#include <string>
#include <string_view>

namespace orbidex {

// UTF-8 text to Windows-1252 bytes. Characters that Windows-1252 cannot hold become '?'.
std::string ToWire(std::string_view utf8);

// Windows-1252 bytes to UTF-8 text. The five bytes 1252 leaves undefined map to U+0081 etc.
std::string FromWire(std::string_view wire);

}  // namespace orbidex
