// Fiscal coupons and passenger tickets: opening, items, adjustments, totalizing, payments,
// closing and cancelling.
#include "vprinter/module_fiscal_parts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

namespace orbidex::vprinter::fiscal {

// Opens a coupon, or a non-fiscal document when nonFiscal is set, from three consumer texts, each
// ended by 0xFF and possibly empty. Both checks must pass before Begin, because Begin already
// raises the COO and the CCF or GNF, and nothing here takes a number back. The reply carries the
// new COO in six digits.
bool Fiscal::Open(bool nonFiscal) {
    std::vector<std::string> consumer;
    if (!SplitTexts(Fields(), 3, consumer)) return Error("014");
    if (const char* error = CanStart(!nonFiscal)) return Error(error);
    if (nonFiscal) {
        Begin(Doc::NonFiscal, DocNonFiscal, "COMPROVANTE NAO-FISCAL", false);
    } else {
        Begin(Doc::Coupon, DocCoupon, "CUPOM FISCAL", true);
    }
    if (!consumer[0].empty()) s.stream += "CPF/CNPJ consumidor: " + consumer[0] + "\n";
    if (!consumer[1].empty()) s.stream += "Nome: " + consumer[1] + "\n";
    if (!consumer[2].empty()) s.stream += "Endereco: " + consumer[2] + "\n";
    if (!nonFiscal) s.stream += "ITEM CODIGO DESCRICAO QTD UN VL UNIT(R$) ST VL ITEM(R$)\n";
    return Ok(Digits(ps.coo, 6));
}

// Shared tail of SellItem and SellTicketItem, which hand over an item already checked and priced.
// It appends the item, prints it and drops the one-shot settings. A refused item returns before
// the resets, so the settings still apply to the next attempt.
bool Fiscal::AddItemLine(Item item) {
    // An item's number is its position counted from 1 and printed in three digits, so 999 is the
    // last that fits. Cancelled items stay in the list and count here too.
    if (s.items.size() >= 999) return Error("032");
    s.items.push_back(item);
    const Item& it = s.items.back();
    std::string number = Digits(static_cast<int64_t>(s.items.size()), 3);
    s.stream += number + " " + Padded(it.code, 14) + " " + it.description + "\n";
    int valueDecimals = ps.valueDecimals == 3 ? 3 : 2;
    // Ticket items keep quantity 0; for them the quantity, unit and unit value are left out of the
    // line.
    std::string qty = it.quantity == 0 ? ""
                                       : Amount(it.quantity, it.quantityDecimals) + " " + it.unit +
                                             " x " + Amount(it.unitValue, valueDecimals);
    s.stream += RightAligned("    " + qty + " " + TaxLabel(it.taxCode), Amount(it.gross));
    if (it.adjusted) {
        s.stream += RightAligned(it.adjustment < 0 ? "    desconto" : "    acrescimo",
                                 Amount(it.adjustment));
    }
    if (s.inmetroNext) s.stream += "    INMETRO: valor de acordo com a portaria\n";
    s.inmetroNext = false;
    s.roundingNext = 0;
    s.quantityDecimalsNext = 0;
    e.MarkBusy(50);
    return Ok();
}

// Sells one coupon item from a fixed layout: tax code 2, quantity 7, unit value 8, adjustment 12,
// mode 2, code 14, unit 3, then the description up to a final 0xFF. The 49-byte minimum is those
// 48 bytes plus the terminator, so an empty description gets past it and is refused later with
// 092.
bool Fiscal::SellItem() {
    std::string_view d = Fields();
    if (d.size() < 49 || d.back() != '\xFF') return Error("014");
    if (s.doc == Doc::Ticket) return Error("305");
    if (s.doc != Doc::Coupon) return Error(s.doc == Doc::None ? "082" : OpenError(s.doc));
    if (s.phase != Phase::Sale) return Error("087");
    std::string_view tax = d.substr(0, 2), qty = d.substr(2, 7), value = d.substr(9, 8);
    std::string_view adjust = d.substr(17, 12), mode = d.substr(29, 2);
    if (!AllDigits(tax) || !AllDigits(qty) || !AllDigits(value) || !AllDigits(adjust) ||
        (mode != "13" && mode != "00")) {
        return Error("074");
    }
    int taxCode = static_cast<int>(Number(tax));
    if (taxCode < 1 || taxCode > 28) return Error("040");
    // Codes 17 to 28 have fixed labels in TaxLabel and need no programmed rate; 1 to 16 must have
    // one.
    if (taxCode <= 16 && !RateProgrammed(taxCode)) return Error("090");
    Item item;
    item.taxCode = std::string(tax);
    item.quantity = Number(qty);
    item.unitValue = Number(value);
    item.code = std::string(d.substr(31, 14));
    // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased and the emptiness check below catches it.
    item.code.erase(item.code.find_last_not_of(' ') + 1);
    item.unit = std::string(d.substr(45, 3));
    item.unit.erase(item.unit.find_last_not_of(' ') + 1);
    item.description = std::string(d.substr(48, d.size() - 49));
    if (item.quantity == 0 || item.unitValue == 0) return Error("093");
    if (item.code.empty()) return Error("091");
    if (item.description.empty()) return Error("092");
    // Mode 13 holds the description to 13 characters; mode 00 lets it run to 233.
    if (item.description.size() > (mode == "13" ? 13u : 233u)) return Error("092");
    if (item.unit.empty()) return Error("185");
    item.quantityDecimals = s.quantityDecimalsNext ? s.quantityDecimalsNext : ps.quantityDecimals;
    int valueDecimals = ps.valueDecimals == 3 ? 3 : 2;
    int64_t scale = 1;
    // The product carries the decimals of both factors while gross is in cents, so the surplus
    // digits are divided away. Quantity 1500 with three decimals times 333 with two gives 499500
    // and a scale of 1000: truncated that is 499 (4,99), rounded it is 500 (5,00).
    for (int i = 0; i < item.quantityDecimals + valueDecimals - 2; ++i) scale *= 10;
    int64_t product = item.quantity * item.unitValue;
    // A one-shot setting beats the printer's option: 'T' truncates and another non-zero value
    // rounds. With none set, a calculation option other than '0' truncates.
    bool truncate = s.roundingNext ? s.roundingNext == 'T' : ps.options.calculation != '0';
    item.gross = truncate ? product / scale : (product + scale / 2) / scale;
    if (item.gross == 0) return Error("102");
    if (item.gross > 99999999999) return Error("103");
    int64_t delta = 0;
    bool any = false;
    if (!Adjust(adjust, item.gross, delta, any)) return Error("074");
    if (any && delta == 0) return Error("095");
    // A discount must leave at least one cent, so an item is not sold for zero or less.
    if (-delta >= item.gross) return Error("100");
    item.adjustment = delta;
    item.adjusted = any;
    return AddItemLine(item);
}

// Sells a ticket item: tax code 2, value 8, adjustment 12, then a description of 1 to 21
// characters ended by 0xFF. The frame has no quantity, unit or code, so quantity and unit keep
// their defaults and the code is a constant.
bool Fiscal::SellTicketItem() {
    std::string_view d = Fields();
    if (d.size() < 23 || d.back() != '\xFF') return Error("014");
    if (s.doc != Doc::Ticket) return Error(s.doc == Doc::None ? "082" : OpenError(s.doc));
    if (s.phase != Phase::Sale) return Error("087");
    std::string_view tax = d.substr(0, 2), value = d.substr(2, 8), adjust = d.substr(10, 12);
    if (!AllDigits(tax) || !AllDigits(value) || !AllDigits(adjust)) return Error("074");
    int taxCode = static_cast<int>(Number(tax));
    if (taxCode < 1 || taxCode > 28) return Error("040");
    if (taxCode <= 16 && !RateProgrammed(taxCode)) return Error("090");
    Item item;
    item.taxCode = std::string(tax);
    item.unitValue = Number(value);
    // With three value decimals the fare is rounded half up to cents: 12345 becomes 12350 / 10 =
    // 1235, or 12,35.
    item.gross = ps.valueDecimals == 3 ? (item.unitValue + 5) / 10 : item.unitValue;
    item.code = "BILHETE";
    item.description = std::string(d.substr(22, d.size() - 23));
    if (item.gross == 0) return Error("093");
    if (item.description.empty() || item.description.size() > 21) return Error("092");
    int64_t delta = 0;
    bool any = false;
    if (!Adjust(adjust, item.gross, delta, any)) return Error("074");
    if (-delta >= item.gross) return Error("100");
    item.adjustment = delta;
    item.adjusted = any;
    return AddItemLine(item);
}

// Adds a discount or surcharge to an item already sold, chosen by its printed number. An item
// holds one adjustment at a time; CancelItemAdjustment must remove the present one before another
// is accepted. The amount is worked out on gross, and Subtotal picks it up from the item.
bool Fiscal::AdjustItem() {
    std::string_view d = Fields();
    if (s.doc != Doc::Coupon && s.doc != Doc::Ticket) return Error("082");
    if (s.phase != Phase::Sale) return Error("087");
    if (!AllDigits(d)) return Error("074");
    size_t n = static_cast<size_t>(Number(d.substr(0, 3)));
    // Numbers start at 1, so 0 must be refused before n - 1 is used as an index, where it would
    // wrap.
    if (n == 0 || n > s.items.size()) return Error("094");
    Item& item = s.items[n - 1];
    if (item.cancelled) return Error("097");
    if (item.adjusted) return Error("096");
    int64_t delta = 0;
    bool any = false;
    if (!Adjust(d.substr(3, 12), item.gross, delta, any)) return Error("074");
    if (!any || delta == 0) return Error("095");
    if (-delta >= item.gross) return Error("100");
    item.adjustment = delta;
    item.adjusted = true;
    s.stream += RightAligned((delta < 0 ? "desconto item " : "acrescimo item ") + Digits(n, 3),
                             Amount(delta));
    return Ok();
}

// Marks an item cancelled instead of erasing it, so the numbers already printed for later items
// stay valid. Subtotal and the tax totals in Close skip marked items. The fiscal form serves
// tickets as well as coupons.
bool Fiscal::CancelItem(bool nonFiscal) {
    Doc wanted = nonFiscal ? Doc::NonFiscal : Doc::Coupon;
    if (s.doc != wanted && !(s.doc == Doc::Ticket && !nonFiscal)) {
        return Error(nonFiscal ? "083" : "082");
    }
    if (s.phase != Phase::Sale) return Error("087");
    std::string_view d = Fields();
    if (!AllDigits(d)) return Error("074");
    size_t n = static_cast<size_t>(Number(d));
    if (n == 0 || n > s.items.size()) return Error("094");
    if (s.items[n - 1].cancelled) return Error("097");
    s.items[n - 1].cancelled = true;
    // The printed amount is the item's net with the sign turned: gross 1000 with an adjustment of
    // -100 prints -9,00.
    s.stream += RightAligned("cancelado item " + Digits(n, 3),
                             Amount(-(s.items[n - 1].gross + s.items[n - 1].adjustment)));
    return Ok();
}

// Takes back part of a sold quantity: item number in 3 digits, then quantity in 7, read with the
// same decimals the item was sold with. Tickets are refused; their items have no quantity to
// reduce.
bool Fiscal::CancelItemQuantity() {
    if (s.doc != Doc::Coupon) return Error("082");
    if (s.phase != Phase::Sale) return Error("087");
    std::string_view d = Fields();
    if (!AllDigits(d) || d.size() != 10) return Error("074");
    size_t n = static_cast<size_t>(Number(d.substr(0, 3)));
    if (n == 0 || n > s.items.size()) return Error("094");
    Item& item = s.items[n - 1];
    if (item.cancelled) return Error("097");
    int64_t qty = Number(d.substr(3));
    if (qty == 0) return Error("075");
    // Taking back the whole quantity is CancelItem's work. The limit also keeps the remaining
    // quantity above zero, which matters because a later call divides by it.
    if (qty >= item.quantity) return Error("111");
    // Only gross and quantity are scaled below, so an adjustment would keep the amount worked out
    // for the full quantity.
    if (item.adjusted) return Error("096");
    int64_t oldGross = item.gross;
    // Multiplying first keeps the precision; the division then truncates. Gross 1000 for quantity
    // 300 less 100 leaves 1000 * 200 / 300 = 666, and the printed difference is -3,34. The formula
    // needs the old quantity, so that is reduced afterwards.
    item.gross = item.gross * (item.quantity - qty) / item.quantity;
    item.quantity -= qty;
    s.stream +=
        RightAligned("cancelado parcial item " + Digits(n, 3), Amount(item.gross - oldGross));
    return Ok();
}

bool Fiscal::CancelItemAdjustment(bool nonFiscal) {
    Doc wanted = nonFiscal ? Doc::NonFiscal : Doc::Coupon;
    if (s.doc != wanted && !(s.doc == Doc::Ticket && !nonFiscal)) {
        return Error(nonFiscal ? "083" : "082");
    }
    if (s.phase != Phase::Sale) return Error("087");
    size_t n = static_cast<size_t>(Number(Fields()));
    if (n == 0 || n > s.items.size()) return Error("094");
    Item& item = s.items[n - 1];
    if (item.cancelled) return Error("097");
    if (!item.adjusted) return Error("107");
    // Printed before the reset, while the amount is still there; a discount of -100 shows as 1,00.
    s.stream +=
        RightAligned("cancelado desc/acresc item " + Digits(n, 3), Amount(-item.adjustment));
    item.adjustment = 0;
    item.adjusted = false;
    return Ok();
}

// Ends the sale phase and fixes the amount due. The field is a kind digit and 12 amount digits,
// one more than in an item. From here on the item methods refuse with 087, so due cannot drift
// from the items.
bool Fiscal::Totalize(bool nonFiscal) {
    bool right =
        nonFiscal ? s.doc == Doc::NonFiscal : (s.doc == Doc::Coupon || s.doc == Doc::Ticket);
    if (!right) return Error(nonFiscal ? "083" : "082");
    if (s.phase != Phase::Sale) return Error("087");
    std::string_view d = Fields();
    if (d.size() != 13 || !AllDigits(d)) return Error("074");
    int64_t subtotal = Subtotal();
    if (subtotal == 0) return Error("102");
    int64_t delta = 0;
    bool any = false;
    if (!Adjust(d, subtotal, delta, any)) return Error("074");
    // The discount must stay below the subtotal, which keeps due above zero, so at least one
    // payment is needed before Close.
    if (-delta >= subtotal) return Error("117");
    s.subtotalAdjustment = delta;
    // A percentage that comes to zero counts as no adjustment here, whereas SellItem refuses it.
    s.subtotalAdjusted = any && delta != 0;
    s.due = subtotal + delta;
    s.phase = Phase::Totalized;
    s.stream += Separator();
    s.stream += RightAligned("SUBTOTAL R$", Amount(subtotal));
    if (s.subtotalAdjusted) {
        s.stream += RightAligned(delta < 0 ? "DESCONTO R$" : "ACRESCIMO R$", Amount(delta));
    }
    return Ok(Digits(s.due, 12));
}

bool Fiscal::CancelSubtotalAdjustment(bool nonFiscal) {
    bool right =
        nonFiscal ? s.doc == Doc::NonFiscal : (s.doc == Doc::Coupon || s.doc == Doc::Ticket);
    if (!right) return Error(nonFiscal ? "083" : "082");
    // Possible only between Totalize and the first payment, since Pay moves the phase on and has
    // already compared paid with due.
    if (s.phase != Phase::Totalized) return Error("114");
    char which = Fields().empty() ? 0 : Fields()[0];
    bool surcharge = which == '1';
    // The frame names the kind to cancel: '1' is a surcharge, another character or an empty field
    // a discount. It must agree with the sign of the stored adjustment.
    if (!s.subtotalAdjusted || (surcharge != (s.subtotalAdjustment > 0))) return Error("113");
    s.stream += RightAligned("cancelado desc/acresc subtotal", Amount(-s.subtotalAdjustment));
    s.due -= s.subtotalAdjustment;
    s.subtotalAdjustment = 0;
    s.subtotalAdjusted = false;
    return Ok();
}

// Records one payment; several may follow until paid reaches due. The frame holds method 2, amount
// 12 and a free text ended by 0xFF. Paying more than is due is allowed, but once the phase is
// Finished a further payment gets 119.
bool Fiscal::Pay(bool nonFiscal) {
    bool right =
        nonFiscal ? s.doc == Doc::NonFiscal : (s.doc == Doc::Coupon || s.doc == Doc::Ticket);
    if (!right) return Error(nonFiscal ? "083" : "082");
    if (s.phase != Phase::Totalized && s.phase != Phase::Paying) return Error("119");
    std::string_view d = Fields();
    if (d.size() < 15 || d.back() != '\xFF' || !AllDigits(d.substr(0, 14))) return Error("074");
    int method = static_cast<int>(Number(d.substr(0, 2)));
    if (method < 1 || method > 20) return Error("041");
    if (!NameProgrammed(126, method, true)) return Error("118");
    int64_t amount = Number(d.substr(2, 12));
    if (amount == 0) return Error("077");
    std::string text(d.substr(14, d.size() - 15));
    s.payments.push_back({method, amount});
    s.paid += amount;
    s.stream += RightAligned(PaymentName(method), Amount(amount));
    if (!text.empty()) s.stream += text + "\n";
    s.phase = s.paid >= s.due ? Phase::Finished : Phase::Paying;
    int64_t balance = s.due - s.paid;
    // The sign says what the amount means: '+' is still owed, '-' is change. With due 1000 and one
    // payment of 1500 the reply is -000000000500; an exact payment gives '+' and zeros.
    std::string data(1, balance >= 0 ? '+' : '-');
    data += Digits(balance >= 0 ? balance : -balance, 12);
    return Ok(data);
}

// Prints the total, posts a coupon or ticket to the running totals and stores the document. Sales
// are posted here and not at item or payment time, so a document cancelled while open never enters
// grandTotal or daySales.
bool Fiscal::Close(bool nonFiscal) {
    bool right =
        nonFiscal ? s.doc == Doc::NonFiscal : (s.doc == Doc::Coupon || s.doc == Doc::Ticket);
    if (!right) return Error(nonFiscal ? "083" : "082");
    if (s.phase != Phase::Finished) return Error("120");
    std::string_view d = Fields();
    // The fiscal form has one more leading byte, the additional-coupon flag, ahead of the three
    // bitmap bytes; the message starts after them.
    size_t head = nonFiscal ? 3 : 4;
    if (d.size() < head + 1 || d.back() != '\xFF') return Error("014");
    bool additional = !nonFiscal && d[0] == '1';
    std::string_view bitmap = d.substr(nonFiscal ? 0 : 1, 3);
    std::string message(d.substr(head, d.size() - head - 1));
    if (s.paid > s.due) s.stream += RightAligned("TROCO R$", Amount(s.paid - s.due));
    s.stream += Wide("TOTAL R$ " + Amount(s.due));
    if (bitmap[0] == '\x1B') s.stream += "[logotipo " + std::string(1, bitmap[2]) + "]\n";
    if (!message.empty()) s.stream += message + (message.back() == '\n' ? "" : "\n");
    if (!nonFiscal) {
        s.grandTotal += s.due;
        s.daySales += s.due;
        for (const Item& item : s.items) {
            if (!item.cancelled) s.dayByTax[item.taxCode] += item.gross + item.adjustment;
            // Discounts are negative in the item, so subtracting them makes dayDiscounts grow as a
            // positive sum.
            if (item.adjustment < 0 && !item.cancelled) s.dayDiscounts -= item.adjustment;
        }
        if (s.subtotalAdjustment < 0) s.dayDiscounts -= s.subtotalAdjustment;
        s.lastCouponCoo = s.docCoo;
        // A copy, because the next Begin clears payments.
        s.lastPayments = s.payments;
        s.voucherMethods.clear();
        s.stream += Authentication();
    }
    // Must be taken before an additional coupon is issued, whose Begin sets due to 0.
    s.lastTotal = s.due;
    Store();
    if (additional) {
        Issue(Doc::Coupon, DocAdditionalCoupon, "CUPOM ADICIONAL",
              "COO do cupom: " + Digits(s.lastCouponCoo, 6) + "\n" +
                  RightAligned("TOTAL R$", Amount(s.lastTotal)),
              false);
        // Issue has just made the additional coupon the last document. Pointing back to the sale
        // lets Cancel still find it; DocCoupon serves after a ticket too, as Cancel takes either
        // type.
        s.lastType = DocCoupon;
        s.lastCoo = s.lastCouponCoo;
    }
    return Ok();
}

// Works in two ways. With a matching document open, it ends that one as cancelled; with none open,
// it issues a cancellation document for the last one stored. Another kind of open document gives
// 126.
bool Fiscal::Cancel(bool nonFiscal) {
    Doc wanted = nonFiscal ? Doc::NonFiscal : Doc::Coupon;
    if (s.doc == wanted || (!nonFiscal && s.doc == Doc::Ticket)) {
        // due is 0 until Totalize sets it, so in the sale phase the amount is summed from the
        // items.
        int64_t subtotal = s.phase == Phase::Sale ? Subtotal() : s.due;
        s.stream += Wide(nonFiscal ? "CNF CANCELADO" : "CUPOM CANCELADO");
        s.stream += RightAligned("TOTAL CANCELADO R$", Amount(subtotal));
        if (!nonFiscal) {
            s.dayCancellations += subtotal;
            ++s.cancellations;
        }
        Store();
        // Must follow Store, which sets the flag to false. It makes a second attempt on the same
        // document fail with 122.
        s.lastCancelled = true;
        return Ok();
    }
    if (s.doc != Doc::None) return Error("126");
    int lastKind = nonFiscal ? DocNonFiscal : DocCoupon;
    if (s.lastType != lastKind && !(!nonFiscal && s.lastType == DocTicket)) {
        return Error(nonFiscal ? "125" : "124");
    }
    if (s.lastCancelled) return Error("122");
    // The last coupon cannot be cancelled while voucherMethods has entries; Close empties the set
    // for a new coupon or ticket.
    if (!nonFiscal && !s.voucherMethods.empty()) return Error("123");
    int cancelledCoo = s.lastCoo;
    int64_t total = s.lastTotal;
    std::string body = "COO do documento cancelado: " + Digits(cancelledCoo, 6) + "\n" +
                       RightAligned("VALOR CANCELADO R$", Amount(total));
    if (!nonFiscal) {
        s.dayCancellations += total;
        ++s.cancellations;
    }
    Issue(nonFiscal ? Doc::NonFiscal : Doc::Coupon,
          nonFiscal ? DocNonFiscalCancel : DocCouponCancel,
          nonFiscal ? "CANCELAMENTO CNF" : "CANCELAMENTO", body, !nonFiscal);
    s.lastCancelled = true;
    return Ok(Digits(ps.coo, 6));
}

// Opens a passenger ticket from a fixed 180-byte head followed by three passenger texts ended by
// 0xFF. The checks run before Begin, which uses up a COO and a CCF number. Place names and the
// line are printed as sent, less trailing blanks.
bool Fiscal::OpenTicket() {
    std::vector<std::string> passenger;
    std::string_view d = Fields();
    if (d.size() < 180) return Error("014");
    if (!SplitTexts(d.substr(180), 3, passenger)) return Error("014");
    if (const char* error = CanStart(true)) return Error(error);
    // From the firmware level in the model's row on, a ticket needs ticketOrigin set beforehand.
    // Below it the ticket opens without one, and the origin is printed with no suffix.
    bool needsOrigin = ps.firmware >= ModelRow(Model()).ticketOriginFirmware;
    if (needsOrigin && s.ticketOrigin.empty()) return Error("168");
    if (!ValidUf(d.substr(68, 2))) return Error("168");
    char mode = d[164], category = d[165];
    if (mode < '1' || mode > '3') return Error("302");
    if (category < '1' || category > '3') return Error("303");
    if (!AllDigits(d.substr(166, 14))) return Error("074");
    int64_t boarding = 0;
    if (!ParsePrinterTime(d.substr(166, 14), boarding)) return Error("019");
    Begin(Doc::Ticket, DocTicket, "BILHETE DE PASSAGEM", true);
    auto trim = [](std::string_view t) {
        std::string out(t);
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    };
    if (!s.ticketOrigin.empty())
        s.stream += "Origem: " + trim(d.substr(0, 34)) + "/" + s.ticketOrigin + "\n";
    else
        s.stream += "Origem: " + trim(d.substr(0, 34)) + "\n";
    s.stream += "Destino: " + trim(d.substr(34, 34)) + "/" + std::string(d.substr(68, 2)) + "\n";
    s.stream += "Linha: " + trim(d.substr(70, 39)) + "\n";
    s.stream +=
        "Plataforma: " + trim(d.substr(157, 4)) + " Poltrona: " + trim(d.substr(161, 3)) + "\n";
    s.stream += "Embarque: " + DateText(boarding, true) + "\n";
    if (!passenger[0].empty()) s.stream += "RG: " + passenger[0] + "\n";
    if (!passenger[1].empty()) s.stream += "Nome: " + passenger[1] + "\n";
    if (!passenger[2].empty()) s.stream += "Endereco: " + passenger[2] + "\n";
    // The setting serves one ticket. It is cleared only on success, so a refused opening can be
    // repeated without setting it again.
    s.ticketOrigin.clear();
    return Ok(Digits(ps.coo, 6));
}

}  // namespace orbidex::vprinter::fiscal
