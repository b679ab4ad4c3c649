// Frame layouts of the fiscal coupon commands (no I/O here).
#include <algorithm>

#include "commands/fiscal.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// An empty text passes, so callers test the length themselves.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// 'N' returns before the unit and digits are looked at, so they may hold anything. Otherwise each
// letter must be a known one: 'D', 'P', "1050" gives a discount of 10,50 %.
std::optional<Adjustment> Adjustment::FromLetters(char action, char unit, std::string_view digits) {
    Adjustment adjustment;
    if (action == 'N') return adjustment;
    if (action != 'A' && action != 'D') return std::nullopt;
    if (unit != 'V' && unit != 'P') return std::nullopt;
    // Twelve digits are far below the int64_t limit, and with non-digits refused here std::stoll
    // below cannot throw.
    if (digits.empty() || digits.size() > 12 || !AllDigits(digits)) return std::nullopt;
    adjustment.action = action == 'A' ? AdjustAction::Surcharge : AdjustAction::Discount;
    adjustment.unit = unit == 'V' ? AdjustUnit::Value : AdjustUnit::Percentage;
    adjustment.amount = std::stoll(std::string(digits));
    return adjustment;
}

// The kind digit joins action and unit: '0' percentage discount, '1' value discount, '2'
// percentage surcharge, '3' value surcharge. The field after it is `width` digits in each case, so
// the fields that follow keep their positions.
void AppendAdjustment(FrameWriter& writer, const Adjustment& adjustment, int width) {
    // No adjustment is written as a value discount of zero, because the field cannot be left out.
    if (adjustment.action == AdjustAction::None) {
        writer.Byte('1').Number(0, width);
        return;
    }
    bool surcharge = adjustment.action == AdjustAction::Surcharge;
    if (adjustment.unit == AdjustUnit::Value) {
        writer.Byte(surcharge ? '3' : '1').Number(adjustment.amount, width);
    } else {
        // A percentage takes the first four digits and zeros fill the rest: a 10,50 % discount at
        // width 11 is '0', "1050", "0000000". The largest is 9999 (99,99 %); 10000 fails the
        // writer. The width must be above 4, since Number refuses a zero width.
        writer.Byte(surcharge ? '2' : '0').Number(adjustment.amount, 4).Number(0, width - 4);
    }
}

void AppendConsumerData(FrameWriter& writer, const ConsumerData& consumer) {
    // Terminated has no field limit of its own, so the lengths are tested first. An empty field
    // still writes its 0xFF, which keeps the three in their places.
    if (consumer.identification.size() > 29 || consumer.name.size() > 30 ||
        consumer.address.size() > 79) {
        writer.Fail();
        return;
    }
    writer.Terminated(consumer.identification);
    writer.Terminated(consumer.name);
    writer.Terminated(consumer.address);
}

void AppendPromoBitmap(FrameWriter& writer, int bitmap) {
    // Both forms take three bytes, so the text after them starts at the same offset with or
    // without a bitmap. Bitmap 3 gives ESC, 'B', '3'.
    if (bitmap == 0) {
        writer.Byte(0).Byte(0).Byte(0);
    } else if (bitmap >= 1 && bitmap <= 5) {
        writer.Byte(ESC).Byte('B').Byte(static_cast<uint8_t>('0' + bitmap));
    } else {
        writer.Fail();
    }
}

std::optional<Frame> OpenDocumentFrame(bool nonFiscal, const ConsumerData& consumer) {
    FrameWriter writer(nonFiscal ? Cmd::OpenNonFiscal : Cmd::OpenCoupon);
    AppendConsumerData(writer, consumer);
    return writer.Finish();
}

std::optional<Frame> SellItemFrame(const SaleItem& item) {
    if (item.description.size() > 233) return std::nullopt;
    FrameWriter writer(Cmd::SellItem);
    // Fixed-width numbers: a quantity of 1500 becomes "0001500" and a unit value of 1550 becomes
    // "00001550". A negative value or one with too many digits fails the writer, so nothing is cut
    // silently.
    writer.DigitText(item.taxCode, 2).Number(item.quantity, 7).Number(item.unitValue, 8);
    AppendAdjustment(writer, item.adjustment, 11);
    writer.Bytes(item.oneLine ? "13" : "00").Padded(item.code, 14).Padded(item.unit, 3);
    writer.Terminated(item.description);
    return writer.Finish();
}

// The parameter goes out as it is, without a range check; choosing a valid character is up to the
// caller.
std::optional<Frame> ConfigFrame(Cmd command, char parameter) {
    return FrameWriter(command).Byte(static_cast<uint8_t>(parameter)).Finish();
}

std::optional<Frame> AdjustSoldItemFrame(int itemNumber, const Adjustment& adjustment) {
    FrameWriter writer(Cmd::AdjustItem);
    // Item 7 is sent as "007"; 1000 does not fit and yields no frame.
    writer.Number(itemNumber, 3);
    AppendAdjustment(writer, adjustment, 11);
    return writer.Finish();
}

// '2' picks the voucher's command and any other kind the coupon's, including the '9' that
// ReadDocumentKind returns on silence. The choosers down to AddPaymentCommand follow the same
// rule.
Cmd CancelItemCommand(char kind) {
    return kind == '2' ? Cmd::CancelNonFiscalItem : Cmd::CancelItem;
}
Cmd CancelItemAdjustmentCommand(char kind) {
    return kind == '2' ? Cmd::CancelNonFiscalItemAdjustment : Cmd::CancelItemAdjustment;
}
Cmd CancelSubtotalAdjustmentCommand(char kind) {
    return kind == '2' ? Cmd::CancelNonFiscalSubtotalAdjustment : Cmd::CancelSubtotalAdjustment;
}
Cmd CancelDocumentCommand(char kind) {
    return kind == '2' ? Cmd::CancelNonFiscal : Cmd::CancelCoupon;
}
Cmd TotalizeCommand(char kind) {
    return kind == '2' ? Cmd::TotalizeNonFiscal : Cmd::Totalize;
}
Cmd AddPaymentCommand(char kind) {
    return kind == '2' ? Cmd::AddNonFiscalPayment : Cmd::AddPayment;
}
Cmd CloseDocumentCommand(char kind) {
    // The default is reversed here: the coupon's command needs '1' or '5', and other kinds, '0'
    // and '9' among them, get the voucher's.
    return kind == '1' || kind == '5' ? Cmd::CloseCoupon : Cmd::CloseNonFiscal;
}

std::optional<Frame> ItemNumberFrame(Cmd command, int itemNumber) {
    return FrameWriter(command).Number(itemNumber, 3).Finish();
}

std::optional<Frame> CancelItemQuantityFrame(int itemNumber, int64_t quantity) {
    return FrameWriter(Cmd::CancelItemQuantity).Number(itemNumber, 3).Number(quantity, 7).Finish();
}

std::optional<Frame> CancelSubtotalAdjustmentFrame(bool surcharge, char kind) {
    // This digit gives the direction alone; it is not the four-way kind digit of AppendAdjustment.
    return FrameWriter(CancelSubtotalAdjustmentCommand(kind)).Byte(surcharge ? '1' : '0').Finish();
}

std::optional<Frame> CancelDocumentFrame(char kind) {
    return FrameWriter(CancelDocumentCommand(kind)).Finish();
}

std::optional<Frame> TotalizeFrame(const Adjustment& adjustment, char kind) {
    FrameWriter writer(TotalizeCommand(kind));
    // The subtotal's amount field has 12 digits, against 11 for an item, so the width cannot be
    // shared.
    AppendAdjustment(writer, adjustment, 12);
    return writer.Finish();
}

std::optional<Frame> AddPaymentFrame(int method, int64_t amount, std::string_view text, char kind) {
    FrameWriter writer(AddPaymentCommand(kind));
    // Method 1 with 50,00 becomes "01" and "000000005000".
    writer.Number(method, 2).Number(amount, 12);
    writer.Terminated(text);
    return writer.Finish();
}

std::optional<Frame> CloseDocumentFrame(bool additionalCoupon, std::string_view message, int bitmap,
                                        char kind) {
    const Cmd command = CloseDocumentCommand(kind);
    FrameWriter writer(command);
    // The additional coupon flag belongs to the coupon's layout alone. In the voucher's the bitmap
    // comes straight after the head, so a flag there would shift the fields behind it.
    if (command == Cmd::CloseCoupon) writer.Byte(additionalCoupon ? '1' : '0');
    AppendPromoBitmap(writer, bitmap);
    writer.Terminated(message);
    return writer.Finish();
}

std::optional<Frame> ReversePaymentFrame(int oldMethod, int newMethod, int64_t amount,
                                         std::string_view text) {
    FrameWriter writer(Cmd::ReversePayment);
    // The method being replaced goes first; swapping the two would reverse the wrong way round.
    writer.Number(oldMethod, 2).Number(newMethod, 2).Number(amount, 12);
    writer.Terminated(text);
    return writer.Finish();
}

std::optional<Frame> RegisterNonFiscalFrame(int totalizer, int64_t amount,
                                            const Adjustment& adjustment) {
    FrameWriter writer(Cmd::RegisterNonFiscal);
    writer.Number(totalizer, 2).Number(amount, 11);
    AppendAdjustment(writer, adjustment, 11);
    return writer.Finish();
}

std::optional<Frame> SetTicketOriginFrame(std::string_view uf) {
    return FrameWriter(Cmd::TicketOrigin).Padded(uf, 2).Finish();
}

std::optional<Frame> OpenTicketFrame(const TicketTrip& trip, const ConsumerData& passenger) {
    // Padded would fill a short boarding time with blanks, so the exact length is tested here.
    // Only length and digits are checked, not the calendar: fourteen nines pass.
    if (trip.boarding.size() != 14 || !AllDigits(trip.boarding)) return std::nullopt;
    FrameWriter writer(Cmd::OpenTicket);
    // The order and widths are the layout: 180 bytes from the origin city to the boarding time,
    // then the passenger's three terminated texts. Two "**" marks enclose 44 blanks in the middle.
    // The origin UF is absent because it goes in SetTicketOriginFrame.
    writer.Padded(trip.originCity, 34)
        .Padded(trip.destinationCity, 34)
        .Padded(trip.destinationUf, 2)
        .Padded(trip.route, 39)
        .Bytes("**")
        .Padded("", 44)
        .Bytes("**")
        .Padded(trip.platform, 4)
        .Padded(trip.seat, 3)
        .Byte(static_cast<uint8_t>(trip.mode))
        .Byte(static_cast<uint8_t>(trip.category))
        .Bytes(trip.boarding);
    AppendConsumerData(writer, passenger);
    return writer.Finish();
}

bool TicketNeedsOrigin(int model, int firmwareVersion) {
    // The model's row holds the first firmware that needs the origin, so a version equal to it
    // already counts.
    return firmwareVersion >= ModelRow(model).ticketOriginFirmware;
}

std::optional<Frame> SellTicketItemFrame(std::string_view taxCode, int64_t value,
                                         const Adjustment& adjustment,
                                         std::string_view description) {
    // The description limit is far shorter than the 233 bytes of SellItemFrame and is tested here
    // because Terminated sets none.
    if (description.size() > 21) return std::nullopt;
    FrameWriter writer(Cmd::SellTicketItem);
    writer.DigitText(taxCode, 2).Number(value, 8);
    AppendAdjustment(writer, adjustment, 11);
    writer.Terminated(description);
    return writer.Finish();
}

}  // namespace orbidex
