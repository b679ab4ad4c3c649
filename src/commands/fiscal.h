#pragma once
// Fiscal coupon commands: opening, items, adjustments, cancellations, totalization,
// payments, closing, non-fiscal registration and the passenger ticket.
//
// Texts are Windows-1252 bytes (convert with ToWire at the screen). Amounts and quantities
// are integers in the field's implied decimals (15,50 is 1550). Each *Frame function builds
// the exact frame, or nothing when a text or number does not fit its field or
// CommandBuffer; the builder of the same name sends it and reports errors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/frame_writer.h"

namespace orbidex {

enum class AdjustAction { None, Surcharge, Discount };
enum class AdjustUnit { Value, Percentage };

struct Adjustment {
    AdjustAction action = AdjustAction::None;
    AdjustUnit unit = AdjustUnit::Value;
    int64_t amount = 0;  // cents, or hundredths of a percent (1050 is 10,50 %)

    // From the screens' letters: action "N", "A" or "D", unit "V" or "P", and the digits.
    static std::optional<Adjustment> FromLetters(char action, char unit, std::string_view digits);
};

// The kind digit and an amount field of `width` digits.
void AppendAdjustment(FrameWriter& writer, const Adjustment& adjustment, int width);

struct ConsumerData {
    std::string identification;  // CPF/CNPJ (or the passenger's RG), at most 29 bytes
    std::string name;            // at most 30
    std::string address;         // at most 79
};
void AppendConsumerData(FrameWriter& writer, const ConsumerData& consumer);

// Three zero bytes, or ESC "B" and the bitmap digit (1 to 5).
void AppendPromoBitmap(FrameWriter& writer, int bitmap);

// --- opening and items

std::optional<Frame> OpenDocumentFrame(bool nonFiscal, const ConsumerData& consumer);
// FS F 200 / FS F 219; on success LastDocumentCoo gets reply bytes 9-14.
bool OpenDocument(bool nonFiscal, const ConsumerData& consumer);

struct SaleItem {
    std::string taxCode = "01";  // "01".."28"
    int64_t quantity = 0;        // in the quantity decimals in force
    int64_t unitValue = 0;       // in the value decimals (2 or 3)
    Adjustment adjustment;
    bool oneLine = false;  // description mode "13" (one line) or "00"
    std::string code;      // at most 14
    std::string unit;      // at most 3
    std::string description;
    bool inmetro = false;         // FS C 215 first
    char calculationMode = '0';   // 'A' or 'T' sends FS C 219
    char nextItemDecimals = '0';  // '2'..'5' sends FS C 217
};

std::optional<Frame> SellItemFrame(const SaleItem& item);
std::optional<Frame> ConfigFrame(Cmd command, char parameter);  // FS C 215 / 217 / 219
bool PrintInmetroLegend();
bool SetRoundingMode(char mode);
bool SetQuantityDecimals(char digit);
bool SellItem(const SaleItem& item);

std::optional<Frame> AdjustSoldItemFrame(int itemNumber, const Adjustment& adjustment);
bool AdjustSoldItem(int itemNumber, const Adjustment& adjustment);

// The first character of register "046" or "056" (FS R 200): '0' when no document is open,
// '2' a non-fiscal voucher, '1' or '5' a coupon or passenger ticket. '9' on silence.
char ReadDocumentKind(std::string_view reg);

// --- cancellations; documentKind is the first character of register "046" or "056"

// The coupon's command or the non-fiscal voucher's, by the open document's kind.
Cmd CancelItemCommand(char documentKind);
Cmd CancelItemAdjustmentCommand(char documentKind);
Cmd CancelSubtotalAdjustmentCommand(char documentKind);
Cmd CancelDocumentCommand(char documentKind);
Cmd TotalizeCommand(char documentKind);
Cmd AddPaymentCommand(char documentKind);
Cmd CloseDocumentCommand(char documentKind);

std::optional<Frame> ItemNumberFrame(Cmd command, int itemNumber);
void CancelItem(int itemNumber, char documentKind);
std::optional<Frame> CancelItemQuantityFrame(int itemNumber, int64_t quantity);
void CancelItemQuantity(int itemNumber, int64_t quantity);
void CancelItemAdjustment(int itemNumber, char documentKind);
std::optional<Frame> CancelSubtotalAdjustmentFrame(bool surcharge, char documentKind);
void CancelSubtotalAdjustment(bool surcharge, char documentKind);
std::optional<Frame> CancelDocumentFrame(char documentKind);
void CancelDocument(char documentKind);

// --- totalization, payments, closing

std::optional<Frame> TotalizeFrame(const Adjustment& adjustment, char documentKind);
// total gets the 12 digits of the amount due.
bool Totalize(const Adjustment& adjustment, char documentKind, std::string* total = nullptr);

struct PaymentBalance {
    char sign = '+';
    std::string amount;  // 12 digits
};
std::optional<Frame> AddPaymentFrame(int method, int64_t amount, std::string_view text,
                                     char documentKind);
bool AddPayment(int method, int64_t amount, std::string_view text, char documentKind,
                PaymentBalance* balance = nullptr);

std::optional<Frame> CloseDocumentFrame(bool additionalCoupon, std::string_view message, int bitmap,
                                        char documentKind);
bool CloseDocument(bool additionalCoupon, std::string_view message, int bitmap, char documentKind);

std::optional<Frame> ReversePaymentFrame(int oldMethod, int newMethod, int64_t amount,
                                         std::string_view text);
bool ReversePayment(int oldMethod, int newMethod, int64_t amount, std::string_view text);

std::optional<Frame> RegisterNonFiscalFrame(int totalizer, int64_t amount,
                                            const Adjustment& adjustment);
bool RegisterNonFiscal(int totalizer, int64_t amount, const Adjustment& adjustment);

// --- passenger ticket

struct TicketTrip {
    std::string originCity;       // 34
    std::string destinationCity;  // 34
    std::string originUf;         // 2 (FS F 239)
    std::string destinationUf;    // 2
    std::string route;            // 39
    std::string platform;         // 4
    std::string seat;             // 3
    char mode = '1';              // 1 road, 2 rail, 3 waterway
    char category = '1';          // 1 interstate, 2 intermunicipal, 3 international
    std::string boarding;         // "ddmmyyyyhhmmss"
};

std::optional<Frame> SetTicketOriginFrame(std::string_view uf);
std::optional<Frame> OpenTicketFrame(const TicketTrip& trip, const ConsumerData& passenger);
// Whether FS F 239 goes first for this model and firmware.
bool TicketNeedsOrigin(int model, int firmwareVersion);
bool OpenTicket(const TicketTrip& trip, const ConsumerData& passenger);

std::optional<Frame> SellTicketItemFrame(std::string_view taxCode, int64_t value,
                                         const Adjustment& adjustment,
                                         std::string_view description);
bool SellTicketItem(std::string_view taxCode, int64_t value, const Adjustment& adjustment,
                    std::string_view description);

}  // namespace orbidex
