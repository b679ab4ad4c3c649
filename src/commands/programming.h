#pragma once
// Programming commands. Each one has a frame builder (pure, checked byte for byte in tests)
// and an operation that sends the frame, waits for the reply and reports a printer error
// through CheckReply. Texts are UTF-8 here (this is where they meet the wire): they go out in
// Windows-1252, cut to their field's width and padded with blanks. A number that does not fit
// its field makes the builder return nothing, and the operation refuses with a message.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/frame_writer.h"
#include "commands/header_text.h"

namespace orbidex {

struct CurrencyNames {
    std::string singular;
    std::string plural;
    std::string fractionSingular;
    std::string fractionPlural;

    bool operator==(const CurrencyNames&) const = default;
};

// Emulated models of ESC 190 and register "138".
constexpr char kEmulationTR05 = '2';
constexpr char kEmulationTR03 = '3';
// Code pages of ESC 190 and register "141".
constexpr char kCodePageIso8859 = '0';
constexpr char kCodePage850 = '1';
constexpr char kCodePageAbicomp = '2';
constexpr char kCodePage437 = '3';

// ---- Frames
std::optional<Frame> TaxRateFrame(int slot, bool isServiceTax, std::string_view rate);  // FS C 202
std::optional<Frame> PaymentMethodFrame(int number, std::string_view description);      // FS C 203
std::optional<Frame> FirstBoundPaymentMethodFrame(int number);                          // FS M 206
std::optional<Frame> VoucherNameFrame(int number, std::string_view name);               // FS C 204
std::optional<Frame> ReportNameFrame(int number, std::string_view name);                // FS C 205
std::optional<Frame> ApplicationNameFrame(std::string_view name);                       // FS C 214
std::optional<Frame> CurrencyNamesFrame(const CurrencyNames& names);                    // FS C 211
std::optional<Frame> CurrencySymbolFrame(std::string_view symbol);                      // FS M 205
std::optional<Frame> StoreIdentificationFrame(std::string_view store);                  // FS C 208
std::optional<Frame> OperatorFrame(std::string_view name);                              // FS C 209
std::optional<Frame> IssDiscountFrame(bool allowed);                                    // FS C 201
std::optional<Frame> OneLineDescriptionFrame(bool oneLine);                             // FS C 206
std::optional<Frame> DecimalPrintingFrame(bool quantityZeros, bool valueThirdZero);     // FS C 207
// FS C 212; the header-in-advance byte comes already inverted ('0' when printed in advance).
std::optional<Frame> DocumentOptionsFrame(int separation, int guillotineLines, char guillotineByte,
                                          char headerInAdvanceByte);
std::optional<Frame> CalculationCriterionFrame(bool truncation);              // FS C 223
std::optional<Frame> DecimalsFrame(int quantityDecimals, int valueDecimals);  // FS M 204
std::optional<Frame> DaylightSavingFrame(bool on);                            // FS C 200
std::optional<Frame> EcfNumberFrame(int number);                              // FS M 203
std::optional<Frame> ClearProgrammingFrame(std::string_view mask);  // FS M 201, "Z" clear "X" keep
std::optional<Frame> ClockFrame(const std::tm& localTime);          // FS M 200
std::optional<Frame> TransportModeFrame(std::string_view state);    // FS M 211
Frame EmulationFrame(char emulatedModel, char codePage);            // ESC 190 (no check byte)
// FS M 202 from assembled text (tags still in it); nothing when the converted frame would not
// fit CommandBuffer.
std::optional<Frame> HeaderTextFrame(std::string_view assembled);

// The guillotine byte of FS C 212: '0' off; on, '1' for the TR-10/20 group, otherwise '1'
// for a total cut and '2' for a partial cut.
char GuillotineByte(int model, bool on, bool partialCut);

// The PC's local time to send with FS M 200; one hour earlier when asked (plain clock
// arithmetic, as on the printer's own clock).
std::tm PrinterClockTime(std::time_t now, bool oneHourBack);

// Raw uploads go out in blocks of 500 bytes; the logo pauses 100 ms after each full block and
// ends with a write of what is left, possibly nothing.
constexpr size_t kUploadBlockSize = 500;
constexpr int kLogoBlockPauseMs = 100;
struct UploadBlock {
    size_t offset;
    size_t length;
    int pauseAfterMs;

    bool operator==(const UploadBlock&) const = default;
};
std::vector<UploadBlock> LogoUploadPlan(size_t total);
std::vector<UploadBlock> BankTableUploadPlan(size_t total);

// ---- Operations: true when the printer answered "000" (errors already shown).
bool SetTaxRate(int slot, bool isServiceTax, std::string_view rate);  // "////": nothing sent
bool SetPaymentMethodName(int number, std::string_view description);
bool SetFirstBoundPaymentMethod(int number);
bool SetVoucherName(int number, std::string_view name);
bool SetReportName(int number, std::string_view name);
bool SetApplicationName(std::string_view name);
bool SetCurrencyNames(const CurrencyNames& names);
bool SetCurrencySymbol(std::string_view symbol);
bool SetStoreIdentification(std::string_view store);
bool SetOperator(std::string_view name);
bool SetIssDiscount(bool allowed);
bool SetOneLineDescription(bool oneLine);
bool SetDecimalPrinting(bool quantityZeros, bool valueThirdZero);
bool SetDocumentOptions(int separation, int guillotineLines, char guillotineByte,
                        char headerInAdvanceByte);
bool SetCalculationCriterion(bool truncation);
bool SetDecimals(int quantityDecimals, int valueDecimals);
bool SetDaylightSaving(bool on);
bool SetHeaderText(std::string_view assembled);  // refuses (with a message) an over-long text
bool SetHeaderText(const HeaderText& header);
bool SetEcfNumber(int number);
bool ClearProgramming(std::string_view mask);
// FS M 200 with the PC clock; without checkReply the reply is awaited but not examined.
bool SetClock(bool oneHourBack, bool checkReply);
bool SetClockAt(std::time_t now, bool oneHourBack, bool checkReply);
bool SetTransportMode(std::string_view state);
// ESC 190, judged by the emulation the printer reports afterwards.
bool SetEmulation(char emulatedModel, char codePage);
// A complete FS M 209 / FS C 216 stream, sent as it is.
bool UploadLogo(const uint8_t* data, size_t length);
// The file is sent unchanged; fails when it cannot be read or the printer reports an error.
bool UploadBankTable(const std::string& fileName);

}  // namespace orbidex
