// Frame builders of the programming commands (no I/O).
#include <cstdio>

#include "commands/programming.h"
#include "platform/encoding.h"
#include "platform/local_time.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// UTF-8 text as a Windows-1252 field: cut to the width, padded with blanks.
FrameWriter& Text(FrameWriter& w, std::string_view utf8, size_t width) {
    // Conversion comes before the resize so that the width counts Windows-1252 bytes. "Não" is
    // four bytes in UTF-8 but three on the wire, so a field of 15 gets 12 blanks; resizing first
    // would misalign what follows or cut a character in half.
    std::string wire = ToWire(utf8);
    wire.resize(width, ' ');
    return w.Bytes(wire);
}

// The flag travels as an ASCII digit, not as a binary 0 or 1.
uint8_t Flag(bool on) {
    return on ? '1' : '0';
}

std::optional<Frame> FlagFrame(Cmd command, bool on) {
    return FrameWriter(command).Byte(Flag(on)).Finish();
}

std::optional<Frame> NumberedName(Cmd command, int number, std::string_view name) {
    // The writer is a named variable because Text takes it by non-const reference, which a
    // temporary cannot bind to.
    FrameWriter w(command);
    w.Number(number, 2);
    return Text(w, name, 15).Finish();
}

std::optional<Frame> TextFrame(Cmd command, std::string_view text, size_t width) {
    FrameWriter w(command);
    return Text(w, text, width).Finish();
}

}  // namespace

std::optional<Frame> TaxRateFrame(int slot, bool isServiceTax, std::string_view rate) {
    FrameWriter w(Cmd::TaxRate);
    // Slot 12 as a service tax at "1800" gives the payload "12", "1", "1800": number, type, then
    // the rate as four digits without a separator.
    w.Number(slot, 2).Byte(Flag(isServiceTax));
    return Text(w, rate, 4).Finish();
}

std::optional<Frame> PaymentMethodFrame(int number, std::string_view description) {
    return NumberedName(Cmd::PaymentMethodName, number, description);
}

std::optional<Frame> FirstBoundPaymentMethodFrame(int number) {
    return FrameWriter(Cmd::FirstBoundPaymentMethod).Number(number, 2).Finish();
}

std::optional<Frame> VoucherNameFrame(int number, std::string_view name) {
    return NumberedName(Cmd::VoucherName, number, name);
}

std::optional<Frame> ReportNameFrame(int number, std::string_view name) {
    return NumberedName(Cmd::ReportName, number, name);
}

std::optional<Frame> ApplicationNameFrame(std::string_view name) {
    FrameWriter w(Cmd::ApplicationName);
    // The payload is 84 bytes whatever the name: 42 for the name, then 42 that are blank here.
    return Text(w, name, 42).Bytes(std::string(42, ' ')).Finish();
}

std::optional<Frame> CurrencyNamesFrame(const CurrencyNames& names) {
    FrameWriter w(Cmd::CurrencyNames);
    // Text appends to w itself, so the first three results can be dropped. The order of the calls
    // is the order of the fields, 100 bytes in all.
    Text(w, names.singular, 25);
    Text(w, names.plural, 25);
    Text(w, names.fractionSingular, 25);
    return Text(w, names.fractionPlural, 25).Finish();
}

std::optional<Frame> CurrencySymbolFrame(std::string_view symbol) {
    return TextFrame(Cmd::CurrencySymbol, symbol, 2);
}

std::optional<Frame> StoreIdentificationFrame(std::string_view store) {
    return TextFrame(Cmd::StoreIdentification, store, 4);
}

std::optional<Frame> OperatorFrame(std::string_view name) {
    return TextFrame(Cmd::OperatorName, name, 20);
}

std::optional<Frame> IssDiscountFrame(bool allowed) {
    return FlagFrame(Cmd::IssDiscount, allowed);
}

std::optional<Frame> OneLineDescriptionFrame(bool oneLine) {
    return FlagFrame(Cmd::OneLineDescription, oneLine);
}

std::optional<Frame> DecimalPrintingFrame(bool quantityZeros, bool valueThirdZero) {
    return FrameWriter(Cmd::DecimalPrinting)
        .Byte(Flag(quantityZeros))
        .Byte(Flag(valueThirdZero))
        .Finish();
}

std::optional<Frame> DocumentOptionsFrame(int separation, int guillotineLines, char guillotineByte,
                                          char headerInAdvanceByte) {
    return FrameWriter(Cmd::DocumentOptions)
        .Bytes("27")
        .Number(separation, 2)
        .Number(guillotineLines, 2)
        .Byte(static_cast<uint8_t>(guillotineByte))
        .Byte(static_cast<uint8_t>(headerInAdvanceByte))
        .Finish();
}

std::optional<Frame> CalculationCriterionFrame(bool truncation) {
    return FlagFrame(Cmd::CalculationCriterion, truncation);
}

std::optional<Frame> DecimalsFrame(int quantityDecimals, int valueDecimals) {
    // Each count has a one-digit field, so 10 in either place yields no frame.
    return FrameWriter(Cmd::Decimals).Number(quantityDecimals, 1).Number(valueDecimals, 1).Finish();
}

std::optional<Frame> DaylightSavingFrame(bool on) {
    return FlagFrame(Cmd::DaylightSaving, on);
}

std::optional<Frame> EcfNumberFrame(int number) {
    return FrameWriter(Cmd::EcfNumber).Number(number, 3).Finish();
}

std::optional<Frame> ClearProgrammingFrame(std::string_view mask) {
    // A mask shorter than six is filled up with blanks, not with "X", so callers should give all
    // six positions.
    return TextFrame(Cmd::ClearProgramming, mask, 6);
}

std::optional<Frame> ClockFrame(const std::tm& t) {
    return FrameWriter(Cmd::SetClock)
        .Number(t.tm_mday, 2)
        .Number(t.tm_mon + 1, 2)
        .Number(t.tm_year + 1900, 4)
        .Number(t.tm_hour, 2)
        .Number(t.tm_min, 2)
        .Number(t.tm_sec, 2)
        .Finish();
}

std::optional<Frame> TransportModeFrame(std::string_view state) {
    return TextFrame(Cmd::TransportMode, state, 2);
}

Frame EmulationFrame(char emulatedModel, char codePage) {
    // Two single bytes leave no number to overflow its field, which is why the result is
    // dereferenced without a test.
    return *FrameWriter(Cmd::Emulation)
                .Byte(static_cast<uint8_t>(emulatedModel))
                .Byte(static_cast<uint8_t>(codePage))
                .Finish();
}

std::optional<Frame> HeaderTextFrame(std::string_view assembled) {
    // Tags are converted first, so the size limit applies to the converted bytes and not to the
    // length of the assembled text.
    return FrameWriter(Cmd::HeaderText).Bytes(ConvertHeaderTags(assembled)).Finish();
}

char GuillotineByte(int model, bool on, bool partialCut) {
    if (!on) return '0';
    // On a model without partial cut the request for one is ignored and the answer is '1'.
    if (!ModelRow(model).partialCut) return '1';
    return partialCut ? '2' : '1';
}

// The local fields are treated as if they were UTC, moved back 3600 seconds and split again, so
// the borrow reaches day, month and year: 00:30 on 1 January becomes 23:30 on 31 December.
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
    // The offset grows only while a full block remains, so it never passes total and the unsigned
    // subtraction cannot wrap. A total of 1200 gives blocks at 0 and 500, then leaves 200 for the
    // last entry.
    while (total - offset >= kUploadBlockSize) {
        plan.push_back({offset, kUploadBlockSize, pauseMs});
        offset += kUploadBlockSize;
    }
    // With a total of 1000 nothing is left over: the logo plan still gains an entry of length 0 at
    // offset 1000, the bank table plan does not. For a total of 0 that means one empty write
    // against an empty plan.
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
