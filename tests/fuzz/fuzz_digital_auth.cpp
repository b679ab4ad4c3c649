// The authentication decoder takes any text, overlong groups included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "readings/digital_auth.h"

using namespace orbidex;

// A failed decode may leave any contents in decoded, so the 18 and 6 character widths are demanded
// when the error is None.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view code(reinterpret_cast<const char*>(data), size);
    AuthDecoded decoded;
    AuthError error = DecodeAuthentication(code, decoded);
    if (error == AuthError::None && (decoded.cnpj.size() != 18 || decoded.coo.size() != 6))
        std::abort();
    std::string digits = AuthDigitString(code);
    // Empty is a valid answer for any input; otherwise 45 and 46 digits both pass.
    if (!digits.empty() && (digits.size() < 45 || digits.size() > 46)) std::abort();
    return 0;
}
