/*
 * Sends the fiscal coupon, voucher and ticket commands to the printer. Apart from the register
 * read in ReadDocumentKind, each function has a *Frame builder make the bytes and hands the
 * result, possibly empty, to Execute. Reply data is read only after Execute has succeeded, so
 * output arguments and the stored COO keep their values on failure. SellItem and OpenTicket may
 * send other commands ahead of the main one and stop at the first that fails.
 */
#include "commands/fiscal.h"

#include "commands/registers.h"
#include "commands/transact.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

// Reply bytes 9-14, the COO of the document just opened.
void KeepDocumentCoo(const Reply& reply) {
    // The COO is shared through App(), so it is written under the link lock, held until the
    // function returns.
    auto lock = LockLink();
    App().LastDocumentCoo = reply.Text(9, 6);
}

}  // namespace

bool OpenDocument(bool nonFiscal, const ConsumerData& consumer) {
    Reply reply;
    if (!Execute(OpenDocumentFrame(nonFiscal, consumer), &reply)) return false;
    KeepDocumentCoo(reply);
    return true;
}

char ReadDocumentKind(std::string_view reg) {
    std::string content = ReadRegisterText(reg, 1);
    // '9' stands apart from '0', the answer for no open document, so a caller can tell silence
    // from that state.
    return content.empty() ? '9' : content[0];
}

bool PrintInmetroLegend() {
    return Execute(ConfigFrame(Cmd::NextItemInmetro, '1'));
}
bool SetRoundingMode(char mode) {
    return Execute(ConfigFrame(Cmd::NextItemCalculation, mode));
}
bool SetQuantityDecimals(char digit) {
    return Execute(ConfigFrame(Cmd::NextItemDecimals, digit));
}

bool SellItem(const SaleItem& item) {
    // Build the item first so that a refused item sends no configuration either.
    auto frame = SellItemFrame(item);
    // The empty frame still goes to Execute, so a refusal takes the same path as in the other
    // commands.
    if (!frame) return Execute(frame);
    // These settings act on the next item, so they go ahead of it; if one fails, the item is not
    // sent.
    if (item.inmetro && !PrintInmetroLegend()) return false;
    if ((item.calculationMode == 'A' || item.calculationMode == 'T') &&
        !SetRoundingMode(item.calculationMode)) {
        return false;
    }
    // Both '0' and a zero byte mean no command. The quantity must already be in the chosen
    // decimals: with '3', 1,5 units is 1500.
    if (item.nextItemDecimals != '0' && item.nextItemDecimals != 0 &&
        !SetQuantityDecimals(item.nextItemDecimals)) {
        return false;
    }
    return Execute(frame);
}

bool AdjustSoldItem(int itemNumber, const Adjustment& adjustment) {
    return Execute(AdjustSoldItemFrame(itemNumber, adjustment));
}

void CancelItem(int itemNumber, char documentKind) {
    Execute(ItemNumberFrame(CancelItemCommand(documentKind), itemNumber));
}

void CancelItemQuantity(int itemNumber, int64_t quantity) {
    Execute(CancelItemQuantityFrame(itemNumber, quantity));
}

void CancelItemAdjustment(int itemNumber, char documentKind) {
    Execute(ItemNumberFrame(CancelItemAdjustmentCommand(documentKind), itemNumber));
}

void CancelSubtotalAdjustment(bool surcharge, char documentKind) {
    Execute(CancelSubtotalAdjustmentFrame(surcharge, documentKind));
}

void CancelDocument(char documentKind) {
    Execute(CancelDocumentFrame(documentKind));
}

bool Totalize(const Adjustment& adjustment, char documentKind, std::string* total) {
    Reply reply;
    if (!Execute(TotalizeFrame(adjustment, documentKind), &reply)) return false;
    if (total) *total = reply.Text(9, 12);
    return true;
}

bool AddPayment(int method, int64_t amount, std::string_view text, char documentKind,
                PaymentBalance* balance) {
    Reply reply;
    if (!Execute(AddPaymentFrame(method, amount, text, documentKind), &reply)) return false;
    if (balance) {
        // The sign takes byte 9, so the 12 digits start at byte 10, one later than the total in
        // Totalize.
        balance->sign = static_cast<char>(reply.bytes[9]);
        balance->amount = reply.Text(10, 12);
    }
    return true;
}

bool CloseDocument(bool additionalCoupon, std::string_view message, int bitmap, char documentKind) {
    return Execute(CloseDocumentFrame(additionalCoupon, message, bitmap, documentKind));
}

bool ReversePayment(int oldMethod, int newMethod, int64_t amount, std::string_view text) {
    return Execute(ReversePaymentFrame(oldMethod, newMethod, amount, text));
}

bool RegisterNonFiscal(int totalizer, int64_t amount, const Adjustment& adjustment) {
    return Execute(RegisterNonFiscalFrame(totalizer, amount, adjustment));
}

bool OpenTicket(const TicketTrip& trip, const ConsumerData& passenger) {
    auto frame = OpenTicketFrame(trip, passenger);
    if (!frame) return Execute(frame);
    // The origin UF travels in its own frame ahead of the opening; if that fails, no ticket is
    // opened.
    if (TicketNeedsOrigin(App().PrinterModel.load(), App().FirmwareVersion.load()) &&
        !Execute(SetTicketOriginFrame(trip.originUf))) {
        return false;
    }
    Reply reply;
    if (!Execute(frame, &reply)) return false;
    KeepDocumentCoo(reply);
    return true;
}

bool SellTicketItem(std::string_view taxCode, int64_t value, const Adjustment& adjustment,
                    std::string_view description) {
    return Execute(SellTicketItemFrame(taxCode, value, adjustment, description));
}

}  // namespace orbidex
