#pragma once
// The technical intervention: reading and adjusting the printer clock (with the working-memory
// guard of some firmware versions and the wait after a fiscal day), clearing parts of the
// programming, the ECF number and the transport mode. Shared by the intervention screen and
// `orbidexctl clock`; everything here talks to the printer, so it runs off the user-interface
// thread. Messages go through the installed Dialogs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "commands/readbacks.h"

namespace orbidex {

// The printer clock as wall-clock seconds (the reckoning of AppState::printerClock); nothing
// when the digits are not a real date and time.
std::optional<int64_t> ClockWallSeconds(const PrinterClock& clock);

// Reads the printer clock (up to four attempts, with the daylight-saving flag of register
// "108"), stores the reading in AppState (zero when every attempt failed) and reports whether
// a valid reading was obtained. `failure` (optional) gets why the last attempt failed: "sem
// resposta", the printer's error, or "data e hora inválidas".
bool ReadPrinterClockReading(std::string* failure = nullptr);

// FS R 201 "0010007": the reply (byte 0 first) holds, at 855 + 2i and 856 + 2i, two bytes that
// are blanks when the transport mode cannot be offered; i is register "094".
bool TransportSlotFilled(const uint8_t* reply, size_t length, int index);
// The transport-mode test of the screen's show: register "142", and for the TR-10 and TR-20T
// the block read above.
bool TransportModeOffered(int model);

// Working-memory guard: the position of the word to look at for the models and firmware
// versions that have one.
std::optional<size_t> MemoryGuardPosition(int model, int firmware);
// Whether the FS R 201 "0030003" reply holds 0xAA55 (little-endian) at `position` of its
// 1024 bytes from reply byte 9.
bool MemoryGuardHit(const uint8_t* reply, size_t length, size_t position);
constexpr uint16_t kMemoryGuardWord = 0xAA55;
// "ATENÇÃO: Antes de executar a intervenção ..." for the model.
std::string MemoryGuardText(int model);

enum class ClockAdjustment {
    Adjusted,   // "Ajuste do relógio realizado!"
    Guarded,    // the working memory must be cleared first (message shown)
    SetFailed,  // FS M 200 refused (error shown by the exchange)
    ReadFailed  // set, but the clock could not be read back ("Erro ao ajustar relógio!")
};
// The clock adjustment. `daylightSavingInForce` is the main window's "Horário de Verão
// vigente" box.
ClockAdjustment AdjustPrinterClock(bool daylightSavingInForce);

// The six boxes of "Limpar Config." in the screen's order.
struct ClearChoice {
    bool taxRates = true;        // cbLimparAliq
    bool paymentMethods = true;  // cbLimparFP
    bool vouchers = true;        // cbLimparCNFNV
    bool reports = true;         // cbLimparRG
    bool ecfNumber = true;       // cbLimparNumECF
    bool header = true;          // cbLimparCliche
    bool all = false;            // cbTodos
};
// FS M 201's mask: ECF number, header, tax rates, payment methods, vouchers, reports.
std::string ClearMask(const ClearChoice& choice);

// "Limpar Config.": FS M 201 with the mask, FS M 206 "02" without "-FP", register "107" into
// AppState. Returns the ECF number read, or nothing when the clearing failed.
std::optional<std::string> ClearConfiguration(const std::string& mask);

// "Enviar" of the ECF number: FS M 203, then registers "083" and "107" into AppState.
// Returns the ECF number read, or nothing on failure.
std::optional<std::string> SendEcfNumberAndRead(std::string_view digits);

// The 27 federal states of comboUF, in their order.
extern const std::array<const char*, 27> kFederalStates;
bool IsFederalState(std::string_view uf);

// The main window's status line from AppState's identity.
std::string CurrentStatusLine();

}  // namespace orbidex
