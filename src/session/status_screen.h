#pragma once
// The status screen's data: its 23 lights, their labels and rules, which are shown per model,
// and the reading that fills them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orbidex {

enum class LightSource { Nibble, Register142, Register179 };

struct StatusLight {
    const char* name;   // "Led01", "LedGabinete", ...
    const char* label;  // "Em MIT", ...
    LightSource source;
    int nibble;  // for LightSource::Nibble
    int bit;     // bit value 8, 4, 2 or 1
};

constexpr size_t kStatusLightCount = 23;
// In their fixed order.
extern const std::array<StatusLight, kStatusLightCount> kStatusLights;

// Indexes of the lights whose visibility depends on the model.
constexpr size_t kCabinetLight = 20;  // LedGabinete
constexpr size_t kBatteryLight = 21;  // LedBateria
constexpr size_t kPreSaleLight = 22;  // LedModoBuffering

struct StatusVisibility {
    bool cabinet;  // lbGabinete, LedGabinete
    bool battery;  // lbBateria, LedBateria
    bool preSale;  // lbModoBuffering, LedModoBuffering
};
StatusVisibility StatusScreenVisibility(int model, bool mbSwitch);

// Lights from the fourteen status nibbles and the first characters of registers "142" and
// "179".
std::array<bool, kStatusLightCount> StatusLights(const uint8_t nibbles[14], char register142,
                                                 char register179);

// Register "075" (DDMMYYYYhhmmss) as "DD/MM/YYYY hh:mm:ss".
std::string FiscalMemoryDateText(const std::string& register075);

struct StatusReading {
    bool ok = false;  // the status request was answered; nothing else is set otherwise
    std::string statusFailure;  // not ok: "sem resposta" or the printer's error reply
    // Reads that failed after the status answered ("registrador 090: sem resposta"); their
    // fields hold the failure instead of a value and their lights stay off.
    std::vector<std::string> failures;
    std::array<bool, kStatusLightCount> lights{};
    std::string lastRecordDate;  // lbDataUltRegMF
    std::string cnpj;            // lbCNPJ
    std::string ie;              // lbIE
    std::string im;              // lbIM
    std::string lastCoo;         // lbUltCOO
};

// btLerImprClick's reads: GS 6, then registers "142", "179", "075", "090", "091", "092", "026".
// A register that is not answered, or answered with an error, never shows as a value.
StatusReading ReadStatusScreen();

// What the screen and orbidexctl say when the status request got no answer.
extern const char* const kStatusNoAnswerText;

}  // namespace orbidex
