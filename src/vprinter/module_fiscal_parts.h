/*
 * Turns one command frame into changes of the fiscal state, the tape and a reply. A Fiscal object
 * is built around the frame and works on the module's State and the engine's PrinterState by
 * reference, so what must outlast the frame lives there. A document runs through Begin, which
 * numbers it and writes its head into s.stream, then methods that append text and move the phase,
 * then Store, which moves the stream to the tape. Issue does all of that in one call. Checks
 * belong before Begin, since it raises counters that are not rolled back.
 */
#pragma once
// The inner parts of the fiscal module, shared by its files (one per document family): the
// module state, the field and print helpers and the per-frame handler `Fiscal`.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/command_table.h"
#include "readings/digital_auth.h"
#include "registration/check_digits.h"
#include "shared/printer_model.h"
#include "vprinter/module_cheque.h"
#include "vprinter/module_fiscal.h"

namespace orbidex::vprinter::fiscal {

constexpr uint8_t kCan = kCAN;
constexpr uint8_t kSO = 0x0E;
constexpr uint8_t kDC4 = 0x14;
// Characters per printed line, used by RightAligned and Separator.
constexpr size_t kColumns = 48;

enum class Doc { None, Coupon, NonFiscal, Voucher, Report, Ticket };
// Moves forward only: Totalize leaves Sale, and Pay goes to Paying or, once the amount due is
// covered, straight to Finished. Begin sets it back to Sale.
enum class Phase { Sale, Totalized, Paying, Finished };

// Amounts are integers: gross and adjustment in cents, quantity scaled by its own quantityDecimals
// (1500 with 3 is 1,500), unitValue by the printer's value decimals. The net amount is gross +
// adjustment.
struct Item {
    std::string taxCode;
    int64_t quantity = 0;
    int quantityDecimals = 2;
    int64_t unitValue = 0;
    int64_t gross = 0;
    int64_t adjustment = 0;  // + surcharge, - discount
    bool adjusted = false;
    bool cancelled = false;
    std::string code, unit, description;
};

struct Payment {
    int method = 0;
    int64_t amount = 0;
};

struct MfdRegistration {
    std::string serial;  // 20
    int user = 1;
    int64_t time = 0;
};

// One owner recording in the fiscal memory (FS M 208).
struct OwnerRecord {
    std::string cnpj, ie, im, gtCode, uf, block;
    int64_t time = 0;
};

constexpr int kMaxOwners = 30;

// "NN.NNN.NNN/NNNN-NN" with right check digits; fourteen zeros or ones pass (test printers).
inline bool CnpjAccepted(const std::string& cnpj) {
    // In the form a '0' stands for any digit and the other characters must match exactly, so a
    // bare row of 14 digits is refused by its length.
    static constexpr std::string_view kForm = "00.000.000/0000-00";
    if (cnpj.size() != kForm.size()) return false;
    for (size_t i = 0; i < kForm.size(); ++i) {
        bool digit = cnpj[i] >= '0' && cnpj[i] <= '9';
        if (kForm[i] == '0' ? !digit : cnpj[i] != kForm[i]) return false;
    }
    return CheckCnpj(DigitsOf(cnpj), true);
}

// The prefix of an MFD serial by model, digits to 20 characters.
inline std::string MfdSerialFor(int model, int number) {
    std::string serial = ModelRow(model).mfdSerialPrefix;
    // The number is padded to whatever the prefix leaves: a 10-character prefix gets 10 digits.
    return serial + Digits(number, static_cast<int>(20 - serial.size()));
}

inline int64_t Number(std::string_view text) {
    return DigitValue(text);
}

// Writes a scaled integer with a decimal comma and no thousands separator: 123456 gives 1234,56.
// The sign is taken off first because -5 / 100 is 0 and would lose it; this way -5 gives -0,05.
inline std::string Amount(int64_t cents, int decimals = 2) {
    bool negative = cents < 0;
    if (negative) cents = -cents;
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::string text = std::to_string(cents / scale);
    if (decimals > 0) text += "," + Digits(cents % scale, decimals);
    return negative ? "-" + text : text;
}

inline std::string RightAligned(std::string_view left, std::string_view right) {
    size_t used = left.size() + right.size();
    std::string line(left);
    // Pads to the full line: 8 characters on the left and 4 on the right get 36 blanks. Texts too
    // long for one line still get one blank between them and run past the width.
    line += std::string(used < kColumns ? kColumns - used : 1, ' ');
    line += right;
    return line + "\n";
}

inline std::string TaxLabel(const std::string& code) {
    static const char* const kFixed[] = {"F1",  "F2",  "I1",  "I2",  "N1",  "N2",
                                         "FS1", "FS2", "IS1", "IS2", "NS1", "NS2"};
    int n = static_cast<int>(Number(code));
    // Codes 17 to 28 index the fixed labels, so 17 is F1 and 28 is NS2. Other codes print as T and
    // the code, such as T03.
    if (n >= 17 && n <= 28) return kFixed[n - 17];
    return "T" + code;
}

inline std::string DateText(int64_t t, bool withTime) {
    std::string p = FormatPrinterTime(t);  // DDMMYYYYhhmmss
    std::string text = p.substr(0, 2) + "/" + p.substr(2, 2) + "/" + p.substr(4, 4);
    if (withTime) text += " " + p.substr(8, 2) + ":" + p.substr(10, 2) + ":" + p.substr(12, 2);
    return text;
}

// "ddmmyy" of a printer time.
inline std::string ShortDate(int64_t t) {
    std::string p = FormatPrinterTime(t);
    // Drops the century: a time beginning 05042031 gives 050431.
    return p.substr(0, 4) + p.substr(6, 2);
}

inline std::string Separator() {
    return std::string(kColumns, '-') + "\n";
}
inline std::string Expanded(std::string_view text) {
    return std::string(1, static_cast<char>(kSO)) + std::string(text) +
           std::string(1, static_cast<char>(kDC4)) + "\n";
}
inline std::string Wide(std::string_view text) {
    return "\x1BW1" + std::string(text) + "\x1BW0\n";
}
inline std::string Bold(int model, std::string_view text) {
    // The model decides between ESC E with a 1 or 0 parameter and the ESC E / ESC F pair. The
    // literals are split because a hex escape swallows the hex digits after it, and E and F are
    // hex digits.
    if (ModelRow(model).boldWithParameter)
        return "\x1B"
               "E1" +
               std::string(text) +
               "\x1B"
               "E0\n";
    return "\x1B"
           "E" +
           std::string(text) +
           "\x1B"
           "F\n";
}

// Splits fields ended by 0xFF; false when fewer than `count` are there.
inline bool SplitTexts(std::string_view data, size_t count, std::vector<std::string>& out) {
    // Empty fields are valid, and data after the last wanted separator is ignored. On failure out
    // holds the fields found so far.
    out.clear();
    while (out.size() < count) {
        size_t ff = data.find('\xFF');
        if (ff == std::string_view::npos) return false;
        out.emplace_back(data.substr(0, ff));
        data.remove_prefix(ff + 1);
    }
    return true;
}

}  // namespace orbidex::vprinter::fiscal

namespace orbidex::vprinter {

using namespace fiscal;

// What the module keeps between frames: the open document, one-shot settings, facts about the last
// document, running totals and the stored records. Begin resets only the open document's part, so
// the rest survives from one document to the next.
struct FiscalModule::State {
    Doc doc = Doc::None;
    Phase phase = Phase::Sale;
    int docType = 0;
    int docCoo = 0;
    int64_t docTime = 0;
    std::string stream;
    std::vector<Item> items;
    int64_t subtotalAdjustment = 0;
    bool subtotalAdjusted = false;
    int64_t due = 0;
    int64_t paid = 0;
    std::vector<Payment> payments;

    // Settings for the next item only.
    bool inmetroNext = false;
    // 0 means not set, 'T' truncates and another value rounds.
    char roundingNext = 0;
    // 0 means not set, and the printer's own setting is used.
    int quantityDecimalsNext = 0;
    std::string ticketOrigin;

    // The last document, for cancellations, vouchers and reversals.
    int lastType = 0;
    int lastCoo = 0;
    bool lastCancelled = false;
    int64_t lastTotal = 0;
    int lastCouponCoo = 0;
    std::vector<Payment> lastPayments;
    std::set<int> voucherMethods;
    int lastVoucherCoo = 0;
    int voucherInstalments = 0;
    int voucherCopies = 0;
    bool voucherReprinted = false;
    bool voucherReversed = false;

    // Authentication waiting for a slip.
    bool authPending = false;
    std::string authText;
    uint8_t authCode = 0;

    // Counters and totals.
    int ccf = 0, gnf = 0, cdc = 0, grg = 0, cancellations = 0;
    int64_t grandTotal = 0;
    int64_t daySales = 0, dayCancellations = 0, dayDiscounts = 0;
    int dayOpened = 0;  // yyyymmdd of the fiscal day's first document
    int lastZDay = 0;
    // Net item amounts in cents, keyed by the two-digit tax code as sent in the frame.
    std::map<std::string, int64_t> dayByTax;
    std::string gtCode;
    std::string ownerBlock;

    std::vector<TapeRecord> tape;
    std::vector<FiscalMemoryRecord> fiscalMemory;
    std::vector<MfdRegistration> mfds;
    std::string mfdSerial{kFactoryMfdSerial};
    // An MFD fitted by a replacement and not registered yet: documents are refused.
    bool mfdReplaced = false;
    int mfdsFitted = 1;
    std::vector<OwnerRecord> owners;
};

namespace fiscal {

using State = FiscalModule::State;

inline char KindChar(Doc doc) {
    switch (doc) {
        case Doc::None:
            return '0';
        case Doc::Coupon:
            return '1';
        case Doc::NonFiscal:
            return '2';
        case Doc::Voucher:
            return '3';
        case Doc::Report:
            return '4';
        case Doc::Ticket:
            return '5';
    }
    return '0';
}

// The refusal code that names the kind of document in the way. CanStart and the sale methods rule
// out Doc::None before they ask, so "000" is only a fallback.
inline const char* OpenError(Doc doc) {
    switch (doc) {
        case Doc::Coupon:
        case Doc::Ticket:
            return "078";
        case Doc::NonFiscal:
            return "079";
        case Doc::Voucher:
            return "080";
        case Doc::Report:
            return "081";
        case Doc::None:
            break;
    }
    return "000";
}

// The authentication just printed, onto the tape.
inline void AddSlip(FiscalModule::State& s, PrinterState& ps, Engine& e) {
    const char* side = s.authCode == CodeOf(Cmd::AuthenticateLeft)    ? "esquerda"
                       : s.authCode == CodeOf(Cmd::AuthenticateRight) ? "direita"
                                                                      : "slip";
    // Takes the current COO without raising it, so the slip shares its number with the document
    // started last.
    TapeRecord record{ps.coo, e.PrinterTime(), DocSlip,
                      "AUTENTICACAO (" + std::string(side) + "): " + s.authText + "\n"};
    // Counted before the record is moved into the tape, which would leave its stream unusable.
    ps.mfdUsed += static_cast<uint32_t>(record.stream.size());
    s.tape.push_back(std::move(record));
}

// The cheque unit takes CAN when no authentication waits.
inline bool FindChequeClaimant(Engine& e) {
    return FindChequeModule(e) != nullptr;
}

// Handler for a single frame. It holds references only, so the state, engine and frame must
// outlive it.
class Fiscal {
  public:
    Fiscal(State& s, Engine& e, const Frame& f) : s(s), e(e), f(f), ps(e.State()) {}

    bool Dispatch();
    // Does not check whether a document is open. The caller has to, because Begin would overwrite
    // the open one's stream.
    void IssueReading(int type, const std::string& title, const std::string& body) {
        Issue(Doc::Report, type, title, body, false);
        e.MarkBusy(1000);
    }

  private:
    State& s;
    Engine& e;
    const Frame& f;
    PrinterState& ps;

    std::string_view Fields() const { return f.Fields(); }
    // Error and Ok both return true: a refused command has still been answered. This lets the
    // methods end with return Error(...) or return Ok(...).
    bool Error(const char* code) {
        e.ReplyError(f, code);
        return true;
    }
    bool Ok(std::string_view data = {}) {
        e.ReplyOk(f, data);
        return true;
    }
    int64_t Now() const { return e.PrinterTime(); }
    int Model() const { return ps.model; }

    // Refreshes the day flags from the printer's date.
    void RefreshDay() {
        int today = DayNumber(Now());
        ps.zDoneToday = s.lastZDay == today;
        // Days are yyyymmdd, so integer order is date order. A day opened on 20310405 is pending
        // from 20310406 on, until a Z closes it.
        ps.zPending = ps.fiscalDayOpen && s.dayOpened != 0 && s.dayOpened < today;
    }

    // Checks that a new document may start; the error code or nullptr.
    const char* CanStart(bool fiscal) {
        // The order decides which code is reported: an open document first, then an overdue Z,
        // then a Z already made today. The last blocks fiscal documents only, so reports and
        // non-fiscal ones may still start.
        if (s.doc != Doc::None) return OpenError(s.doc);
        if (ps.zPending) return "088";
        if (fiscal && ps.zDoneToday) return "089";
        return nullptr;
    }

    std::string Header(int coo, int64_t t, bool withCcf) const {
        std::string h = Bold(Model(), "ORBIDEX VIRTUAL PRINTER");
        h += "CNPJ:" + (ps.ownerCnpj.empty() ? std::string("-") : ps.ownerCnpj) +
             " IE:" + (ps.ownerIe.empty() ? std::string("-") : ps.ownerIe) + "\n";
        h += "IM:" + (ps.ownerIm.empty() ? std::string("-") : ps.ownerIm) + "\n";
        h += Separator();
        std::string line = DateText(t, true);
        // Begin raises ccf before it calls this, so the number printed is the document's own.
        if (withCcf) line += " CCF:" + Digits(s.ccf, 6);
        h += RightAligned(line, "COO:" + Digits(coo, 6));
        return h;
    }

    std::string Footer() const {
        std::string serial =
            ps.serial.empty() ? "VP" + std::string(ModelIdentifier(Model())) : ps.serial;
        std::string t = Separator();
        t += "ECF-IF VIRTUAL " + std::string(ModelText(Model())) +
             " ECF:" + Digits(ps.ecfNumber, 3) + "\n";
        t += "FAB:" + serial + " BR\n";
        // The printer ends each document with its separator byte.
        t += "\xFF\n";
        return t;
    }

    // The digital authentication printed at the end of a fiscal document: the owner's CNPJ
    // (zeros before any owner is recorded), the COO and the moment of closing.
    std::string Authentication() const {
        std::string cnpj;
        // Keeps only the digits, so a formatted number such as NN.NNN.NNN/NNNN-NN shrinks to 14.
        // Cutting and zero-filling on the left then guarantee that length.
        for (char c : ps.ownerCnpj)
            if (c >= '0' && c <= '9') cnpj += c;
        if (cnpj.size() > 14) cnpj.resize(14);
        cnpj.insert(0, 14 - cnpj.size(), '0');
        const int64_t t = Now();
        // Twelve digits, ddmmyy and hhmmss. Both halves come from one reading of the clock, so
        // they cannot fall on two sides of midnight.
        const std::string when = ShortDate(t) + FormatPrinterTime(t).substr(8, 6);
        const std::string code = EncodeAuthentication(cnpj, Digits(s.docCoo, 6), when);
        return "AUTENTICACAO DIGITAL:\n" + FormatAuthenticationForPrint(code) + "\n";
    }

    // Starts a document: counts it, writes its head.
    void Begin(Doc doc, int type, const std::string& title, bool fiscal) {
        // The day flags come first, since documentAfterZ below depends on zDoneToday being right
        // for the present date.
        RefreshDay();
        ++ps.coo;
        if (fiscal) {
            ++s.ccf;
            // The first fiscal document opens the day and fixes its date; later ones leave it
            // alone, even past midnight.
            if (!ps.fiscalDayOpen) {
                ps.fiscalDayOpen = true;
                s.dayOpened = DayNumber(Now());
            }
        } else {
            // Reports come through here as well, so GNF counts them with the non-fiscal documents.
            ++s.gnf;
        }
        if (ps.zDoneToday) ps.documentAfterZ = true;
        s.doc = doc;
        s.phase = Phase::Sale;
        s.docType = type;
        s.docCoo = ps.coo;
        s.docTime = Now();
        s.items.clear();
        s.payments.clear();
        s.subtotalAdjustment = 0;
        s.subtotalAdjusted = false;
        s.due = s.paid = 0;
        // Comes after the counters, because the header prints the new COO and CCF.
        s.stream = Header(ps.coo, s.docTime, fiscal);
        s.stream += Expanded(title);
        ps.documentOpen = doc != Doc::None;
    }

    // Puts the document on the tape and makes it the last one.
    void Store() {
        s.stream += Footer();
        // The stream is moved out, so the size below is read from the record, and s.stream is
        // cleared before reuse.
        TapeRecord record{s.docCoo, s.docTime, s.docType, std::move(s.stream)};
        ps.mfdUsed += static_cast<uint32_t>(record.stream.size());
        s.tape.push_back(std::move(record));
        s.stream.clear();
        s.lastType = s.docType;
        s.lastCoo = s.docCoo;
        // A caller that cancels a document has to set this to true after Store, as Cancel does.
        s.lastCancelled = false;
        s.doc = Doc::None;
        ps.documentOpen = false;
        e.MarkBusy(200);
    }

    // A whole document at once (reports, cash movements, reversals...).
    void Issue(Doc doc, int type, const std::string& title, const std::string& body, bool fiscal) {
        Begin(doc, type, title, fiscal);
        s.stream += body;
        Store();
    }

    // Sum in cents of the net amounts of items not cancelled. The subtotal adjustment is not
    // included; Totalize adds it to get due.
    int64_t Subtotal() const {
        int64_t sum = 0;
        for (const Item& item : s.items)
            if (!item.cancelled) sum += item.gross + item.adjustment;
        return sum;
    }

    // Programmed tax rate n (1-16) from register 125; false when the slot is empty.
    bool RateProgrammed(int n) const {
        // A slot is 5 bytes, and the last four are looked at. Slot 3 starts at byte 10 and needs a
        // table of at least 15 bytes; a leading 0xFF or "////" marks it empty. A missing or short
        // table counts as not programmed.
        auto table = e.RegisterContent(125);
        if (!table || table->size() < static_cast<size_t>(n * 5)) return false;
        const std::string& t = *table;
        size_t at = static_cast<size_t>(n - 1) * 5;
        return static_cast<uint8_t>(t[at + 1]) != 0xFF && t.substr(at + 1, 4) != "////";
    }

    // Names table 126 (payments), 127 (non-fiscal), 128 (reports): slot n (1-20) programmed.
    bool NameProgrammed(int reg, int n, bool firstAlways) const {
        if (n < 1 || n > 20) return false;
        // With firstAlways slot 1 passes without a look at the table; PaymentName has a built-in
        // name for it.
        if (firstAlways && n == 1) return true;
        auto table = e.RegisterContent(reg);
        if (!table) return false;
        // Slots are 15 bytes: slot 2 starts at byte 15 and needs a table of 30. A leading 0xFF or
        // nothing but blanks means not programmed.
        size_t at = static_cast<size_t>(n - 1) * 15;
        if (table->size() < at + 15) return false;
        std::string name = table->substr(at, 15);
        return static_cast<uint8_t>(name[0]) != 0xFF &&
               name.find_first_not_of(' ') != std::string::npos;
    }

    std::string PaymentName(int n) const {
        auto table = e.RegisterContent(126);
        size_t at = static_cast<size_t>(n - 1) * 15;
        if (table && table->size() >= at + 15 && static_cast<uint8_t>((*table)[at]) != 0xFF) {
            std::string name = table->substr(at, 15);
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty()) return name;
        }
        // Used when the table gives no name, so a payment line still gets a label, such as Meio
        // 05.
        return n == 1 ? "Dinheiro" : "Meio " + Digits(n, 2);
    }

    // Kind digit and amount of an adjustment field: +surcharge / -discount in cents.
    bool Adjust(std::string_view field, int64_t base, int64_t& delta, bool& any) {
        char kind = field[0];
        int64_t amount = Number(field.substr(1));
        // Kind 1 with amount 0 is how a frame says "no adjustment". A percentage of 0 still counts
        // as asked for and leaves delta at 0.
        any = !(kind == '1' && amount == 0);
        delta = 0;
        if (!any) return true;
        // Hundredths of a percent: 1000 is 10,00%. It is used for kinds 0 and 2; kinds 1 and 3
        // take all the digits as cents.
        int64_t percent = Number(field.substr(1, 4));
        switch (kind) {
            case '0':
                // Adding 5000 rounds half up: 10,00% of 105 is (105000 + 5000) / 10000 = 11.
                // Division truncates toward zero, so a discount gives -11, the same size as the
                // surcharge.
                delta = -(base * percent + 5000) / 10000;
                break;
            case '1':
                delta = -amount;
                break;
            case '2':
                delta = (base * percent + 5000) / 10000;
                break;
            case '3':
                delta = amount;
                break;
            default:
                return false;
        }
        if (kind == '0' || kind == '2') {
            // A percentage fills only four digits after the kind, so the remaining ones must be
            // zeros.
            if (field.substr(5).find_first_not_of('0') != std::string_view::npos) return false;
        }
        return true;
    }

    bool SellItem();
    bool SellTicketItem();
    bool AdjustItem();
    bool CancelItem(bool nonFiscal);
    bool CancelItemQuantity();
    bool CancelItemAdjustment(bool nonFiscal);
    bool Totalize(bool nonFiscal);
    bool CancelSubtotalAdjustment(bool nonFiscal);
    bool Pay(bool nonFiscal);
    bool Close(bool nonFiscal);
    bool Cancel(bool nonFiscal);
    bool Open(bool nonFiscal);
    bool RegisterNonFiscal();
    bool ReversePayment();
    bool OpenTicket();
    bool Voucher();
    bool DocumentText(Doc wanted, const char* notOpen);
    bool CloseVoucher();
    bool VoucherCopy();
    bool Reprint();
    bool ReverseVoucher();
    bool CashMovement(bool supply);
    bool OpenReport();
    bool CloseReport();
    bool XReport();
    bool ZReport();
    bool Owner();
    bool RegisterMfd();
    bool Authenticate();
    bool CancelAuthentication();

    bool AddItemLine(Item item);
    std::string DayTotals() const;
};

}  // namespace fiscal
}  // namespace orbidex::vprinter
