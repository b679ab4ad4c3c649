/*
 * Answers model questions by scanning one constant table. ModelRow finds the row by code and falls
 * back to kNoModel, so the lookups built on it (text, identifier, ports, memory guard, detail
 * tape) work for an unknown code without a check of their own. Searches by text or identifier run
 * the other way, from what was chosen or read to a code, and give ModelNone when no row fits. The
 * small arrays above the table are pointed at by the rows, so they must live as long as the table
 * does.
 */
#include "shared/printer_model.h"

namespace orbidex {

const PortCoding kStandardPortCoding[3] = {
    {0, "Porta Fisco"}, {1, "Porta Usuário (Serial)"}, {2, "Porta Usuário (USB)"}};
const char* const kJumperGuardText =
    "ATENÇÃO: Antes de executar a intervenção nesse ECF\r\nlimpe a MT colocando JP5 na "
    "posição 2-3!!";

namespace {

// Values 0 and 1 are swapped against the standard coding: 0 is the user port, 1 the fiscal one.
// The -1 fills the unused value 2 so that DecodePortRegister can refuse it.
const PortCoding kOlderPairPorts[3] = {{1, "Porta Usuário"}, {0, "Porta Fisco"}, {-1, ""}};
// Same swap; the user port keeps portType 1 although it is USB, which the row marks with
// usbUserPort.
const PortCoding kTr10UsbPorts[3] = {{1, "Porta Usuário (USB)"}, {0, "Porta Fisco"}, {-1, ""}};

// Firmware numbers are matched exactly, not as lower bounds: 10400 gives position 446, 10500 gives
// 450, and 10450 gives none.
const MemoryGuard kOlderPairGuards[] = {{10400, 446}, {10500, 450}};
const MemoryGuard kTr30LGuards[] = {{10000, 446}};
const MemoryGuard kTr30HmGuards[] = {{10100, 450}};

// Also exact matches: 10100 reads by range, while 10300 is not listed and falls back to Filtered.
const DetailTapeFirmware kOlderPairTape[] = {{10000, DetailTapeForm::ByCoo},
                                             {10100, DetailTapeForm::ByRange},
                                             {10200, DetailTapeForm::ByRange}};

// Takes the place of kJumperGuardText in the rows that name it, as the operator is told here to
// use an EPROM instead of moving a jumper.
constexpr const char* kEpromGuardText =
    "ATENÇÃO: Antes de executar a intervenção nesse ECF\r\nutilize a EPROM de zeramento da MT!!";

// TR-10 and TR-20T: the first generation, whose later features came with firmware updates,
// and the TR-10 USB share the TR-10 print mechanism.
const ModelInfo kModels[] = {
    {.code = ModelTR10,
     .identifier = "010053",
     .text = "TR-10",
     .configLabel = "TR-10/20",
     .macroLabel = "TR-10",
     .registrationLabelWidth = 10,
     .serialModelDigit = '2',
     .mfdSerialPrefix = "6013",
     .mfdSerialMask = "6\\0130000000000000000;1;_",
     .printerSerialMask = "QZ\\0200BR\\0\\0\\0\\000000000;1;_",
     .lastReductionDefault = "2029",
     .boldWithParameter = true,
     .partialCut = false,
     .linesBeforeCut = 5,
     .defaultCutType = '0',
     .cabinetSensor = false,
     .truncationCriterion = false,
     .portCoding = kOlderPairPorts,
     .ticketOriginFirmware = 10300,
     .promoBitmapFirmware = 10400,
     .verticalBarcodeFirmware = 10400,
     .calculationFirmware = 10400,
     .speedAtOnceFirmware = 10400,
     .transportSlotCheck = true,
     .memoryGuardText = kEpromGuardText,
     .memoryGuards = kOlderPairGuards,
     .detailTapeForms = kOlderPairTape},
    {.code = ModelTR20T,
     .identifier = "010054",
     .text = "TR-20T",
     .configLabel = "TR-10/20",
     .macroLabel = "TR-10",
     .registrationLabelWidth = 10,
     .serialModelDigit = '1',
     .mfdSerialPrefix = "6013",
     .mfdSerialMask = "6\\0130000000000000000;1;_",
     .printerSerialMask = "QZ\\0100BR\\0\\0\\0\\000000000;1;_",
     .lastReductionDefault = "2029",
     .boldWithParameter = true,
     .partialCut = false,
     .linesBeforeCut = 5,
     .defaultCutType = '0',
     .chequeUnit = true,
     .cabinetSensor = false,
     .truncationCriterion = false,
     .portCoding = kOlderPairPorts,
     .ticketOriginFirmware = 10300,
     .promoBitmapFirmware = 10400,
     .verticalBarcodeFirmware = 10400,
     .frontSlipFirmware = 10300,
     .calculationFirmware = 10400,
     .speedAtOnceFirmware = 10400,
     .transportSlotCheck = true,
     .memoryGuardText = kEpromGuardText,
     .memoryGuards = kOlderPairGuards,
     .detailTapeForms = kOlderPairTape},
    {.code = ModelTR10USB,
     .identifier = "010058",
     .text = "TR-10 USB",
     .offeredOffline = false,
     .configLabel = "TR-10/20",
     .macroLabel = "TR-10",
     .serialModelDigit = '3',
     .mfdSerialPrefix = "110",
     .mfdSerialMask = "11\\000000000000000000;1;_",
     .printerSerialMask = "QZ\\0300BR\\0\\0\\0\\000000000;1;_",
     .lastReductionDefault = "2029",
     .boldWithParameter = true,
     .partialCut = false,
     .linesBeforeCut = 5,
     .defaultCutType = '0',
     .calculationChoice = true,
     .portCoding = kTr10UsbPorts,
     .usbUserPort = true,
     .calculationFirmware = kNoFirmware},
    {.code = ModelTR30L,
     .identifier = "010059",
     .text = "TR-30 L",
     .configLabel = "TR-30",
     .serialModelDigit = '4',
     .mfdSerialPrefix = "120",
     .mfdSerialMask = "12\\000000000000000000;1;_",
     .printerSerialMask = "QZ\\0400BR\\0\\0\\0\\000000000;1;_",
     .lastReductionDefault = "2029",
     .calculationChoice = true,
     .itemCalculationMode = false,  // no calculation mode of its own
     .calculationFirmware = kNoFirmware,
     .memoryGuards = kTr30LGuards},
    {.code = ModelTR30H,
     .identifier = "010060",
     .text = "TR-30 H",
     .configLabel = "TR-30",
     .serialModelDigit = '5',
     .mfdSerialPrefix = "120",
     .mfdSerialMask = "12\\000000000000000000;1;_",
     .printerSerialMask = "QZ\\0500BR\\0\\0\\0\\000000000;1;_",
     .memoryGuards = kTr30HmGuards},
    {.code = ModelTR30M,
     .identifier = "010061",
     .text = "TR-30 M",
     .configLabel = "TR-30",
     .serialModelDigit = '6',
     .mfdSerialPrefix = "120",
     .mfdSerialMask = "12\\000000000000000000;1;_",
     .printerSerialMask = "QZ\\0600BR\\0\\0\\0\\000000000;1;_",
     .memoryGuards = kTr30HmGuards},
    {.code = ModelVEGA3,
     .identifier = "010062",
     .text = "VEGA 3",
     .offeredOffline = false,
     .configLabel = "VEGA 3",
     .serialModelDigit = '7',
     .mfdSerialPrefix = "210",
     .mfdSerialMask = "21\\000000000000000000;1;_",
     .printerSerialMask = "QZ\\0700BR\\0\\0\\0\\000000000;1;_",
     .chequeUnit = true,
     .battery = true,
     .preSaleLight = true,
     .frontSlipFirmware = 0},
    {.code = ModelVEGA1,
     .identifier = "010063",
     .text = "VEGA 1",
     .configLabel = "VEGA 1/2",
     .serialModelDigit = '8',
     .mfdSerialPrefix = "220",
     .mfdSerialMask = "22\\000000000000000000;1;_",
     .printerSerialMask = "QZ\\0800BR\\0\\0\\0\\000000000;1;_",
     .battery = true,
     .preSaleLight = true,
     .preSaleChoice = true},
    {.code = ModelVEGA2,
     .identifier = "010064",
     .text = "VEGA 2",
     .configLabel = "VEGA 1/2",
     .serialModelDigit = '9',
     .mfdSerialPrefix = "220",
     .mfdSerialMask = "22\\000000000000000000;1;_",
     .printerSerialMask = "QZ\\0900BR\\0\\0\\0\\000000000;1;_",
     .battery = true,
     .preSaleLight = true,
     .preSaleChoice = true},
};

// What the rules do while no model is known (none found, or off-line without a choice).
const ModelInfo kNoModel = {
    .offeredOffline = false, .mfdSerialPrefix = "220", .itemCalculationMode = false};

}  // namespace

std::span<const ModelInfo> Models() {
    return kModels;
}

// Searches the table rather than asking ModelRow, whose fallback row would hide that the code is
// unknown.
bool IsKnownModel(int model) {
    for (const auto& m : kModels)
        if (m.code == model) return true;
    return false;
}

// Compares codes instead of indexing, so a code need not equal its row's position. The reference
// stays valid for the whole run, and callers may keep pointers into the row.
const ModelInfo& ModelRow(int model) {
    for (const auto& m : kModels)
        if (m.code == model) return m;
    return kNoModel;
}

// The whole text must match, case included: "TR-30 M" gives 6, "TR-30" gives ModelNone.
int ModelFromText(std::string_view text) {
    for (const auto& m : kModels)
        if (text == m.text) return m.code;
    return ModelNone;
}

std::string_view ModelText(int model) {
    return ModelRow(model).text;
}

// Looks at the first six characters, so trailing ones do not matter: "010061xx" still gives 6. A
// shorter or empty text matches no row.
int ModelFromIdentifier(std::string_view identifier) {
    for (const auto& m : kModels)
        if (identifier.substr(0, 6) == m.identifier) return m.code;
    return ModelNone;
}

std::string_view ModelIdentifier(int model) {
    return ModelRow(model).identifier;
}

// Keeps the low four bits, which turns the digit '1' (0x31) into 1; for TR-10 that is the fiscal
// port, for TR-30 M the user serial port.
std::optional<PortCoding> DecodePortRegister(int model, char firstCharacter) {
    int value = static_cast<unsigned char>(firstCharacter) & 0x0F;
    // The mask lets 3 to 15 through, and portCoding has three entries, so this test must come
    // before the indexing.
    if (value > 2) return std::nullopt;
    const PortCoding& c = ModelRow(model).portCoding[value];
    if (c.portType < 0) return std::nullopt;
    return c;
}

// Inverse of DecodePortRegister: it searches the row for the port type and returns the index.
// Fiscal port 0 gives 1 on TR-10 and 0 on TR-30 M; port type 2 on TR-10 gives nullopt.
std::optional<int> EncodePortRegister(int model, int portType) {
    const PortCoding* row = ModelRow(model).portCoding;
    for (int v = 0; v < 3; ++v)
        if (row[v].portType == portType) return v;
    return std::nullopt;
}

// A model without guards has an empty span, so the loop does not run and the answer is nullopt, as
// for an unlisted firmware.
std::optional<size_t> MemoryGuardPositionFor(int model, int firmware) {
    for (const MemoryGuard& g : ModelRow(model).memoryGuards)
        if (g.firmware == firmware) return static_cast<size_t>(g.position);
    return std::nullopt;
}

DetailTapeForm DetailTapeFormFor(int model, int firmware) {
    for (const DetailTapeFirmware& f : ModelRow(model).detailTapeForms)
        if (f.firmware == firmware) return f.form;
    return DetailTapeForm::Filtered;
}

}  // namespace orbidex
