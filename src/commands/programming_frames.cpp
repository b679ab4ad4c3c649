// Frame builders of the programming commands (no I/O).
#include <cstdio>

#include "commands/programming.h"
#include "platform/encoding.h"
#include "platform/local_time.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

constexpr uint8_t kFs = 0x1C;

// UTF-8 text as a Windows-1252 field: cut to the width, padded with blanks.
FrameWriter& Text(FrameWriter& w, std::string_view utf8, size_t width) {
    std::string wire = ToWire(utf8);
    wire.resize(width, ' ');
    return w.Bytes(wire);
}

uint8_t Flag(bool on) {
    return on ? '1' : '0';
}

std::optional<Frame> FlagFrame(char letter, uint8_t code, bool on) {
    return FrameWriter(kFs, letter, code).Byte(Flag(on)).Finish();
}

std::optional<Frame> NumberedName(uint8_t code, int number, std::string_view name) {
    FrameWriter w(kFs, 'C', code);
    w.Number(number, 2);
    return Text(w, name, 15).Finish();
}

std::optional<Frame> TextFrame(char letter, uint8_t code, std::string_view text, size_t width) {
    FrameWriter w(kFs, letter, code);
    return Text(w, text, width).Finish();
}

}  // namespace

std::optional<Frame> TaxRateFrame(int slot, bool isServiceTax, std::string_view rate) {
    FrameWriter w(kFs, 'C', 202);
    w.Number(slot, 2).Byte(Flag(isServiceTax));
    return Text(w, rate, 4).Finish();
}

std::optional<Frame> PaymentMethodFrame(int number, std::string_view description) {
    return NumberedName(203, number, description);
}

std::optional<Frame> FirstBoundPaymentMethodFrame(int number) {
    return FrameWriter(kFs, 'M', 206).Number(number, 2).Finish();
}

std::optional<Frame> VoucherNameFrame(int number, std::string_view name) {
    return NumberedName(204, number, name);
}

std::optional<Frame> ReportNameFrame(int number, std::string_view name) {
    return NumberedName(205, number, name);
}

std::optional<Frame> ApplicationNameFrame(std::string_view name) {
    FrameWriter w(kFs, 'C', 214);
    return Text(w, name, 42).Bytes(std::string(42, ' ')).Finish();
}

std::optional<Frame> CurrencyNamesFrame(const CurrencyNames& names) {
    FrameWriter w(kFs, 'C', 211);
    Text(w, names.singular, 25);
    Text(w, names.plural, 25);
    Text(w, names.fractionSingular, 25);
    return Text(w, names.fractionPlural, 25).Finish();
}

std::optional<Frame> CurrencySymbolFrame(std::string_view symbol) {
    return TextFrame('M', 205, symbol, 2);
}

std::optional<Frame> StoreIdentificationFrame(std::string_view store) {
    return TextFrame('C', 208, store, 4);
}

std::optional<Frame> OperatorFrame(std::string_view name) {
    return TextFrame('C', 209, name, 20);
}

std::optional<Frame> IssDiscountFrame(bool allowed) {
    return FlagFrame('C', 201, allowed);
}

std::optional<Frame> OneLineDescriptionFrame(bool oneLine) {
    return FlagFrame('C', 206, oneLine);
}

std::optional<Frame> DecimalPrintingFrame(bool quantityZeros, bool valueThirdZero) {
    return FrameWriter(kFs, 'C', 207).Byte(Flag(quantityZeros)).Byte(Flag(valueThirdZero)).Finish();
}

std::optional<Frame> DocumentOptionsFrame(int separation, int guillotineLines, char guillotineByte,
                                          char headerInAdvanceByte) {
    return FrameWriter(kFs, 'C', 212)
        .Bytes("27")
        .Number(separation, 2)
        .Number(guillotineLines, 2)
        .Byte(static_cast<uint8_t>(guillotineByte))
        .Byte(static_cast<uint8_t>(headerInAdvanceByte))
        .Finish();
}

std::optional<Frame> CalculationCriterionFrame(bool truncation) {
    return FlagFrame('C', 223, truncation);
}

std::optional<Frame> DecimalsFrame(int quantityDecimals, int valueDecimals) {
    return FrameWriter(kFs, 'M', 204).Number(quantityDecimals, 1).Number(valueDecimals, 1).Finish();
}

std::optional<Frame> DaylightSavingFrame(bool on) {
    return FlagFrame('C', 200, on);
}

std::optional<Frame> EcfNumberFrame(int number) {
    return FrameWriter(kFs, 'M', 203).Number(number, 3).Finish();
}

std::optional<Frame> ClearProgrammingFrame(std::string_view mask) {
    return TextFrame('M', 201, mask, 6);
}

std::optional<Frame> ClockFrame(const std::tm& t) {
    return FrameWriter(kFs, 'M', 200)
        .Number(t.tm_mday, 2)
        .Number(t.tm_mon + 1, 2)
        .Number(t.tm_year + 1900, 4)
        .Number(t.tm_hour, 2)
        .Number(t.tm_min, 2)
        .Number(t.tm_sec, 2)
        .Finish();
}

std::optional<Frame> TransportModeFrame(std::string_view state) {
    return TextFrame('M', 211, state, 2);
}

Frame EmulationFrame(char emulatedModel, char codePage) {
    return {0x1B, 190, static_cast<uint8_t>(emulatedModel), static_cast<uint8_t>(codePage)};
}

std::optional<Frame> HeaderTextFrame(std::string_view assembled) {
    return FrameWriter(kFs, 'M', 202).Bytes(ConvertHeaderTags(assembled)).Finish();
}

char GuillotineByte(int model, bool on, bool partialCut) {
    if (!on) return '0';
    if (!ModelRow(model).partialCut) return '1';
    return partialCut ? '2' : '1';
}

std::tm PrinterClockTime(std::time_t now, bool oneHourBack) {
    const std::tm local = LocalTime(now);
    if (!oneHourBack) return local;
    // Arithmetic on the wall-clock fields, so a daylight-saving change cannot shift it.
    return UtcTime(UtcInstant(local) - 3600);
}

namespace {

std::vector<UploadBlock> Plan(size_t total, int pauseMs, bool trailingWrite) {
    std::vector<UploadBlock> plan;
    size_t offset = 0;
    while (total - offset >= kUploadBlockSize) {
        plan.push_back({offset, kUploadBlockSize, pauseMs});
        offset += kUploadBlockSize;
    }
    if (offset < total || trailingWrite) plan.push_back({offset, total - offset, 0});
    return plan;
}

}  // namespace

std::vector<UploadBlock> LogoUploadPlan(size_t total) {
    return Plan(total, kLogoBlockPauseMs, true);
}

std::vector<UploadBlock> BankTableUploadPlan(size_t total) {
    return Plan(total, 0, false);
}

}  // namespace orbidex
