#pragma once
// The operating system's error codes in the product's language: strerror() speaks English
// unless the machine happens to have a Portuguese locale, and these texts reach the operator.
#include <string>

namespace orbidex {

// "arquivo ou pasta inexistente" for ENOENT and so on; an uncommon code as
// "erro do sistema N".
std::string SystemErrorText(int err);

}  // namespace orbidex
