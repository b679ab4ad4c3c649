#pragma once
// A register's content as display text.
#include <cstddef>
#include <string>

#include "link/exchange.h"

namespace orbidex {

// The first `length` content characters of register `number` ("082"), up to the first zero
// byte, converted from Windows-1252. A time-out gives the time-out reply's "9...".
std::string RegisterText(const char* number, ReplyWait wait, size_t length);

// A register's text, or why there is none.
struct RegisterValue {
    bool ok = false;
    std::string text;     // ok: at most `length` characters, control bytes as blanks
    std::string failure;  // not ok: "sem resposta" or "erro NNN ..."

    // The text, or the failure in its place (what a report shows).
    std::string Shown() const { return ok ? text : failure; }
};
RegisterValue ReadRegisterValue(const char* number, ReplyWait wait, size_t length);

// Wire bytes as display text: Windows-1252 converted, zero and control bytes as blanks.
std::string PrintableText(std::string_view wire);

}  // namespace orbidex
