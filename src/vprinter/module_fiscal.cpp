// The fiscal documents of the virtual printer: coupon, non-fiscal voucher, credit/debit
// voucher, management report, passenger ticket, cash movements, X and Z reports, owner and
// MFD registration, and slip authentication. Every document is rendered as the print stream a
// mechanism would receive and kept on the detail tape with its COO, time and type.
#include "vprinter/module_fiscal.h"

#include "vprinter/module_cheque.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "readings/digital_auth.h"
#include "registration/check_digits.h"
#include "shared/printer_model.h"

namespace orbidex::vprinter {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t DigitValue(std::string_view digits) {
    int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

int DayNumber(int64_t printerTime) {
    std::string p = FormatPrinterTime(printerTime);
    return static_cast<int>(DigitValue(p.substr(4, 4)) * 10000 + DigitValue(p.substr(2, 2)) * 100 +
                            DigitValue(p.substr(0, 2)));
}

bool ValidUf(std::string_view uf) {
    static const char* const kUfs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                       "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                       "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return std::any_of(std::begin(kUfs), std::end(kUfs), [&](const char* u) { return uf == u; });
}

namespace {

constexpr uint8_t kCan = kCAN;
constexpr uint8_t kSO = 0x0E;
constexpr uint8_t kDC4 = 0x14;
constexpr size_t kColumns = 48;

enum class Doc { None, Coupon, NonFiscal, Voucher, Report, Ticket };
enum class Phase { Sale, Totalized, Paying, Finished };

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
bool CnpjAccepted(const std::string& cnpj) {
    static constexpr std::string_view kForm = "00.000.000/0000-00";
    if (cnpj.size() != kForm.size()) return false;
    for (size_t i = 0; i < kForm.size(); ++i) {
        bool digit = cnpj[i] >= '0' && cnpj[i] <= '9';
        if (kForm[i] == '0' ? !digit : cnpj[i] != kForm[i]) return false;
    }
    return CheckCnpj(DigitsOf(cnpj), true);
}

// The prefix of an MFD serial by model, digits to 20 characters.
std::string MfdSerialFor(int model, int number) {
    const char* prefix = IsOlderPair(model)     ? "6013"
                         : model == ModelTR10USB ? "110"
                         : IsTr30Family(model)   ? "120"
                         : model == ModelVEGA3   ? "210"
                                                 : "220";
    std::string serial = prefix;
    return serial + Digits(number, static_cast<int>(20 - serial.size()));
}

int64_t Number(std::string_view text) {
    return DigitValue(text);
}

std::string Amount(int64_t cents, int decimals = 2) {
    bool negative = cents < 0;
    if (negative) cents = -cents;
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::string text = std::to_string(cents / scale);
    if (decimals > 0) text += "," + Digits(cents % scale, decimals);
    return negative ? "-" + text : text;
}

std::string RightAligned(std::string_view left, std::string_view right) {
    size_t used = left.size() + right.size();
    std::string line(left);
    line += std::string(used < kColumns ? kColumns - used : 1, ' ');
    line += right;
    return line + "\n";
}

std::string TaxLabel(const std::string& code) {
    static const char* const kFixed[] = {"F1",  "F2",  "I1",  "I2",  "N1",  "N2",
                                         "FS1", "FS2", "IS1", "IS2", "NS1", "NS2"};
    int n = static_cast<int>(Number(code));
    if (n >= 17 && n <= 28) return kFixed[n - 17];
    return "T" + code;
}

std::string DateText(int64_t t, bool withTime) {
    std::string p = FormatPrinterTime(t);  // DDMMYYYYhhmmss
    std::string text = p.substr(0, 2) + "/" + p.substr(2, 2) + "/" + p.substr(4, 4);
    if (withTime) text += " " + p.substr(8, 2) + ":" + p.substr(10, 2) + ":" + p.substr(12, 2);
    return text;
}

// "ddmmyy" of a printer time.
std::string ShortDate(int64_t t) {
    std::string p = FormatPrinterTime(t);
    return p.substr(0, 4) + p.substr(6, 2);
}

std::string Separator() {
    return std::string(kColumns, '-') + "\n";
}
std::string Expanded(std::string_view text) {
    return std::string(1, static_cast<char>(kSO)) + std::string(text) +
           std::string(1, static_cast<char>(kDC4)) + "\n";
}
std::string Wide(std::string_view text) {
    return "\x1BW1" + std::string(text) + "\x1BW0\n";
}
std::string Bold(int model, std::string_view text) {
    if (IsOlderThree(model))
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
bool SplitTexts(std::string_view data, size_t count, std::vector<std::string>& out) {
    out.clear();
    while (out.size() < count) {
        size_t ff = data.find('\xFF');
        if (ff == std::string_view::npos) return false;
        out.emplace_back(data.substr(0, ff));
        data.remove_prefix(ff + 1);
    }
    return true;
}

}  // namespace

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
    char roundingNext = 0;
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

namespace {

using State = FiscalModule::State;

char KindChar(Doc doc) {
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

const char* OpenError(Doc doc) {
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
void AddSlip(FiscalModule::State& s, PrinterState& ps, Engine& e) {
    const char* side = s.authCode == 'Y' ? "esquerda" : s.authCode == 'y' ? "direita" : "slip";
    TapeRecord record{ps.coo, e.PrinterTime(), DocSlip,
                      "AUTENTICACAO (" + std::string(side) + "): " + s.authText + "\n"};
    ps.mfdUsed += static_cast<uint32_t>(record.stream.size());
    s.tape.push_back(std::move(record));
}

// The cheque unit takes CAN when no authentication waits.
bool FindChequeClaimant(Engine& e) {
    return FindChequeModule(e) != nullptr;
}

class Fiscal {
  public:
    Fiscal(State& s, Engine& e, const Frame& f) : s(s), e(e), f(f), ps(e.State()) {}

    bool Dispatch();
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
        ps.zPending = ps.fiscalDayOpen && s.dayOpened != 0 && s.dayOpened < today;
    }

    // Checks that a new document may start; the error code or nullptr.
    const char* CanStart(bool fiscal) {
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
        for (char c : ps.ownerCnpj)
            if (c >= '0' && c <= '9') cnpj += c;
        if (cnpj.size() > 14) cnpj.resize(14);
        cnpj.insert(0, 14 - cnpj.size(), '0');
        const int64_t t = Now();
        const std::string when = ShortDate(t) + FormatPrinterTime(t).substr(8, 6);
        const std::string code = EncodeAuthentication(cnpj, Digits(s.docCoo, 6), when);
        return "AUTENTICACAO DIGITAL:\n" + FormatAuthenticationForPrint(code) + "\n";
    }

    // Starts a document: counts it, writes its head.
    void Begin(Doc doc, int type, const std::string& title, bool fiscal) {
        RefreshDay();
        ++ps.coo;
        if (fiscal) {
            ++s.ccf;
            if (!ps.fiscalDayOpen) {
                ps.fiscalDayOpen = true;
                s.dayOpened = DayNumber(Now());
            }
        } else {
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
        s.stream = Header(ps.coo, s.docTime, fiscal);
        s.stream += Expanded(title);
        ps.documentOpen = doc != Doc::None;
    }

    // Puts the document on the tape and makes it the last one.
    void Store() {
        s.stream += Footer();
        TapeRecord record{s.docCoo, s.docTime, s.docType, std::move(s.stream)};
        ps.mfdUsed += static_cast<uint32_t>(record.stream.size());
        s.tape.push_back(std::move(record));
        s.stream.clear();
        s.lastType = s.docType;
        s.lastCoo = s.docCoo;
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

    int64_t Subtotal() const {
        int64_t sum = 0;
        for (const Item& item : s.items)
            if (!item.cancelled) sum += item.gross + item.adjustment;
        return sum;
    }

    // Programmed tax rate n (1-16) from register 125; false when the slot is empty.
    bool RateProgrammed(int n) const {
        auto table = e.RegisterContent(125);
        if (!table || table->size() < static_cast<size_t>(n * 5)) return false;
        const std::string& t = *table;
        size_t at = static_cast<size_t>(n - 1) * 5;
        return static_cast<uint8_t>(t[at + 1]) != 0xFF && t.substr(at + 1, 4) != "////";
    }

    // Names table 126 (payments), 127 (non-fiscal), 128 (reports): slot n (1-20) programmed.
    bool NameProgrammed(int reg, int n, bool firstAlways) const {
        if (n < 1 || n > 20) return false;
        if (firstAlways && n == 1) return true;
        auto table = e.RegisterContent(reg);
        if (!table) return false;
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
        return n == 1 ? "Dinheiro" : "Meio " + Digits(n, 2);
    }

    // Kind digit and amount of an adjustment field: +surcharge / -discount in cents.
    bool Adjust(std::string_view field, int64_t base, int64_t& delta, bool& any) {
        char kind = field[0];
        int64_t amount = Number(field.substr(1));
        any = !(kind == '1' && amount == 0);
        delta = 0;
        if (!any) return true;
        int64_t percent = Number(field.substr(1, 4));
        switch (kind) {
            case '0':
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

bool Fiscal::Dispatch() {
    RefreshDay();
    const CommandKey& k = f.key;
    if (k.control == kESC) return Authenticate();
    if (k.control == kCan) return CancelAuthentication();
    if (k.letter == 'C') {
        char p = Fields().empty() ? 0 : Fields()[0];
        switch (k.code) {
            case 215:
                s.inmetroNext = p == '1';
                return Ok();
            case 219:
                if (p != 'A' && p != 'T') return Error("184");
                s.roundingNext = p;
                return Ok();
            case 217:
                if (p < '2' || p > '5') return Error("026");
                s.quantityDecimalsNext = p - '0';
                return Ok();
        }
        return false;
    }
    if (k.letter == 'M') return k.code == 208 ? Owner() : RegisterMfd();
    if (s.mfdReplaced) return Error("164");
    switch (k.code) {
        case 200:
            return Open(false);
        case 219:
            return Open(true);
        case 201:
            return SellItem();
        case 202:
            return AdjustItem();
        case 203:
            return CancelItem(false);
        case 221:
            return CancelItem(true);
        case 204:
            return CancelItemQuantity();
        case 205:
            return CancelItemAdjustment(false);
        case 222:
            return CancelItemAdjustment(true);
        case 206:
            return Totalize(false);
        case 223:
            return Totalize(true);
        case 208:
            return CancelSubtotalAdjustment(false);
        case 224:
            return CancelSubtotalAdjustment(true);
        case 209:
            return Pay(false);
        case 225:
            return Pay(true);
        case 210:
            return Close(false);
        case 226:
            return Close(true);
        case 211:
            return Cancel(false);
        case 229:
            return Cancel(true);
        case 212:
            return Voucher();
        case 213:
            return DocumentText(Doc::Voucher, "084");
        case 214:
            return CloseVoucher();
        case 215:
            return VoucherCopy();
        case 217:
            return Reprint();
        case 218:
            return ReverseVoucher();
        case 220:
            return RegisterNonFiscal();
        case 227:
            return CashMovement(false);
        case 236:
            return CashMovement(true);
        case 228:
            return ReversePayment();
        case 230:
            return OpenReport();
        case 231:
            return DocumentText(Doc::Report, "085");
        case 232:
            return CloseReport();
        case 234:
            return ZReport();
        case 235:
            return XReport();
        case 237:
            return OpenTicket();
        case 238:
            return SellTicketItem();
        case 239: {
            std::string uf(Fields());
            if (!ValidUf(uf)) return Error("168");
            s.ticketOrigin = uf;
            return Ok();
        }
    }
    return false;
}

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

bool Fiscal::AddItemLine(Item item) {
    if (s.items.size() >= 999) return Error("032");
    s.items.push_back(item);
    const Item& it = s.items.back();
    std::string number = Digits(static_cast<int64_t>(s.items.size()), 3);
    s.stream += number + " " + Padded(it.code, 14) + " " + it.description + "\n";
    int valueDecimals = ps.valueDecimals == 3 ? 3 : 2;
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
    if (taxCode <= 16 && !RateProgrammed(taxCode)) return Error("090");
    Item item;
    item.taxCode = std::string(tax);
    item.quantity = Number(qty);
    item.unitValue = Number(value);
    item.code = std::string(d.substr(31, 14));
    item.code.erase(item.code.find_last_not_of(' ') + 1);
    item.unit = std::string(d.substr(45, 3));
    item.unit.erase(item.unit.find_last_not_of(' ') + 1);
    item.description = std::string(d.substr(48, d.size() - 49));
    if (item.quantity == 0 || item.unitValue == 0) return Error("093");
    if (item.code.empty()) return Error("091");
    if (item.description.empty()) return Error("092");
    if (item.description.size() > (mode == "13" ? 13u : 233u)) return Error("092");
    if (item.unit.empty()) return Error("185");
    item.quantityDecimals = s.quantityDecimalsNext ? s.quantityDecimalsNext : ps.quantityDecimals;
    int valueDecimals = ps.valueDecimals == 3 ? 3 : 2;
    int64_t scale = 1;
    for (int i = 0; i < item.quantityDecimals + valueDecimals - 2; ++i) scale *= 10;
    int64_t product = item.quantity * item.unitValue;
    bool truncate = s.roundingNext ? s.roundingNext == 'T' : ps.options.calculation != '0';
    item.gross = truncate ? product / scale : (product + scale / 2) / scale;
    if (item.gross == 0) return Error("102");
    if (item.gross > 99999999999) return Error("103");
    int64_t delta = 0;
    bool any = false;
    if (!Adjust(adjust, item.gross, delta, any)) return Error("074");
    if (any && delta == 0) return Error("095");
    if (-delta >= item.gross) return Error("100");
    item.adjustment = delta;
    item.adjusted = any;
    return AddItemLine(item);
}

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

bool Fiscal::AdjustItem() {
    std::string_view d = Fields();
    if (s.doc != Doc::Coupon && s.doc != Doc::Ticket) return Error("082");
    if (s.phase != Phase::Sale) return Error("087");
    if (!AllDigits(d)) return Error("074");
    size_t n = static_cast<size_t>(Number(d.substr(0, 3)));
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
    s.stream += RightAligned("cancelado item " + Digits(n, 3),
                             Amount(-(s.items[n - 1].gross + s.items[n - 1].adjustment)));
    return Ok();
}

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
    if (qty >= item.quantity) return Error("111");
    if (item.adjusted) return Error("096");
    int64_t oldGross = item.gross;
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
    s.stream +=
        RightAligned("cancelado desc/acresc item " + Digits(n, 3), Amount(-item.adjustment));
    item.adjustment = 0;
    item.adjusted = false;
    return Ok();
}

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
    if (-delta >= subtotal) return Error("117");
    s.subtotalAdjustment = delta;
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
    if (s.phase != Phase::Totalized) return Error("114");
    char which = Fields().empty() ? 0 : Fields()[0];
    bool surcharge = which == '1';
    if (!s.subtotalAdjusted || (surcharge != (s.subtotalAdjustment > 0))) return Error("113");
    s.stream += RightAligned("cancelado desc/acresc subtotal", Amount(-s.subtotalAdjustment));
    s.due -= s.subtotalAdjustment;
    s.subtotalAdjustment = 0;
    s.subtotalAdjusted = false;
    return Ok();
}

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
    std::string data(1, balance >= 0 ? '+' : '-');
    data += Digits(balance >= 0 ? balance : -balance, 12);
    return Ok(data);
}

bool Fiscal::Close(bool nonFiscal) {
    bool right =
        nonFiscal ? s.doc == Doc::NonFiscal : (s.doc == Doc::Coupon || s.doc == Doc::Ticket);
    if (!right) return Error(nonFiscal ? "083" : "082");
    if (s.phase != Phase::Finished) return Error("120");
    std::string_view d = Fields();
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
            if (item.adjustment < 0 && !item.cancelled) s.dayDiscounts -= item.adjustment;
        }
        if (s.subtotalAdjustment < 0) s.dayDiscounts -= s.subtotalAdjustment;
        s.lastCouponCoo = s.docCoo;
        s.lastPayments = s.payments;
        s.voucherMethods.clear();
        s.stream += Authentication();
    }
    s.lastTotal = s.due;
    Store();
    if (additional) {
        Issue(Doc::Coupon, DocAdditionalCoupon, "CUPOM ADICIONAL",
              "COO do cupom: " + Digits(s.lastCouponCoo, 6) + "\n" +
                  RightAligned("TOTAL R$", Amount(s.lastTotal)),
              false);
        s.lastType = DocCoupon;
        s.lastCoo = s.lastCouponCoo;
    }
    return Ok();
}

bool Fiscal::Cancel(bool nonFiscal) {
    Doc wanted = nonFiscal ? Doc::NonFiscal : Doc::Coupon;
    if (s.doc == wanted || (!nonFiscal && s.doc == Doc::Ticket)) {
        int64_t subtotal = s.phase == Phase::Sale ? Subtotal() : s.due;
        s.stream += Wide(nonFiscal ? "CNF CANCELADO" : "CUPOM CANCELADO");
        s.stream += RightAligned("TOTAL CANCELADO R$", Amount(subtotal));
        if (!nonFiscal) {
            s.dayCancellations += subtotal;
            ++s.cancellations;
        }
        Store();
        s.lastCancelled = true;
        return Ok();
    }
    if (s.doc != Doc::None) return Error("126");
    int lastKind = nonFiscal ? DocNonFiscal : DocCoupon;
    if (s.lastType != lastKind && !(!nonFiscal && s.lastType == DocTicket)) {
        return Error(nonFiscal ? "125" : "124");
    }
    if (s.lastCancelled) return Error("122");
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

bool Fiscal::RegisterNonFiscal() {
    if (s.doc != Doc::NonFiscal) return Error(s.doc == Doc::None ? "083" : OpenError(s.doc));
    if (s.phase != Phase::Sale) return Error("087");
    std::string_view d = Fields();
    if (d.size() != 25 || !AllDigits(d)) return Error("074");
    int totalizer = static_cast<int>(Number(d.substr(0, 2)));
    if (totalizer < 3 || totalizer > 20) return Error("040");
    if (e.RegisterContent(127) && !NameProgrammed(127, totalizer, false)) return Error("130");
    Item item;
    item.taxCode = d.substr(0, 2);
    item.gross = Number(d.substr(2, 11));
    item.code = "CNF" + std::string(d.substr(0, 2));
    item.description = "Totalizador nao fiscal " + std::string(d.substr(0, 2));
    if (item.gross == 0) return Error("077");
    int64_t delta = 0;
    bool any = false;
    if (!Adjust(d.substr(13, 12), item.gross, delta, any)) return Error("074");
    if (-delta >= item.gross) return Error("100");
    item.adjustment = delta;
    item.adjusted = any;
    return AddItemLine(item);
}

bool Fiscal::ReversePayment() {
    std::string_view d = Fields();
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
    paid->amount -= amount;
    s.lastPayments.push_back({newMethod, amount});
    std::string text(d.substr(16, d.size() - 17));
    std::string body = "COO do cupom: " + Digits(s.lastCouponCoo, 6) + "\n" +
                       RightAligned("Estornado: " + PaymentName(oldMethod), Amount(amount)) +
                       RightAligned("Efetivado: " + PaymentName(newMethod), Amount(amount));
    if (!text.empty()) body += text + "\n";
    int lastCoupon = s.lastCouponCoo;
    int64_t lastTotal = s.lastTotal;
    Issue(Doc::NonFiscal, DocPaymentReversal, "ESTORNO DE MEIO DE PAGAMENTO", body, false);
    // The coupon stays the last fiscal document for later reversals and vouchers.
    s.lastType = DocCoupon;
    s.lastCoo = lastCoupon;
    s.lastTotal = lastTotal;
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::OpenTicket() {
    std::vector<std::string> passenger;
    std::string_view d = Fields();
    if (d.size() < 180) return Error("014");
    if (!SplitTexts(d.substr(180), 3, passenger)) return Error("014");
    if (const char* error = CanStart(true)) return Error(error);
    bool needsOrigin = !IsOlderPair(Model()) || ps.firmware >= 10300;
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
    s.ticketOrigin.clear();
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::Voucher() {
    std::string_view d = Fields();
    std::vector<std::string> consumer;
    if (d.size() < 25 || !AllDigits(d.substr(0, 22)) || !SplitTexts(d.substr(22), 3, consumer)) {
        return Error("074");
    }
    if (const char* error = CanStart(false)) return Error(error);
    int method = static_cast<int>(Number(d.substr(0, 2)));
    int instalments = static_cast<int>(Number(d.substr(2, 2)));
    int coupon = static_cast<int>(Number(d.substr(4, 6)));
    int64_t amount = Number(d.substr(10, 12));
    if (coupon != s.lastCouponCoo || s.lastCouponCoo == 0) return Error("146");
    if (instalments < 1 || instalments > 24) return Error("163");
    auto paid = std::find_if(s.lastPayments.begin(), s.lastPayments.end(),
                             [&](const Payment& p) { return p.method == method; });
    if (paid == s.lastPayments.end() || amount == 0 || amount > paid->amount) return Error("134");
    if (s.voucherMethods.count(method)) return Error("128");
    s.voucherMethods.insert(method);
    ++s.cdc;
    Begin(Doc::Voucher, DocVoucher, "COMPROVANTE CREDITO OU DEBITO", false);
    s.stream += "COO do cupom vinculado: " + Digits(coupon, 6) + "\n";
    s.stream += RightAligned(PaymentName(method), Amount(amount));
    s.stream += "Parcelas: " + Digits(instalments, 2) + "\n";
    if (!consumer[0].empty()) s.stream += "CPF/CNPJ: " + consumer[0] + "\n";
    if (!consumer[1].empty()) s.stream += "Nome: " + consumer[1] + "\n";
    if (!consumer[2].empty()) s.stream += "Endereco: " + consumer[2] + "\n";
    s.lastVoucherCoo = ps.coo;
    s.voucherInstalments = instalments;
    s.voucherCopies = 1;
    s.voucherReprinted = false;
    s.voucherReversed = false;
    return Ok(Digits(ps.coo, 6));
}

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
    if (bitmap[0] == '\x1B') s.stream += "[logotipo " + std::string(1, bitmap[2]) + "]\n";
    s.stream.append(d.substr(3, d.size() - 4));
    e.MarkBusy(50);
    return Ok();
}

bool Fiscal::CloseVoucher() {
    if (s.doc != Doc::Voucher) return Error("084");
    Store();
    return Ok();
}

bool Fiscal::VoucherCopy() {
    std::vector<std::string> consumer;
    if (!SplitTexts(Fields(), 3, consumer)) return Error("014");
    if (s.doc != Doc::None) return Error(OpenError(s.doc));
    if (s.lastVoucherCoo == 0) return Error("137");
    if (s.voucherCopies >= s.voucherInstalments) return Error("135");
    ++s.voucherCopies;
    Begin(Doc::Voucher, DocVoucherCopy, "COMPROVANTE CREDITO OU DEBITO", false);
    s.stream += "Parcela " + Digits(s.voucherCopies, 2) + "/" + Digits(s.voucherInstalments, 2) +
                " do CCD COO " + Digits(s.lastVoucherCoo, 6) + "\n";
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::Reprint() {
    if (s.doc != Doc::None) return Error(OpenError(s.doc));
    if (s.lastVoucherCoo == 0 || s.lastType != DocVoucher) return Error("131");
    if (s.voucherReprinted) return Error("133");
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
    if (voucher == 0 || voucher != s.lastVoucherCoo || s.voucherReversed) return Error("137");
    s.voucherReversed = true;
    ++s.cdc;
    Begin(Doc::Voucher, DocVoucherReversal, "ESTORNO DE CCD", false);
    s.stream += "COO do CCD estornado: " + Digits(voucher, 6) + "\n";
    if (!consumer[0].empty()) s.stream += "CPF/CNPJ: " + consumer[0] + "\n";
    s.lastVoucherCoo = ps.coo;
    return Ok(Digits(ps.coo, 6));
}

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
    int report = static_cast<int>(Number(d));
    if (report < 1 || report > 20) return Error("040");
    if (!NameProgrammed(128, report, true)) return Error("129");
    if (const char* error = CanStart(false)) return Error(error);
    ++s.grg;
    Begin(Doc::Report, DocManagementReport, "RELATORIO GERENCIAL", false);
    s.stream += "Relatorio " + Digits(report, 2) + "\n";
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::CloseReport() {
    if (s.doc != Doc::Report) return Error("085");
    Store();
    return Ok();
}

std::string Fiscal::DayTotals() const {
    std::string t;
    t += RightAligned("GT INICIAL R$", Amount(s.grandTotal - s.daySales));
    t += RightAligned("GT FINAL R$", Amount(s.grandTotal));
    t += RightAligned("VENDA BRUTA DIARIA R$", Amount(s.daySales + s.dayCancellations));
    t += RightAligned("CANCELAMENTOS R$", Amount(s.dayCancellations));
    t += RightAligned("DESCONTOS R$", Amount(s.dayDiscounts));
    for (const auto& [tax, total] : s.dayByTax) t += RightAligned(TaxLabel(tax), Amount(total));
    t += "CCF:" + Digits(s.ccf, 6) + " GNF:" + Digits(s.gnf, 6) + " CDC:" + Digits(s.cdc, 4) +
         " GRG:" + Digits(s.grg, 6) + "\n";
    t += "CRO:" + Digits(ps.cro, 4) + " CRZ:" + Digits(ps.crz, 4) + "\n";
    return t;
}

bool Fiscal::XReport() {
    if (Fields() != "0") return Error("074");
    if (const char* error = CanStart(false)) return Error(error);
    if (!ps.fiscalDayOpen) {
        ps.fiscalDayOpen = true;
        s.dayOpened = DayNumber(Now());
    }
    Issue(Doc::Report, DocXReport, "LEITURA X", DayTotals(), false);
    e.MarkBusy(1000);
    return Ok(Digits(ps.coo, 6));
}

bool Fiscal::ZReport() {
    std::string_view d = Fields();
    if (d.size() != 12 || !AllDigits(d)) return Error("074");
    if (s.doc != Doc::None) return Error("145");
    if (d.substr(0, 6) != ShortDate(Now())) return Error("067");
    if (ps.zDoneToday) return Error("089");
    ++ps.crz;
    FiscalMemoryRecord record;
    record.crz = ps.crz;
    record.coo = ps.coo + 1;
    record.cro = ps.cro;
    record.time = Now();
    record.grandTotal = s.grandTotal;
    record.daySales = s.daySales;
    record.dayCancellations = s.dayCancellations;
    record.dayDiscounts = s.dayDiscounts;
    ps.zPending = false;  // the pending Z is this one
    Begin(Doc::Report, DocZReport, "REDUCAO Z", false);
    s.stream +=
        "MOVIMENTO DO DIA: " +
        (s.dayOpened ? Digits(s.dayOpened % 100, 2) + "/" + Digits(s.dayOpened / 100 % 100, 2) +
                           "/" + Digits(s.dayOpened / 10000, 4)
                     : DateText(Now(), false)) +
        "\n";
    s.stream += DayTotals();
    Store();
    s.fiscalMemory.push_back(record);
    ps.lastMfRecordTime = record.time;
    s.lastZDay = DayNumber(Now());
    s.daySales = s.dayCancellations = s.dayDiscounts = 0;
    s.dayByTax.clear();
    s.dayOpened = 0;
    ps.fiscalDayOpen = false;
    ps.zDoneToday = true;
    ps.documentAfterZ = false;
    e.MarkBusy(2000);
    return Ok();
}

bool Fiscal::Owner() {
    std::string_view d = Fields();
    if (d.size() != 78 && d.size() != 80) return Error("014");
    if (!ps.mit) return Error("017");
    if (s.doc != Doc::None) return Error("145");
    auto trim = [](std::string_view t) {
        std::string out(t);
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    };
    std::string cnpj = trim(d.substr(0, 20));
    if (!CnpjAccepted(cnpj)) return Error("056");
    std::string gt(d.substr(60, 10));
    if (!std::all_of(gt.begin(), gt.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return Error("061");
    }
    if (std::set<char>(gt.begin(), gt.end()).size() != gt.size()) return Error("031");
    std::string uf = d.size() == 80 ? std::string(d.substr(78, 2)) : std::string();
    if (!uf.empty() && uf != "  " && !ValidUf(uf)) return Error("168");
    // A new owner only after the Z report that closes the day of the previous recording.
    int64_t lastZ = s.fiscalMemory.empty() ? 0 : s.fiscalMemory.back().time;
    if (!s.owners.empty() && s.owners.back().time > lastZ &&
        DayNumber(s.owners.back().time) == DayNumber(Now()))
        return Error("150");
    if (s.owners.size() >= static_cast<size_t>(kMaxOwners)) return Error("055");
    OwnerRecord record{cnpj,  trim(d.substr(20, 20)), trim(d.substr(40, 20)), gt,
                       uf == "  " ? std::string() : uf, std::string(d.substr(70, 8)), Now()};
    ps.ownerCnpj = record.cnpj;
    ps.ownerIe = record.ie;
    ps.ownerIm = record.im;
    if (d.size() == 80) ps.transportMode = !record.uf.empty();
    ps.lastMfRecordTime = record.time;
    s.gtCode = gt;
    s.ownerBlock = record.block;
    s.owners.push_back(std::move(record));
    e.MarkBusy(500);
    return Ok();
}

bool Fiscal::RegisterMfd() {
    std::string_view d = Fields();
    if (d.size() != 8) return Error("014");
    if (!ps.mit) return Error("017");
    if (s.doc != Doc::None) return Error("145");
    for (const MfdRegistration& r : s.mfds)
        if (r.serial == s.mfdSerial) return Error("011");
    s.mfds.push_back({s.mfdSerial, std::max(1, static_cast<int>(s.owners.size())), Now()});
    s.mfdReplaced = false;
    ps.lastMfRecordTime = Now();
    e.MarkBusy(500);
    return Ok();
}

bool Fiscal::Authenticate() {
    std::string_view d = Fields();
    std::string text(d.substr(0, d.empty() ? 0 : d.size() - 1));
    if (text.size() > 18) return Error("173");
    s.authText = text;
    s.authCode = f.key.code;
    s.authPending = true;
    if (ps.conditions.slipInserted) {
        s.authPending = false;
        e.MarkBusy(300);
        AddSlip(s, ps, e);
        return Ok();
    }
    return true;  // answered once a slip is inserted
}

bool Fiscal::CancelAuthentication() {
    // Nothing waiting here: the CAN is for the cheque unit.
    if (!s.authPending && FindChequeClaimant(e)) return false;
    s.authPending = false;
    e.Reply(Engine::FsReply(kCan, "000"));
    return true;
}

}  // namespace

FiscalModule::FiscalModule() : s_(std::make_unique<State>()) {}
FiscalModule::~FiscalModule() = default;

std::optional<FramingRule> FiscalModule::Claims(const CommandKey& key) const {
    if (key.control == kCan) return FramingRule{.length = 1, .checkByte = false};
    if (key.control == kESC) {
        if (key.code == 'Y' || key.code == 'y') {
            return FramingRule{.terminator = '\n', .maxLength = 64, .checkByte = false};
        }
        if (key.code == '}')
            return FramingRule{.terminator = 0xFF, .maxLength = 64, .checkByte = false};
        return std::nullopt;
    }
    if (key.control != kFS) return std::nullopt;
    if (key.letter == 'C' && (key.code == 215 || key.code == 217 || key.code == 219)) {
        return FramingRule{.length = 5};
    }
    if (key.letter == 'M' && key.code == 207) return FramingRule{.length = 12};
    if (key.letter == 'M' && key.code == 208) return FramingRule{};
    if (key.letter != 'F') return std::nullopt;
    switch (key.code) {
        case 203:
        case 205:
        case 221:
        case 222:
            return FramingRule{.length = 7};
        case 204:
            return FramingRule{.length = 14};
        case 206:
        case 223:
            return FramingRule{.length = 17};
        case 208:
        case 224:
            return FramingRule{.length = 5};
        case 211:
        case 229:
        case 214:
        case 217:
        case 232:
            return FramingRule{.length = 4};
        case 202:
            return FramingRule{.length = 19};
        case 220:
            return FramingRule{.length = 29};
        case 230:
        case 239:
            return FramingRule{.length = 6};
        case 234:
            return FramingRule{.length = 16};
        case 235:
            return FramingRule{.length = 5};
        case 200:
        case 201:
        case 209:
        case 210:
        case 212:
        case 213:
        case 215:
        case 218:
        case 219:
        case 225:
        case 226:
        case 227:
        case 228:
        case 231:
        case 236:
        case 237:
        case 238:
            return FramingRule{};
    }
    return std::nullopt;
}

bool FiscalModule::Handle(const Frame& frame, Engine& engine) {
    return Fiscal(*s_, engine, frame).Dispatch();
}

std::optional<std::string> FiscalModule::Register(int number, const Engine& engine) const {
    std::string kind(1, KindChar(s_->doc));
    char phase = '0' + static_cast<int>(s_->phase);
    switch (number) {
        case 46:
            return kind + phase;
        case 56:
            return kind + phase + Digits(s_->due - s_->paid < 0 ? 0 : s_->due - s_->paid, 12);
        case 143:
            return engine.State().uf;
    }
    return std::nullopt;
}

const std::vector<TapeRecord>& FiscalModule::Tape() const {
    return s_->tape;
}
const std::vector<FiscalMemoryRecord>& FiscalModule::FiscalMemory() const {
    return s_->fiscalMemory;
}
std::string FiscalModule::MfdSerial() const {
    return s_->mfdSerial;
}

std::string FiscalModule::MfdRegistrations() const {
    auto bcd = [](int v) { return static_cast<char>(((v / 10) << 4) | (v % 10)); };
    std::string out;
    for (const MfdRegistration& r : s_->mfds) {
        std::string p = FormatPrinterTime(r.time);
        auto n = [&](size_t at, size_t len) { return static_cast<int>(Number(p.substr(at, len))); };
        out += Padded(r.serial, 20);
        out += static_cast<char>(r.user);
        out += bcd(n(0, 2));
        out += bcd(n(2, 2));
        out += bcd(n(6, 2));
        out += bcd(n(8, 2));
        out += bcd(n(10, 2));
        out += bcd(n(12, 2));
        out += std::string(5, '\0');
    }
    out += std::string(32, '\xFF');
    return out;
}

void FiscalModule::SlipInserted(Engine& engine) {
    engine.State().conditions.slipInserted = true;
    if (!s_->authPending) return;
    s_->authPending = false;
    engine.MarkBusy(300);
    AddSlip(*s_, engine.State(), engine);
    engine.Reply(Engine::FsReply(s_->authCode, "000"));
}

void FiscalModule::AddSlipRecord(Engine& engine, std::string stream) {
    TapeRecord record{engine.State().coo, engine.PrinterTime(), DocSlip, std::move(stream)};
    engine.State().mfdUsed += static_cast<uint32_t>(record.stream.size());
    s_->tape.push_back(std::move(record));
}

bool FiscalModule::DocumentOpen() const {
    return s_->doc != Doc::None;
}

void FiscalModule::IssuePrintedReading(Engine& engine, int type, const std::string& title,
                                       const std::string& body) {
    Frame none;
    Fiscal(*s_, engine, none).IssueReading(type, title, body);
}

std::string FiscalModule::RenderFiscalMemoryReading(const Engine& engine, bool byDate,
                                                    int64_t first, int64_t last,
                                                    bool summary) const {
    std::string out;
    for (const FiscalMemoryRecord& r : s_->fiscalMemory) {
        int64_t key = byDate ? DayNumber(r.time) : r.crz;
        if (key < first || key > last) continue;
        out += RightAligned("CRZ:" + Digits(r.crz, 4) + " COO:" + Digits(r.coo, 6),
                            DateText(r.time, false));
        out += RightAligned("  VENDA BRUTA R$", Amount(r.daySales + r.dayCancellations));
        if (!summary) {
            out += RightAligned("  CANCELAMENTOS R$", Amount(r.dayCancellations));
            out += RightAligned("  DESCONTOS R$", Amount(r.dayDiscounts));
            out += RightAligned("  GT R$", Amount(r.grandTotal));
        }
    }
    if (out.empty()) return out;
    return out;
}

void FiscalModule::Save(StateSection& out) const {
    const State& s = *s_;
    out.SetInt("ccf", s.ccf);
    out.SetInt("gnf", s.gnf);
    out.SetInt("cdc", s.cdc);
    out.SetInt("grg", s.grg);
    out.SetInt("cancellations", s.cancellations);
    out.SetInt("grand_total", s.grandTotal);
    out.SetInt("day_sales", s.daySales);
    out.SetInt("day_cancellations", s.dayCancellations);
    out.SetInt("day_discounts", s.dayDiscounts);
    out.SetInt("day_opened", s.dayOpened);
    out.SetInt("last_z_day", s.lastZDay);
    out.Set("gt_code", s.gtCode);
    out.Set("mfd_serial", s.mfdSerial);
    out.SetBool("mfd_replaced", s.mfdReplaced);
    out.SetInt("mfds_fitted", s.mfdsFitted);
    out.SetInt("owner.count", static_cast<int64_t>(s.owners.size()));
    for (size_t i = 0; i < s.owners.size(); ++i) {
        const OwnerRecord& o = s.owners[i];
        std::string key = "owner." + std::to_string(i) + ".";
        out.Set(key + "cnpj", o.cnpj);
        out.Set(key + "ie", o.ie);
        out.Set(key + "im", o.im);
        out.Set(key + "gt_code", o.gtCode);
        out.Set(key + "uf", o.uf);
        out.Set(key + "block", o.block);
        out.SetInt(key + "time", o.time);
    }
    out.SetInt("tape.count", static_cast<int64_t>(s.tape.size()));
    for (size_t i = 0; i < s.tape.size(); ++i) {
        const TapeRecord& r = s.tape[i];
        std::string key = "tape." + std::to_string(i);
        out.Set(key + ".head", std::to_string(r.coo) + " " + std::to_string(r.time) + " " +
                                   std::to_string(r.type));
        out.Set(key + ".stream", r.stream);
    }
    out.SetInt("mf.count", static_cast<int64_t>(s.fiscalMemory.size()));
    for (size_t i = 0; i < s.fiscalMemory.size(); ++i) {
        const FiscalMemoryRecord& r = s.fiscalMemory[i];
        char text[256];
        std::snprintf(text, sizeof text, "%d %d %d %lld %lld %lld %lld %lld", r.crz, r.coo, r.cro,
                      static_cast<long long>(r.time), static_cast<long long>(r.grandTotal),
                      static_cast<long long>(r.daySales),
                      static_cast<long long>(r.dayCancellations),
                      static_cast<long long>(r.dayDiscounts));
        out.Set("mf." + std::to_string(i), text);
    }
    out.SetInt("mfd.count", static_cast<int64_t>(s.mfds.size()));
    for (size_t i = 0; i < s.mfds.size(); ++i) {
        out.Set("mfd." + std::to_string(i), s.mfds[i].serial + " " +
                                                std::to_string(s.mfds[i].user) + " " +
                                                std::to_string(s.mfds[i].time));
    }
}

void FiscalModule::Load(const StateSection& in) {
    s_ = std::make_unique<State>();
    State& s = *s_;
    s.ccf = static_cast<int>(in.GetInt("ccf", 0));
    s.gnf = static_cast<int>(in.GetInt("gnf", 0));
    s.cdc = static_cast<int>(in.GetInt("cdc", 0));
    s.grg = static_cast<int>(in.GetInt("grg", 0));
    s.cancellations = static_cast<int>(in.GetInt("cancellations", 0));
    s.grandTotal = in.GetInt("grand_total", 0);
    s.daySales = in.GetInt("day_sales", 0);
    s.dayCancellations = in.GetInt("day_cancellations", 0);
    s.dayDiscounts = in.GetInt("day_discounts", 0);
    s.dayOpened = static_cast<int>(in.GetInt("day_opened", 0));
    s.lastZDay = static_cast<int>(in.GetInt("last_z_day", 0));
    s.gtCode = in.Get("gt_code");
    s.mfdSerial = in.Get("mfd_serial", s.mfdSerial);
    s.mfdReplaced = in.GetBool("mfd_replaced", false);
    s.mfdsFitted = static_cast<int>(std::clamp<int64_t>(in.GetInt("mfds_fitted", 1), 1, 999999));
    int64_t owners = std::min<int64_t>(in.GetInt("owner.count", 0), kMaxOwners);
    for (int64_t i = 0; i < owners; ++i) {
        std::string key = "owner." + std::to_string(i) + ".";
        s.owners.push_back({in.Get(key + "cnpj"), in.Get(key + "ie"), in.Get(key + "im"),
                            in.Get(key + "gt_code"), in.Get(key + "uf"), in.Get(key + "block"),
                            in.GetInt(key + "time", 0)});
    }
    int64_t count = in.GetInt("tape.count", 0);
    for (int64_t i = 0; i < count; ++i) {
        std::string key = "tape." + std::to_string(i);
        TapeRecord r;
        long long time = 0;
        if (std::sscanf(in.Get(key + ".head").c_str(), "%d %lld %d", &r.coo, &time, &r.type) != 3)
            continue;
        r.time = time;
        r.stream = in.Get(key + ".stream");
        s.tape.push_back(std::move(r));
    }
    count = in.GetInt("mf.count", 0);
    for (int64_t i = 0; i < count; ++i) {
        FiscalMemoryRecord r;
        long long t = 0, gt = 0, sales = 0, canc = 0, disc = 0;
        if (std::sscanf(in.Get("mf." + std::to_string(i)).c_str(),
                        "%d %d %d %lld %lld %lld %lld %lld", &r.crz, &r.coo, &r.cro, &t, &gt,
                        &sales, &canc, &disc) != 8)
            continue;
        r.time = t;
        r.grandTotal = gt;
        r.daySales = sales;
        r.dayCancellations = canc;
        r.dayDiscounts = disc;
        s.fiscalMemory.push_back(r);
    }
    count = in.GetInt("mfd.count", 0);
    for (int64_t i = 0; i < count; ++i) {
        char serial[64] = {};
        MfdRegistration r;
        long long t = 0;
        if (std::sscanf(in.Get("mfd." + std::to_string(i)).c_str(), "%63s %d %lld", serial, &r.user,
                        &t) != 3)
            continue;
        r.serial = serial;
        r.time = t;
        s.mfds.push_back(r);
    }
}

void FiscalModule::PowerOn(Engine&) {
    s_->authPending = false;
}

FiscalModule* FindFiscalModule(Engine& engine) {
    return engine.FindModule<FiscalModule>();
}

void InsertSlip(Engine& engine) {
    if (FiscalModule* m = FindFiscalModule(engine)) m->SlipInserted(engine);
}

void FiscalModule::ReplaceMfd(Engine& engine) {
    State& s = *s_;
    // The new memory starts empty; the fiscal memory keeps the registrations.
    s.mfdSerial = MfdSerialFor(engine.State().model, ++s.mfdsFitted);
    s.mfdReplaced = true;
    s.tape.clear();
    engine.State().mfdUsed = 0;
}

std::vector<std::string> FiscalModule::OwnerCnpjs() const {
    std::vector<std::string> cnpjs;
    for (const OwnerRecord& o : s_->owners) cnpjs.push_back(o.cnpj);
    return cnpjs;
}

std::string FiscalModule::TransportUf() const {
    return s_->owners.empty() ? std::string() : s_->owners.back().uf;
}

std::string FiscalModule::GtCode() const {
    return s_->gtCode;
}

bool FiscalModule::MfdAwaitingRegistration() const {
    return s_->mfdReplaced;
}

void ReplaceMfd(Engine& engine) {
    if (FiscalModule* m = FindFiscalModule(engine)) m->ReplaceMfd(engine);
}

void RemoveSlip(Engine& engine) {
    engine.State().conditions.slipInserted = false;
}

std::unique_ptr<Module> MakeFiscalModule() {
    return std::make_unique<FiscalModule>();
}

}  // namespace orbidex::vprinter
