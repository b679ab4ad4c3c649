#pragma once
// A register's content as display text.
#include <cstddef>
#include <string>

#include "link/exchange.h"

namespace orbidex {

// The first `length` content characters of register `number` ("082"), up to the first zero
// byte, converted from Windows-1252. A time-out gives the time-out reply's "9...".
std::string RegisterText(const char* number, ReplyWait wait, size_t length);

}  // namespace orbidex
