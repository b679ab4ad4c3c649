#pragma once
// What the printer holds about its owner and its MFD, read for `orbidexctl owner show` and
// for the MFD registration screen.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbidex {

// A register's first `length` content bytes, or nullopt when the printer did not answer or
// answered with an error.
std::optional<std::string> ReadRegisterAnswer(std::string_view reg, size_t length);

struct OwnerReading {
    bool answered = false;      // the status request was answered
    std::string statusFailure;  // why not (not answered)
    bool programmed = false;    // an owner is recorded
    // Registers "090", "091", "092", right-trimmed, UTF-8; a failed read gives its reason in
    // parentheses ("(sem resposta)"), never the reply's bytes.
    std::string cnpj, ie, im;
    bool transportMode = false;
    bool transportKnown = false;           // register "142" was read
    std::optional<std::string> mfdSerial;  // nullopt: the printer gave none
    std::string mfdSerialFailure;          // why not ("sem resposta", the printer's error)
    // Reads that failed, "registrador 090: sem resposta" or "...: erro 088 ...".
    std::vector<std::string> failures;
};

OwnerReading ReadOwner();

// The reading in words, one "label: value" line each.
std::string OwnerReadingText(const OwnerReading& reading);

}  // namespace orbidex
