/*
 * Reads the state of the detail-tape memory (MFD) and formats it as text. ReadMfdInfo reads four
 * registers and, on request, the registration records, passing each register's content through a
 * small converter that returns an empty string for malformed input. The `failures` map links the
 * two halves: the reader stores a reason under the register or block number, and FormatMfdInfo
 * prints that reason where the value is empty.
 */
#include "readings/mfd_info.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "commands/register_text.h"
#include "commands/registers.h"
#include "platform/encoding.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

// Tests only the first n characters; anything after them is ignored. The cast is needed because
// the ctype functions are undefined for negative char values.
bool AllOf(const std::string& text, size_t n, int (*test)(int)) {
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!test(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

// The register gives the free share in hundredths of a percent, and the text shows the used share.
// "02550" is 25,50% free, so the result is "74,50%".
std::string MfdOccupancyText(const std::string& register103) {
    if (!AllOf(register103, 5, ::isdigit)) return {};
    long freeHundredths = std::stol(register103.substr(0, 5));
    // A reading above 100% counts as completely free; otherwise the used share would be negative.
    if (freeHundredths > 10000) freeHundredths = 10000;
    long used = 10000 - freeHundredths;
    char text[48];
    std::snprintf(text, sizeof text, "%ld,%02ld%%", used / 100, used % 100);
    return text;
}

std::string MfdCapacityText(const std::string& register104) {
    if (!AllOf(register104, 8, ::isxdigit)) return {};
    // The size is in hexadecimal bytes. The added 65537 lets a value up to that much below a whole
    // megabyte count as the full one: 03FEFFFF and 04000000 both give "64MB", while 03FEFFFE gives
    // "63MB".
    unsigned long long bytes = std::stoull(register104.substr(0, 8), nullptr, 16);
    return std::to_string((bytes + 65537) / 1048576) + "MB";
}

std::string MfdPointerText(const std::string& content) {
    if (!AllOf(content, 8, ::isxdigit)) return {};
    return content.substr(0, 8) + "H";
}

MfdInfo ReadMfdInfo(bool withRegistrations) {
    MfdInfo info;
    // A register the printer did not answer, or refused, leaves its value empty and says why.
    RegisterSequence registers;
    // Reads one register and converts it. Each path that returns an empty value also records a
    // reason under the register number, which FormatMfdInfo relies on.
    auto read = [&](const char* reg, std::string (*text)(const std::string&)) {
        const RegisterOutcome r = registers.Read(reg);
        if (!r.ok()) {
            info.failures[reg] = r.failure;
            return std::string();
        }
        std::string value = text(r.content);
        if (value.empty()) info.failures[reg] = "conteúdo inválido";
        return value;
    };
    info.occupancy = read("103", MfdOccupancyText);
    info.capacity = read("104", MfdCapacityText);
    info.pointerLow = read("105", MfdPointerText);
    info.pointerHigh = read("106", MfdPointerText);
    // Depends on the four reads above having been made. If the sequence reports silence, the block
    // is not requested and is recorded as unanswered.
    if (withRegistrations && registers.Silent()) {
        info.failures["0010002"] = kNoReplyText;
    } else if (withRegistrations) {
        uint8_t area[kResponseBufferSize];
        uint16_t length = ReadBlock("0010002", 2000, area, WaitNormal);
        // A good answer is ":", "00000", "00", the code and then the records.
        std::string failure = ReplyFailure(area, length);
        // The records start at byte 9, so a shorter reply cannot hold the full header. Exactly
        // nine bytes is a valid answer with no records.
        if (failure.empty() && length < 9) failure = "resposta incompleta";
        info.registrationsRead = failure.empty();
        if (info.registrationsRead)
            info.registrations = ParseMfdRegistrations(area, length);
        else
            info.failures["0010002"] = failure;
    }
    return info;
}

// Output is in the program's own text encoding, not the printer's.
std::string FormatMfdInfo(const MfdInfo& info) {
    // An empty value shows why it is empty: silence or the printer's error.
    auto why = [&](const char* key) {
        auto it = info.failures.find(key);
        return it == info.failures.end() ? std::string(kNoReplyText) : it->second;
    };
    auto value = [&](const std::string& v, const char* reg) { return v.empty() ? why(reg) : v; };
    std::string text;
    text += "Capacidade da MFD: " + value(info.capacity, "104") + "\n";
    text += "Ocupação da MFD:   " + value(info.occupancy, "103") + "\n";
    text +=
        "PL: " + value(info.pointerLow, "105") + "   PH: " + value(info.pointerHigh, "106") + "\n";
    // Keeps a failed read apart from an empty memory: the first prints the reason, the second
    // prints a count of 0.
    if (!info.registrationsRead) {
        text += "Registros de MFD: " + why("0010002") + "\n";
        return text;
    }
    text += "Registros de MFD: " + std::to_string(info.registrations.size()) + "\n";
    for (const MfdRegistration& r : info.registrations) {
        char user[16];
        std::snprintf(user, sizeof user, "%02d", r.user);
        // The serial is kept as the printer sent it, so it is converted here before joining the
        // other text.
        text += "  MFD: " + FromWire(r.serial) + "   Usuário: " + user +
                "   Data: " + MfdRegistrationDateTime(r) + "\n";
    }
    return text;
}

}  // namespace orbidex
