#pragma once
// The printer models: one row each, with everything that varies by model or firmware. A rule
// that differs between models asks its row (ModelRow) instead of comparing model codes, so a
// new model is one new row.
#include <climits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orbidex {

enum PrinterModelCode : int {
    ModelNone = 0,
    ModelTR10 = 1,
    ModelTR20T = 2,
    ModelTR10USB = 3,
    ModelTR30L = 4,
    ModelTR30H = 5,
    ModelTR30M = 6,
    ModelVEGA3 = 7,
    ModelVEGA1 = 8,
    ModelVEGA2 = 9,
};

// Port coding of register "144" (low four bits of its first character) per model.
struct PortCoding {
    int portType;       // 0 fiscal port, 1 user port (serial), 2 user port (USB); -1 none
    const char* label;  // "Porta Fisco", ...
};
using PortCodingRow = PortCoding[3];  // register value 0, 1, 2

// A firmware-gated feature holds the first firmware number that has it (register "083" as a
// number, 10400 for 01.04.00): 0 for every firmware, kNoFirmware for none.
inline constexpr int kNoFirmware = INT_MAX;

// The intervention's memory guard: on this firmware the guard word sits at `position`.
struct MemoryGuard {
    int firmware;
    int position;
};

// How the detail tape is read on a given firmware (the default is the filtered reading).
enum class DetailTapeForm { Filtered, ByCoo, ByRange };
struct DetailTapeFirmware {
    int firmware;
    DetailTapeForm form;
};

// Port codings of register "144".
extern const PortCoding kStandardPortCoding[3];  // 0 fiscal, 1 user serial, 2 user USB
// The intervention's warning on the models whose working memory is cleared by a jumper.
extern const char* const kJumperGuardText;

// One model. The defaults are the current models' (TR-30 and VEGA); a row names its code,
// identifier, texts and labels, and whatever differs from them.
struct ModelInfo {
    int code = ModelNone;
    const char* identifier = "";  // register "082"
    const char* text = "";        // combo and status text
    bool offeredOffline = true;   // listed in the off-line model combo

    // Labels written in files and printed texts.
    const char* configLabel = "";        // configuration file's model field ("TR-10/20")
    const char* macroLabel = "TR-30";    // macro file header
    size_t registrationLabelWidth = 15;  // bytes compared of the registration file's model label
    char serialModelDigit = '\0';        // fourth character of the printer serial ("QZ01...")
    const char* mfdSerialPrefix = "";    // MFD serial's first digits
    const char* mfdSerialMask = "";      // manual entry mask of the MFD serial
    const char* printerSerialMask = "";  // manual entry mask of the printer serial
    const char* lastReductionDefault = "3351";  // fiscal memory reading's last CRZ field

    // Print mechanism.
    bool boldWithParameter = false;  // bold is ESC "E" n (else ESC "E" / ESC "F")
    bool partialCut = true;     // the guillotine can cut partially (register "113" '2'); without
                                // it "113" is a bit and the cut command has one fixed form
    int linesBeforeCut = 6;     // minimum and default lines before the cut
    char defaultCutType = '2';  // configuration file's cut type for a fresh record

    // Mechanisms, sensors and screen choices.
    bool chequeUnit = false;          // cheque and authentication mechanism
    bool cabinetSensor = true;        // cabinet-violated sensor
    bool battery = false;             // battery light on the status screen
    bool preSaleLight = false;        // pre-sale light on the status screen (under "-MB")
    bool preSaleChoice = false;       // pre-sale box of the owner screen (under "-MB")
    bool calculationChoice = false;   // owner and editor screens offer the calculation criterion
    bool truncationCriterion = true;  // owner record carries the truncation criterion
    bool itemCalculationMode = true;  // item sale sends the calculation mode ('A' / 'T')
    const PortCoding* portCoding = kStandardPortCoding;  // register "144" values 0, 1, 2
    bool usbUserPort = false;  // port type 1 is a USB port (its own speed menu)

    // Firmware-gated features.
    int ticketOriginFirmware = 0;         // coupon opening carries the origin state
    int promoBitmapFirmware = 0;          // promotional bitmap, INMETRO and decimals on items
    int verticalBarcodeFirmware = 0;      // vertical barcode
    int frontSlipFirmware = kNoFirmware;  // authentication on the front slip
    int calculationFirmware = 0;          // console's calculation choice on an item
    int speedAtOnceFirmware = 0;          // a speed change applies at once (before: next power-on)
    bool transportSlotCheck = false;      // transport mode offered only with a filled slot
    const char* memoryGuardText = kJumperGuardText;  // intervention finds the guard word
    std::span<const MemoryGuard> memoryGuards = {};
    std::span<const DetailTapeFirmware> detailTapeForms = {};
};

// The nine models in code order; detection compares identifiers in this order.
std::span<const ModelInfo> Models();

// The row of `model`; an unknown code (0 included) gets the no-model row, whose features are
// what a rule does when no printer is known.
const ModelInfo& ModelRow(int model);
// True for codes of the table (1 to 9).
bool IsKnownModel(int model);

// "TR-30 M" -> 6; 0 when unknown.
int ModelFromText(std::string_view text);
// 6 -> "TR-30 M"; "" for 0 or unknown codes.
std::string_view ModelText(int model);
// "010061" -> 6; 0 when not in the table.
int ModelFromIdentifier(std::string_view identifier);
std::string_view ModelIdentifier(int model);

inline bool HasChequeUnit(int model) {
    return ModelRow(model).chequeUnit;
}

std::optional<PortCoding> DecodePortRegister(int model, char firstCharacter);
// The value a printer of `model` reports in register "144" for `portType`; nullopt when
// that model has no such port.
std::optional<int> EncodePortRegister(int model, int portType);

// The memory-guard position of `model` on `firmware`, when that firmware has one.
std::optional<size_t> MemoryGuardPositionFor(int model, int firmware);
// How `model` on `firmware` reads the detail tape.
DetailTapeForm DetailTapeFormFor(int model, int firmware);

}  // namespace orbidex
