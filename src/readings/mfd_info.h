#pragma once
// The detail-tape memory's capacity, occupancy and pointers (registers "103" to "106") and its
// registrations (FS R 201 "0010002"): the reports screen's labels and `orbidexctl mfd-info`.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "readings/config_report.h"

namespace orbidex {

// Register "103": free space in hundredths of a percent (first 5 characters); the
// occupancy is 100 minus it (over 100 counts as 100), "1,50%". Empty when not a number.
std::string MfdOccupancyText(const std::string& register103);
// Register "104": capacity in bytes, 8 hexadecimal characters; "64MB". Empty when not hex.
std::string MfdCapacityText(const std::string& register104);
// Registers "105" / "106": the first 8 characters and "H".
std::string MfdPointerText(const std::string& content);

struct MfdInfo {
    // Empty when the printer did not answer the register or refused it.
    std::string capacity;     // "64MB"
    std::string occupancy;    // "1,50%"
    std::string pointerLow;   // PL, register "105"
    std::string pointerHigh;  // PH, register "106"
    bool registrationsRead = false;
    std::vector<MfdRegistration> registrations;
    // Why a value is empty: register ("103"...) or "0010002" to "sem resposta" or the
    // printer's error ("erro 088 ...").
    std::map<std::string, std::string> failures;
    bool Complete() const {
        return !capacity.empty() && !occupancy.empty() && !pointerLow.empty() &&
               !pointerHigh.empty();
    }
};

// Reads the four registers and, when asked, the registrations. Holds the link per exchange.
MfdInfo ReadMfdInfo(bool withRegistrations);

// The command line's listing of an MfdInfo (UTF-8 lines).
std::string FormatMfdInfo(const MfdInfo& info);

}  // namespace orbidex
