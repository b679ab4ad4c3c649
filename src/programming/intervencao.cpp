/*
 * Reads and sets the printer's clock, clears parts of its programming and programs its ECF number,
 * leaving what it reads in the shared AppState. A clock adjustment passes the memory guard, a
 * status query and the daylight-saving flag before anything is set, and counts as done only when
 * ReadPrinterClockReading gets a real date and time back. Clearing and ECF programming both end in
 * StoreIdentity, so the caller gets the number read afterwards, not the one that was sent. Smaller
 * helpers test reply bytes, build the clearing mask and compose the status line.
 */
#include "programming/intervencao.h"

#include <algorithm>
#include <vector>

#include "commands/programming.h"
#include "commands/registers.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "programming/send_run.h"
#include "session/detection.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {

namespace {

// Four attempts have three pauses between them, so a silent printer costs 1500 ms on top of the
// waits of the reads themselves.
constexpr int kClockReadAttempts = 4;
constexpr int kClockRetryPauseMs = 500;
constexpr int kTransportBlockPauseMs = 2000;
constexpr int kGuardBlockPauseMs = 1500;
constexpr size_t kTransportSlotBase = 855;
constexpr size_t kGuardCopyStart = 9;
constexpr size_t kGuardCopyLength = 1024;
// After a fiscal day the printer prints and files before it answers again.
constexpr int kFiscalDaySettleMs = 5000;

}  // namespace

const std::array<const char*, 27> kFederalStates = {
    "AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MS", "MT", "MG", "PA",
    "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The match is exact: "SP" is found, "sp" or "SP " with a trailing blank is not.
bool IsFederalState(std::string_view uf) {
    return std::find(kFederalStates.begin(), kFederalStates.end(), uf) != kFederalStates.end();
}

// Seconds since 1970-01-01 00:00, with no time zone applied. The range tests come first because
// the month indexes kDays below; 31 April is refused instead of rolling into May.
std::optional<int64_t> ClockWallSeconds(const PrinterClock& c) {
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.year < 1970 || c.hour > 23 || c.minute > 59 ||
        c.second > 59 || c.hour < 0 || c.minute < 0 || c.second < 0)
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 2100 does not.
    const bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
    const int monthDays = kDays[c.month - 1] + (c.month == 2 && leap ? 1 : 0);
    if (c.day > monthDays) return std::nullopt;
    // Days from the civil date (proleptic Gregorian), as seconds of a zone-less wall clock.
    const int y = c.year - (c.month <= 2 ? 1 : 0);
    // Years are counted from March, so the leap day falls at the end and needs no special case.
    // For 1 March 2024: era 5, yoe 24, mp 0, doy 0, doe 8766, days 5 * 146097 + 8766 - 719468 =
    // 19783, which is 1709251200 seconds at midnight.
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (c.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + c.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    return days * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
}

// An attempt succeeds only if register "066", register "108" and the clock are all read, and both
// AppState fields are then set from that same attempt. When every attempt fails, printerClock
// becomes 0 but printerDaylightSaving keeps its earlier value.
bool ReadPrinterClockReading(std::string* failure) {
    AppState& app = App();
    std::string why;
    for (int attempt = 1; attempt <= kClockReadAttempts; ++attempt) {
        // An error reply is no answer to go on with, only silence's kin.
        const CheckedRegister probe = ReadRegisterChecked("066");
        why = probe.failure;
        if (probe.ok) {
            const CheckedRegister daylight = ReadRegisterChecked("108", WaitNormal, 1);
            ReadFailureLog log;
            // The clock is read only after a good flag, so a value in `seconds` also means that
            // daylight.content was read.
            const std::optional<PrinterClock> clock = daylight.ok ? ReadClock() : std::nullopt;
            const std::optional<int64_t> seconds = clock ? ClockWallSeconds(*clock) : std::nullopt;
            if (seconds) {
                app.printerDaylightSaving = (daylight.content[0] & 1) != 0;
                app.printerClock = *seconds;
                return true;
            }
            const auto& failures = log.Failures();
            why = !daylight.ok                 ? "registrador 108: " + daylight.failure
                  : failures.count("066") != 0 ? failures.at("066")
                                               : std::string("data e hora inválidas");
        }
        // Leftover input is dropped so that it cannot be taken for the reply to the next attempt.
        // After the last attempt there is nothing to prepare for, hence no pause.
        if (attempt < kClockReadAttempts) {
            PurgePort();
            SleepMs(kClockRetryPauseMs);
        }
    }
    app.printerClock = 0;
    if (failure) *failure = why;
    return false;
}

// Index 3 looks at bytes 861 and 862. One non-blank byte is enough to count as filled.
bool TransportSlotFilled(const uint8_t* reply, size_t length, int index) {
    if (index < 0) return false;
    const size_t first = kTransportSlotBase + 2 * static_cast<size_t>(index);
    // A reply too short to hold the slot holds nothing there.
    if (first + 1 >= length) return false;
    return !(reply[first] == ' ' && reply[first + 1] == ' ');
}

// Register "142" must read "0" for every model; only models with transportSlotCheck go on to the
// block, where a short reply or a malformed index means false.
bool TransportModeOffered(int model) {
    if (ReadRegisterText("142", 1) != "0") return false;
    if (!ModelRow(model).transportSlotCheck) return true;
    std::vector<uint8_t> reply(kResponseBufferSize);
    const uint16_t length = ReadBlock("0010007", kTransportBlockPauseMs, reply.data(), WaitNormal);
    const std::string index = ReadRegisterText("094", 2);
    // Exactly two digits are required before the arithmetic: "07" gives 7, that is, reply bytes
    // 869 and 870.
    if (index.size() != 2 || index[0] < '0' || index[0] > '9' || index[1] < '0' || index[1] > '9')
        return false;
    return TransportSlotFilled(reply.data(), length, (index[0] - '0') * 10 + (index[1] - '0'));
}

std::optional<size_t> MemoryGuardPosition(int model, int firmware) {
    return MemoryGuardPositionFor(model, firmware);
}

// Position 100 means reply bytes 109 (0x55) and 110 (0xAA). The last usable position is 1022, as
// both bytes must lie within the copy. Neither byte of the word is zero, so a reply cut off before
// either of them cannot match.
bool MemoryGuardHit(const uint8_t* reply, size_t length, size_t position) {
    if (position + 1 >= kGuardCopyLength) return false;
    const size_t at = kGuardCopyStart + position;
    // Bytes the reply did not bring count as zero (the copy is of a cleared buffer).
    const auto byte = [&](size_t i) -> uint16_t { return i < length ? reply[i] : 0; };
    return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8) == kMemoryGuardWord;
}

std::string MemoryGuardText(int model) {
    return ModelRow(model).memoryGuardText;
}

// ReadFailed covers failures both before and after the setting, so by itself it does not tell
// whether the clock was changed.
ClockAdjustment AdjustPrinterClock(bool daylightSavingInForce) {
    AppState& app = App();
    const int model = app.PrinterModel;
    if (const std::optional<size_t> position = MemoryGuardPosition(model, app.FirmwareVersion)) {
        std::vector<uint8_t> reply(kResponseBufferSize);
        const uint16_t length = ReadBlock("0030003", kGuardBlockPauseMs, reply.data(), WaitShort);
        if (MemoryGuardHit(reply.data(), length, *position)) {
            GetDialogs().Message("IMPORTANTE!", MemoryGuardText(model), DialogIcon::Warning);
            return ClockAdjustment::Guarded;
        }
    }
    // Without the status or the printer's daylight-saving flag the clock would be set blind.
    uint8_t nibbles[kStatusNibbles] = {};
    std::string why;
    if (!QueryStatus(nibbles, WaitNormal, &why)) {
        ShowError("Erro ao ajustar relógio!\r\n\nPedido de status: " + why);
        return ClockAdjustment::ReadFailed;
    }
    // Taken before the setting, because it decides afterwards whether the printer needs time to
    // settle.
    const bool fiscalDay = (nibbles[2] & 1) != 0;
    const CheckedRegister daylight = ReadRegisterChecked("108", WaitNormal, 1);
    if (!daylight.ok) {
        ShowError("Erro ao ajustar relógio!\r\n\nRegistrador 108: " + daylight.failure);
        return ClockAdjustment::ReadFailed;
    }
    const bool printerDaylight = (daylight.content[0] & 1) != 0;
    // The first argument is true only when daylight saving is in force and the printer's own flag
    // is still off.
    if (!SetClock(daylightSavingInForce && !printerDaylight, true))
        return ClockAdjustment::SetFailed;

    if (fiscalDay) {
        SleepMs(kFiscalDaySettleMs);
        WaitIdle();
        SleepMs(500);
        PurgePort();
    }
    if (ReadPrinterClockReading(&why)) {
        ShowWarning("Ajuste do relógio realizado!");
        return ClockAdjustment::Adjusted;
    }
    ShowError("Erro ao ajustar relógio!\r\n\nLeitura do relógio: " + why);
    return ClockAdjustment::ReadFailed;
}

// `all` overrides the single boxes. With only header and reports chosen the mask is "XZXXXZ".
std::string ClearMask(const ClearChoice& c) {
    if (c.all) return "ZZZZZZ";
    std::string mask;
    for (bool clear : {c.ecfNumber, c.header, c.taxRates, c.paymentMethods, c.vouchers, c.reports})
        mask += clear ? 'Z' : 'X';
    return mask;
}

namespace {

// The number just programmed or left by the clearing; a read that fails is said, not shown.
std::optional<std::string> StoreIdentity(bool firmware) {
    std::string failure;
    if (!RefreshFirmwareAndEcf(firmware, failure)) {
        ShowError(failure);
        return std::nullopt;
    }
    return App().Identity().printerNumber;
}

}  // namespace

// The result is also empty when the clearing worked but the number could not be read back. The
// bound payment method is set only after a successful clearing, and its outcome does not affect
// the result.
std::optional<std::string> ClearConfiguration(const std::string& mask) {
    if (!ClearProgramming(mask)) return std::nullopt;
    if (!App().switches.FP) SetFirstBoundPaymentMethod(2);
    return StoreIdentity(false);
}

std::optional<std::string> SendEcfNumberAndRead(std::string_view digits) {
    const std::string text = NormalizeEcfField(digits);
    // With three digits and nothing else std::stoi cannot throw; "007" is sent as 7.
    if (text.size() != 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        ShowError("Número do ECF inválido: \"" + text + "\".");
        return std::nullopt;
    }
    if (!SetEcfNumber(std::stoi(text))) return std::nullopt;
    return StoreIdentity(true);
}

std::string CurrentStatusLine() {
    const PrinterIdentity identity = App().Identity();
    return ProgrammingStatusLine(identity.PrinterSerial, identity.firmwareText,
                                 identity.printerNumber);
}

}  // namespace orbidex
