#pragma once
// The configuration management report of the reports screen: the printer's settings, its
// numeric settings and its detail-tape memory (MFD) registrations, printed as management
// report "01" in blocks. The layouts are pure functions over register contents (tested
// without a printer); RunConfigurationReport reads the registers and prints.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orbidex {

// Register contents by register number ("108", "139", ...), as the printer sent them.
using RegisterContents = std::map<std::string, std::string>;

// The registers the report reads, in the order it reads them ("113" is read twice).
extern const std::vector<std::string> kConfigReportRegisters;

// Block 1: heading, ten "SIM"/"NÃO" lines and an empty line. Windows-1252, lines end in LF.
std::string ConfigReportSettingsBlock(const RegisterContents& registers, int model);
// Block 2: the decimals, the first linked payment, separation, guillotine line, currency
// symbol and the firmware date ("Data SB: ").
std::string ConfigReportNumbersBlock(const RegisterContents& registers);

// One MFD registration record of FS R 201 "0010002".
struct MfdRegistration {
    std::string serial;  // 20 characters, as sent (Windows-1252)
    int user = 0;
    uint8_t day = 0, month = 0, year = 0;      // BCD
    uint8_t hour = 0, minute = 0, second = 0;  // BCD, bit 7 of the hour dropped
};

// The records of a reply: from byte 9, 32 bytes each, while a whole record lies within the
// reply and its first byte is not 0xFF.
std::vector<MfdRegistration> ParseMfdRegistrations(const uint8_t* reply, size_t length);
// "07/11/2010 13:05:00" (each BCD byte as two hexadecimal digits).
std::string MfdRegistrationDateTime(const MfdRegistration& record);
// Block 3 for one record (Windows-1252).
std::string ConfigReportRegistrationBlock(const MfdRegistration& record);

// The whole printer run: opens management report "01" (stops when the printer refuses),
// reads the registers and the registrations, prints block 1, block 2 and one block per
// record (a block that fails is reported and the next one still sent), closes the report
// and waits until the printer is idle. Errors are shown as they happen. False when the
// report could not be opened or closed.
bool RunConfigurationReport();

}  // namespace orbidex
