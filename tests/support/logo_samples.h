#pragma once
// Logo command streams for tests, written the way the bitmap conversion writes them.
#include <string>

namespace orbidex::test {

// FS M 209 (or FS C 216 and the bitmap number when promo is 1 to 5): the count, the head
// (width rounded up to bytes, height, position) and a pattern of pixel bytes, each as three
// digits, then the check byte.
std::string LogoStream(int width, int height, int position, int promo = 0);

}  // namespace orbidex::test
