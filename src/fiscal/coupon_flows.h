#pragma once
// What the coupon screens send: each screen copies its controls into one of these records,
// and the flow (run off the user-interface thread) reads the document kind where the screen
// needs it, tells the operator what is wrong and calls the command builder.
// Texts come in as UTF-8 and are cut to their field in Windows-1252 bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/fiscal.h"

namespace orbidex {

// `text` in Windows-1252, cut to at most `maxBytes` bytes.
std::string WireField(std::string_view utf8, size_t maxBytes);
// Lines each followed by CR LF (nothing for no lines), in Windows-1252, cut to `maxBytes`.
std::string MemoText(const std::vector<std::string>& lines, size_t maxBytes);
// "ddmmyyyyhhnnss" of the PC's local time now.
std::string BoardingDateNow();

// ---- opening a coupon or non-fiscal voucher (fmAberturaCF_CNF)
struct ConsumerFields {
    bool send = false;  // cbDadosConsumidor
    std::string identification, name, address;
};
// Three empty texts unless `send`; identification cut to `idBytes` (20, or 29 for an RG).
ConsumerData ConsumerFromScreen(const ConsumerFields& fields, size_t idBytes = 20);
// OpenDocument; on success LastDocumentCoo holds six characters.
bool OpenDocumentFlow(int choice, const ConsumerFields& consumer);  // 1 CF, 2 CNF

// ---- passenger ticket (fmAberturaCFBP)
struct TicketFields {
    std::string origin, originUf, destination, destinationUf, route, platform, seat;
    int modeIndex = 0;           // rgModalidade
    int categoryIndex = 0;       // rgCategoria
    std::string boardingDigits;  // meData, 14 digits
    ConsumerFields passenger;    // RG, name, address
};
TicketTrip TripFromScreen(const TicketFields& fields);
bool OpenTicketFlow(const TicketFields& fields);

// ---- item sale (fmVendaItem, fmRegistroItemCFBP)
struct AdjustmentChoice {
    char action = 'N';  // 'N', 'A', 'D'
    char unit = 'V';    // 'V', 'P'
    std::string digits;
};
struct ItemFields {
    bool oneLine = true;  // rbDesc1L
    std::string code, description, unit;
    std::string valueDigits, quantityDigits;
    std::string taxCode;  // from ConsoleTables
    AdjustmentChoice adjustment;
    bool inmetro = false;
    int calculation = 0;  // 0 default, 1 rounding, 2 truncation
    bool decimalsDefault = true;
    char nextDecimals = '0';  // meQtdeProxItem's digit when "Programável"
};
// The item as SellItem takes it for `model`; nothing when a number is not digits.
std::optional<SaleItem> SaleItemFromScreen(const ItemFields& fields, int model);
bool SellItemFlow(const ItemFields& fields);
bool AdjustSoldItemFlow(std::string_view itemDigits, const AdjustmentChoice& adjustment);
bool SellTicketItemFlow(std::string_view description, std::string_view taxCode,
                        std::string_view valueDigits, const AdjustmentChoice& adjustment);

// How a flow that reads the document kind first ended: NotSent (no document of the kind, or
// no answer to the read: the screen stays open), Failed (sent or refused by the screen's own
// rule, and failed), Done.
enum class FlowResult { NotSent, Failed, Done };

// ---- cancellation (fmCancelamento)
enum class CancelChoice {
    Item,
    PartialItem,
    ItemAdjustment,
    Document,
    SubtotalSurcharge,
    SubtotalDiscount
};
struct CancelRequest {
    CancelChoice choice = CancelChoice::Item;
    std::string itemDigits = "000";
    std::string quantityDigits = "0000000";
};
// Reads register "046" and sends the cancellation its kind asks for.
FlowResult CancellationFlow(const CancelRequest& request);

// ---- totalization, payment, closing (fmTotalizacao, fmPagamento, fmFechamento)
// `total` gets the 12 digits due after totalization.
FlowResult TotalizationFlow(const AdjustmentChoice& adjustment, std::string* total);
FlowResult PaymentFlow(std::string_view methodCode, std::string_view amountDigits,
                       std::string_view textUtf8, PaymentBalance* balance);
bool ReversalFlow(std::string_view oldMethod, std::string_view newMethod,
                  std::string_view amountDigits, bool withText,
                  const std::vector<std::string>& lines);
FlowResult ClosingFlow(bool additionalCoupon, const std::vector<std::string>& messageLines,
                       bool withBitmap, int bitmap);
// meNumBmpPromo: 1 to 5, anything else 1.
int BitmapNumber(std::string_view text);

// Consumer data handed from the opening screens to the credit/debit voucher screen, which
// takes it when it is shown next (both its emission and further-copy fields).
struct VoucherConsumer {
    std::string identification, name, address;  // UTF-8; identification empty from a ticket
};
void OfferVoucherConsumer(const VoucherConsumer& consumer);
std::optional<VoucherConsumer> TakeVoucherConsumer();

}  // namespace orbidex
