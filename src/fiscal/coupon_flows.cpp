/*
 * Turns screen records into command calls: masked digits become integers, UTF-8 texts become cut
 * Windows-1252 fields, and the result goes to the command layer. Cancellation, totalization,
 * payment and closing first read the document kind from the printer and end with NotSent when that
 * yields none. An unreadable number shows kFrameTooLongText and stops the flow before its command
 * goes out, except the item number of a cancellation, which becomes 0. The only state kept here is
 * the consumer slot, filled by OfferVoucherConsumer and emptied by TakeVoucherConsumer under one
 * mutex.
 */
#include "fiscal/coupon_flows.h"

#include <ctime>
#include <mutex>

#include "commands/registers.h"
#include "commands/transact.h"
#include "link/error_report.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "platform/local_time.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Digits of a masked field: blanks left in empty positions count as zeros.
std::optional<int64_t> DigitsValue(std::string_view text) {
    // Eighteen digits is the most that cannot overflow int64_t. Empty text is refused, but blanks
    // are digits here: "12 5" reads 1205 and "12  " reads 1200, unlike DigitsValue in
    // documents.cpp, which trims outer blanks.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c == ' ') c = '0';
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string ZeroBlanks(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == ' ') c = '0';
    return out;
}

std::optional<Adjustment> AdjustmentFrom(const AdjustmentChoice& choice) {
    // No adjustment is a filled optional holding the default value; an empty optional is left to
    // mean a refusal, which callers test for.
    if (choice.action == 'N') return Adjustment{};
    return Adjustment::FromLetters(choice.action, choice.unit, ZeroBlanks(choice.digits));
}

void RefuseFrame() {
    ShowError(kFrameTooLongText);
}

// The document kind from register "046" or "056"; nothing (after saying why) when the
// printer did not answer or answered with an error instead of the register.
std::optional<char> DocumentKind(std::string_view reg) {
    const CheckedRegister r = ReadRegisterChecked(reg);
    if (!r.ok || r.content.empty()) {
        // A read that is ok but has empty content and no failure text also lands here, so the
        // operator gets a message on every path that returns nothing.
        if (r.failure.empty() || r.failure == kNoReplyText)
            ShowError("ERRO DE COMUNICAÇÃO!");
        else
            ShowError("Erro ao ler o registro " + std::string(reg) + ": " + r.failure);
        return std::nullopt;
    }
    return r.content[0];
}

// Kind of an open document or nothing after showing `missing`.
std::optional<char> OpenDocumentKind(std::string_view reg, const char* missing) {
    // Kind '0' means nothing is open. Both empty results have already shown their own message, so
    // callers just return NotSent.
    std::optional<char> kind = DocumentKind(reg);
    if (kind && *kind == '0') {
        ShowError(missing);
        return std::nullopt;
    }
    return kind;
}

std::mutex gConsumerMutex;
std::optional<VoucherConsumer> gConsumer;

}  // namespace

// Cutting after the conversion makes the limit count wire bytes and cannot split a UTF-8 sequence:
// "São" is four bytes coming in and three going out.
std::string WireField(std::string_view utf8, size_t maxBytes) {
    std::string wire = ToWire(utf8);
    if (wire.size() > maxBytes) wire.resize(maxBytes);
    return wire;
}

std::string MemoText(const std::vector<std::string>& lines, size_t maxBytes) {
    std::string text;
    for (const std::string& line : lines) text += ToWire(line) + "\r\n";
    if (text.size() > maxBytes) text.resize(maxBytes);
    return text;
}

std::string BoardingDateNow() {
    std::time_t now = std::time(nullptr);
    const std::tm local = LocalTime(now);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%d%m%Y%H%M%S", &local);
    return buffer;
}

ConsumerData ConsumerFromScreen(const ConsumerFields& fields, size_t idBytes) {
    // Filled fields are ignored unless send is set, so text left on the screen does not go out.
    if (!fields.send) return {};
    return {WireField(fields.identification, idBytes), WireField(fields.name, 30),
            WireField(fields.address, 79)};
}

bool OpenDocumentFlow(int choice, const ConsumerFields& consumer) {
    return OpenDocument(choice == 2, ConsumerFromScreen(consumer));
}

TicketTrip TripFromScreen(const TicketFields& f) {
    TicketTrip trip;
    trip.originCity = WireField(f.origin, 34);
    trip.destinationCity = WireField(f.destination, 34);
    trip.originUf = WireField(f.originUf, 2);
    trip.destinationUf = WireField(f.destinationUf, 2);
    trip.route = WireField(f.route, 39);
    trip.platform = WireField(f.platform, 4);
    trip.seat = WireField(f.seat, 3);
    // An index outside 0 to 2, such as -1, falls back to '1'; index 2 gives '3'. The category
    // below follows the same rule.
    trip.mode = static_cast<char>('1' + (f.modeIndex >= 0 && f.modeIndex < 3 ? f.modeIndex : 0));
    trip.category = static_cast<char>(
        '1' + (f.categoryIndex >= 0 && f.categoryIndex < 3 ? f.categoryIndex : 0));
    trip.boarding = ZeroBlanks(f.boardingDigits).substr(0, 14);
    return trip;
}

bool OpenTicketFlow(const TicketFields& fields) {
    return OpenTicket(TripFromScreen(fields), ConsumerFromScreen(fields.passenger, 29));
}

std::optional<SaleItem> SaleItemFromScreen(const ItemFields& f, int model) {
    SaleItem item;
    // The numbers stay whole, without a decimal point: 00001250 becomes 1250, which is 12,50 under
    // two value decimals. Cutting to 8 and 7 digits matches the digit places of the masks.
    std::optional<int64_t> value = DigitsValue(f.valueDigits.substr(0, 8));
    std::optional<int64_t> quantity = DigitsValue(f.quantityDigits.substr(0, 7));
    std::optional<Adjustment> adjustment = AdjustmentFrom(f.adjustment);
    if (!value || !quantity || !adjustment) return std::nullopt;
    item.oneLine = f.oneLine;
    item.code = WireField(f.code, 14);
    item.description = WireField(f.description, f.oneLine ? 13 : 233);
    item.unit = WireField(f.unit, 3);
    item.unitValue = *value;
    item.quantity = *quantity;
    item.taxCode = f.taxCode;
    item.adjustment = *adjustment;
    item.inmetro = f.inmetro;
    // The operator's choice reaches the item only on models whose row allows it; elsewhere it is
    // dropped without a message and '0' goes out.
    item.calculationMode = '0';
    if (ModelRow(model).itemCalculationMode) {
        if (f.calculation == 1) item.calculationMode = 'A';
        if (f.calculation == 2) item.calculationMode = 'T';
    }
    item.nextItemDecimals = f.decimalsDefault ? '0' : f.nextDecimals;
    return item;
}

bool SellItemFlow(const ItemFields& fields) {
    std::optional<SaleItem> item = SaleItemFromScreen(fields, App().PrinterModel);
    if (!item) {
        RefuseFrame();
        return false;
    }
    return SellItem(*item);
}

bool AdjustSoldItemFlow(std::string_view itemDigits, const AdjustmentChoice& choice) {
    std::optional<int64_t> item = DigitsValue(itemDigits);
    std::optional<Adjustment> adjustment = AdjustmentFrom(choice);
    if (!item || !adjustment) {
        RefuseFrame();
        return false;
    }
    return AdjustSoldItem(static_cast<int>(*item), *adjustment);
}

bool SellTicketItemFlow(std::string_view description, std::string_view taxCode,
                        std::string_view valueDigits, const AdjustmentChoice& choice) {
    std::optional<int64_t> value = DigitsValue(valueDigits.substr(0, 8));
    std::optional<Adjustment> adjustment = AdjustmentFrom(choice);
    if (!value || !adjustment) {
        RefuseFrame();
        return false;
    }
    return SellTicketItem(taxCode, *value, *adjustment, WireField(description, 21));
}

static FlowResult Result(bool ok) {
    return ok ? FlowResult::Done : FlowResult::Failed;
}

FlowResult CancellationFlow(const CancelRequest& request) {
    std::optional<char> kind = OpenDocumentKind("046", "Não existe documento a cancelar!");
    if (!kind) return FlowResult::NotSent;
    // Unreadable digits become item 0 instead of a refusal, so they cannot block the subtotal and
    // document choices, which do not use the number.
    const int item = static_cast<int>(DigitsValue(request.itemDigits).value_or(0));
    switch (request.choice) {
        case CancelChoice::Item:
            return Result(Execute(ItemNumberFrame(CancelItemCommand(*kind), item)));
        case CancelChoice::PartialItem: {
            // Kind '2' is refused before any cancellation command is sent. The result is Failed
            // because NotSent is kept for a missing document kind.
            if (*kind == '2') {
                ShowError("Operação inexistente!");
                return FlowResult::Failed;
            }
            std::optional<int64_t> quantity = DigitsValue(request.quantityDigits.substr(0, 7));
            if (!quantity) {
                RefuseFrame();
                return FlowResult::Failed;
            }
            return Result(Execute(CancelItemQuantityFrame(item, *quantity)));
        }
        case CancelChoice::ItemAdjustment:
            return Result(Execute(ItemNumberFrame(CancelItemAdjustmentCommand(*kind), item)));
        case CancelChoice::SubtotalSurcharge:
            return Result(Execute(CancelSubtotalAdjustmentFrame(true, *kind)));
        case CancelChoice::SubtotalDiscount:
            return Result(Execute(CancelSubtotalAdjustmentFrame(false, *kind)));
        case CancelChoice::Document:
            return Result(Execute(CancelDocumentFrame(*kind)));
    }
    return FlowResult::Failed;
}

FlowResult TotalizationFlow(const AdjustmentChoice& choice, std::string* total) {
    std::optional<char> kind = OpenDocumentKind("056", "Não existe documento a totalizar!");
    if (!kind) return FlowResult::NotSent;
    // Checked after the kind read, so with no open document the operator hears of that and not of
    // a bad adjustment.
    std::optional<Adjustment> adjustment = AdjustmentFrom(choice);
    if (!adjustment) {
        RefuseFrame();
        return FlowResult::Failed;
    }
    return Result(Totalize(*adjustment, *kind, total));
}

FlowResult PaymentFlow(std::string_view methodCode, std::string_view amountDigits,
                       std::string_view textUtf8, PaymentBalance* balance) {
    std::optional<char> kind = OpenDocumentKind("056", "Não existe pagamento a efetuar!");
    if (!kind) return FlowResult::NotSent;
    std::optional<int64_t> method = DigitsValue(methodCode);
    std::optional<int64_t> amount = DigitsValue(amountDigits);
    if (!method || !amount) {
        RefuseFrame();
        return FlowResult::Failed;
    }
    return Result(
        AddPayment(static_cast<int>(*method), *amount, WireField(textUtf8, 48), *kind, balance));
}

bool ReversalFlow(std::string_view oldMethod, std::string_view newMethod,
                  std::string_view amountDigits, bool withText,
                  const std::vector<std::string>& lines) {
    std::optional<int64_t> oldM = DigitsValue(oldMethod);
    std::optional<int64_t> newM = DigitsValue(newMethod);
    std::optional<int64_t> amount = DigitsValue(amountDigits);
    if (!oldM || !newM || !amount) {
        RefuseFrame();
        return false;
    }
    // This flow sends without asking which document is open, so it has only success or failure to
    // return. Without withText an empty string goes, whatever the lines hold.
    const std::string text = withText ? MemoText(lines, 619) : std::string();
    return ReversePayment(static_cast<int>(*oldM), static_cast<int>(*newM), *amount, text);
}

FlowResult ClosingFlow(bool additionalCoupon, const std::vector<std::string>& messageLines,
                       bool withBitmap, int bitmap) {
    std::optional<char> kind = OpenDocumentKind("056", "Não existe documento a finalizar!");
    if (!kind) return FlowResult::NotSent;
    // 0 stands for no bitmap, so a number left on the screen has no effect when withBitmap is
    // false.
    return Result(CloseDocument(additionalCoupon, MemoText(messageLines, 619),
                                withBitmap ? bitmap : 0, *kind));
}

int BitmapNumber(std::string_view text) {
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0] - '0';
    return 1;
}

void OfferVoucherConsumer(const VoucherConsumer& consumer) {
    std::lock_guard lock(gConsumerMutex);
    // A second offer before any take replaces the first, so the voucher screen gets the latest
    // consumer only.
    gConsumer = consumer;
}

std::optional<VoucherConsumer> TakeVoucherConsumer() {
    std::lock_guard lock(gConsumerMutex);
    std::optional<VoucherConsumer> taken = std::move(gConsumer);
    // Moving out of an optional leaves it engaged; without this reset a second take would return a
    // consumer with unspecified texts instead of nothing.
    gConsumer.reset();
    return taken;
}

}  // namespace orbidex
