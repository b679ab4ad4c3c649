// Non-fiscal documents: non-fiscal registers, credit/debit vouchers and their copies,
// reprints and reversals, payment reversal, cash withdrawal and supply, management reports.
#include "vprinter/module_fiscal_parts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

namespace orbidex::vprinter::fiscal {

bool Fiscal::RegisterNonFiscal() {
    if (s.doc != Doc::NonFiscal) return Error(s.doc == Doc::None ? "083" : OpenError(s.doc));
    if (s.phase != Phase::Sale) return Error("087");
    std::string_view d = Fields();
    // Two digits of totalizer, eleven of amount and twelve of adjustment make the 25.
    if (d.size() != 25 || !AllDigits(d)) return Error("074");
    int totalizer = static_cast<int>(Number(d.substr(0, 2)));
    if (totalizer < 3 || totalizer > 20) return Error("040");
    // The name is required only when the engine has content for register 127; otherwise the range
    // check above is enough.
    if (e.RegisterContent(127) && !NameProgrammed(127, totalizer, false)) return Error("130");
    Item item;
    // The line goes through AddItemLine as an ordinary item, with the totalizer digits standing in
    // for the tax code; totalizer 05 gets the code CNF05.
    item.taxCode = d.substr(0, 2);
    item.gross = Number(d.substr(2, 11));
    item.code = "CNF" + std::string(d.substr(0, 2));
    item.description = "Totalizador nao fiscal " + std::string(d.substr(0, 2));
    if (item.gross == 0) return Error("077");
    int64_t delta = 0;
    bool any = false;
    if (!Adjust(d.substr(13, 12), item.gross, delta, any)) return Error("074");
    // A discount is a negative delta and must leave something to pay: on a gross of 1000, -999
    // passes and -1000 is refused.
    if (-delta >= item.gross) return Error("100");
    item.adjustment = delta;
    item.adjusted = any;
    return AddItemLine(item);
}

bool Fiscal::ReversePayment() {
    std::string_view d = Fields();
    // Two digits each for the old and new method, twelve for the amount, then free text up to the
    // closing 0xFF; 17 bytes means no text.
    if (d.size() < 17 || d.back() != '\xFF' || !AllDigits(d.substr(0, 16))) return Error("074");
    if (s.doc != Doc::None) return Error(OpenError(s.doc));
    int oldMethod = static_cast<int>(Number(d.substr(0, 2)));
    int newMethod = static_cast<int>(Number(d.substr(2, 2)));
    int64_t amount = Number(d.substr(4, 12));
    if (s.lastType != DocCoupon || s.lastCancelled) return Error("124");
    if (oldMethod == newMethod) return Error("166");
    if (!NameProgrammed(126, newMethod, true)) return Error("118");
    if (amount == 0) return Error("077");
    auto paid = std::find_if(s.lastPayments.begin(), s.lastPayments.end(),
                             [&](const Payment& p) { return p.method == oldMethod; });
    if (paid == s.lastPayments.end() || paid->amount < amount) return Error("134");
    // Deduct before the push_back, which may reallocate the vector and leave paid dangling. The
    // sum stays the same: moving 2000 out of 5000 leaves 3000 on the old method and 2000 on the
    // new.
    paid->amount -= amount;
    s.lastPayments.push_back({newMethod, amount});
    // The 17 taken off are the 16 digits and the closing 0xFF, so a 20-byte frame has three
    // characters of text.
    std::string text(d.substr(16, d.size() - 17));
    std::string body = "COO do cupom: " + Digits(s.lastCouponCoo, 6) + "\n" +
                       RightAligned("Estornado: " + PaymentName(oldMethod), Amount(amount)) +
                       RightAligned("Efetivado: " + PaymentName(newMethod), Amount(amount));
    if (!text.empty()) body += text + "\n";
    // Saved before Issue so that the coupon's values can be put back after it; without that the
    // lastType check above would refuse a second reversal.
    int lastCoupon = s.lastCouponCoo;
    int64_t lastTotal = s.lastTotal;
    Issue(Doc::NonFiscal, DocPaymentReversal, "ESTORNO DE MEIO DE PAGAMENTO", body, false);
    // The coupon stays the last fiscal document for later reversals and vouchers.
    s.lastType = DocCoupon;
    s.lastCoo = lastCoupon;
    s.lastTotal = lastTotal;
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::Voucher() {
    std::string_view d = Fields();
    std::vector<std::string> consumer;
    // The 22 digits are method (2), instalments (2), coupon COO (6) and amount (12); the three
    // consumer texts follow.
    if (d.size() < 25 || !AllDigits(d.substr(0, 22)) || !SplitTexts(d.substr(22), 3, consumer)) {
        return Error("074");
    }
    if (const char* error = CanStart(false)) return Error(error);
    int method = static_cast<int>(Number(d.substr(0, 2)));
    int instalments = static_cast<int>(Number(d.substr(2, 2)));
    int coupon = static_cast<int>(Number(d.substr(4, 6)));
    int64_t amount = Number(d.substr(10, 12));
    // With no coupon on record lastCouponCoo is 0 and a field of 000000 would match it, hence the
    // second test.
    if (coupon != s.lastCouponCoo || s.lastCouponCoo == 0) return Error("146");
    if (instalments < 1 || instalments > 24) return Error("163");
    auto paid = std::find_if(s.lastPayments.begin(), s.lastPayments.end(),
                             [&](const Payment& p) { return p.method == method; });
    if (paid == s.lastPayments.end() || amount == 0 || amount > paid->amount) return Error("134");
    if (s.voucherMethods.count(method)) return Error("128");
    // Allows one voucher per payment method. The refusals all come before this insert, so a
    // rejected command does not use up the method.
    s.voucherMethods.insert(method);
    ++s.cdc;
    Begin(Doc::Voucher, DocVoucher, "COMPROVANTE CREDITO OU DEBITO", false);
    s.stream += "COO do cupom vinculado: " + Digits(coupon, 6) + "\n";
    s.stream += RightAligned(PaymentName(method), Amount(amount));
    s.stream += "Parcelas: " + Digits(instalments, 2) + "\n";
    if (!consumer[0].empty()) s.stream += "CPF/CNPJ: " + consumer[0] + "\n";
    if (!consumer[1].empty()) s.stream += "Nome: " + consumer[1] + "\n";
    if (!consumer[2].empty()) s.stream += "Endereco: " + consumer[2] + "\n";
    // Read after Begin, so that it holds the number of the voucher just opened; VoucherCopy,
    // Reprint and ReverseVoucher check or print this value.
    s.lastVoucherCoo = ps.coo;
    s.voucherInstalments = instalments;
    // The voucher itself counts as the first copy: with 3 instalments VoucherCopy succeeds twice,
    // as 02/03 and 03/03, then answers 135.
    s.voucherCopies = 1;
    s.voucherReprinted = false;
    s.voucherReversed = false;
    return Ok(Digits(ps.coo, 6));
}

// Adds text to a document that is already open. The caller names the kind it accepts and the error
// to give when another kind, or none, is open.
bool Fiscal::DocumentText(Doc wanted, const char* notOpen) {
    if (s.doc != wanted) return Error(notOpen);
    std::string_view d = Fields();
    if (d.size() < 4 || d.back() != '\xFF') return Error("014");
    if (d[0] == '\x1B' && (d[1] == 'a' || d[1] == 'b')) {
        // A barcode: its escape sequence goes to the mechanism as it came.
        if (wanted != Doc::Report) return Error("182");
        s.stream.append(d.substr(0, d.size() - 1));
        e.MarkBusy(100);
        return Ok();
    }
    std::string_view bitmap = d.substr(0, 3);
    // The first three bytes are a prefix, not text. If they start with ESC the third byte names
    // the logo, so a 2 there writes [logotipo 2] on its own line; otherwise they are dropped.
    if (bitmap[0] == '\x1B') s.stream += "[logotipo " + std::string(1, bitmap[2]) + "]\n";
    // Leaves out the three prefix bytes and the closing 0xFF; a four-byte frame adds no text.
    s.stream.append(d.substr(3, d.size() - 4));
    e.MarkBusy(50);
    return Ok();
}

// Also closes copies and reversals, since VoucherCopy and ReverseVoucher open them as Doc::Voucher
// too.
bool Fiscal::CloseVoucher() {
    if (s.doc != Doc::Voucher) return Error("084");
    Store();
    return Ok();
}

bool Fiscal::VoucherCopy() {
    std::vector<std::string> consumer;
    // The consumer texts are only checked for form here; the copy prints none of them.
    if (!SplitTexts(Fields(), 3, consumer)) return Error("014");
    if (s.doc != Doc::None) return Error(OpenError(s.doc));
    if (s.lastVoucherCoo == 0) return Error("137");
    if (s.voucherCopies >= s.voucherInstalments) return Error("135");
    // Counted before the line below prints it, so the first copy reads 02. lastVoucherCoo is left
    // alone, so later copies still refer to the original voucher.
    ++s.voucherCopies;
    Begin(Doc::Voucher, DocVoucherCopy, "COMPROVANTE CREDITO OU DEBITO", false);
    s.stream += "Parcela " + Digits(s.voucherCopies, 2) + "/" + Digits(s.voucherInstalments, 2) +
                " do CCD COO " + Digits(s.lastVoucherCoo, 6) + "\n";
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::Reprint() {
    if (s.doc != Doc::None) return Error(OpenError(s.doc));
    // The voucher must still be the last document, not merely the last voucher.
    if (s.lastVoucherCoo == 0 || s.lastType != DocVoucher) return Error("131");
    if (s.voucherReprinted) return Error("133");
    // One reprint per voucher; the flag is cleared when Voucher opens the next one.
    s.voucherReprinted = true;
    int voucher = s.lastVoucherCoo;
    Issue(Doc::Voucher, DocVoucherReprint, "REIMPRESSAO DE CCD",
          "COO do CCD: " + Digits(voucher, 6) + "\n", false);
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::ReverseVoucher() {
    std::string_view d = Fields();
    std::vector<std::string> consumer;
    if (d.size() < 9 || !AllDigits(d.substr(0, 6)) || !SplitTexts(d.substr(6), 3, consumer)) {
        return Error("074");
    }
    if (s.doc != Doc::None) return Error(OpenError(s.doc));
    int voucher = static_cast<int>(Number(d.substr(0, 6)));
    // Zero is refused first because it would match lastVoucherCoo when no voucher has been
    // recorded.
    if (voucher == 0 || voucher != s.lastVoucherCoo || s.voucherReversed) return Error("137");
    s.voucherReversed = true;
    ++s.cdc;
    Begin(Doc::Voucher, DocVoucherReversal, "ESTORNO DE CCD", false);
    s.stream += "COO do CCD estornado: " + Digits(voucher, 6) + "\n";
    if (!consumer[0].empty()) s.stream += "CPF/CNPJ: " + consumer[0] + "\n";
    // The reversal takes over as last voucher while voucherReversed stays set, so neither number
    // can be reversed until Voucher clears the flag.
    s.lastVoucherCoo = ps.coo;
    return Ok(Digits(ps.coo, 6));
}

// Supply and withdrawal share one layout, eleven digits of amount and a text ended by 0xFF; the
// flag picks only the printed label and the document type.
bool Fiscal::CashMovement(bool supply) {
    std::string_view d = Fields();
    if (d.size() < 12 || d.back() != '\xFF' || !AllDigits(d.substr(0, 11))) return Error("074");
    if (const char* error = CanStart(false)) return Error(error);
    int64_t amount = Number(d.substr(0, 11));
    if (amount == 0) return Error("077");
    std::string text(d.substr(11, d.size() - 12));
    std::string body = RightAligned(supply ? "Suprimento" : "Sangria", Amount(amount));
    if (!text.empty()) body += text + "\n";
    Issue(Doc::NonFiscal, supply ? DocSupply : DocWithdrawal, "COMPROVANTE NAO-FISCAL", body,
          false);
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::OpenReport() {
    std::string_view d = Fields();
    if (!AllDigits(d)) return Error("074");
    // No fixed length is required, so 5 and 05 both select report 5; the range check does the
    // limiting.
    int report = static_cast<int>(Number(d));
    if (report < 1 || report > 20) return Error("040");
    if (!NameProgrammed(128, report, true)) return Error("129");
    if (const char* error = CanStart(false)) return Error(error);
    // Counted on opening, so a report adds to the counter before CloseReport stores it.
    ++s.grg;
    Begin(Doc::Report, DocManagementReport, "RELATORIO GERENCIAL", false);
    s.stream += "Relatorio " + Digits(report, 2) + "\n";
    return Ok(Digits(ps.coo, 6));
}

// Ends what OpenReport began; text reaches the stream through DocumentText in between.
bool Fiscal::CloseReport() {
    if (s.doc != Doc::Report) return Error("085");
    Store();
    return Ok();
}

}  // namespace orbidex::vprinter::fiscal
