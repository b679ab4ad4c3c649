#pragma once
// What the printer holds about its owner and its MFD, read for `orbidexctl owner show` and
// for the MFD registration screen.
#include <optional>
#include <string>
#include <string_view>

namespace orbidex {

// A register's first `length` content bytes, or nullopt when the printer did not answer or
// answered with an error.
std::optional<std::string> ReadRegisterAnswer(std::string_view reg, size_t length);

struct OwnerReading {
    bool answered = false;    // the status request was answered
    bool programmed = false;  // an owner is recorded
    // Registers "090", "091", "092", right-trimmed, UTF-8; a failed read gives its reason in
    // parentheses ("(sem resposta)"), never the reply's bytes.
    std::string cnpj, ie, im;
    bool transportMode = false;
    std::optional<std::string> mfdSerial;  // nullopt: the printer gave none
};

OwnerReading ReadOwner();

// The reading in words, one "label: value" line each.
std::string OwnerReadingText(const OwnerReading& reading);

}  // namespace orbidex
