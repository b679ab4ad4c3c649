// The fiscal documents of the virtual printer: coupon, non-fiscal voucher, credit/debit
// voucher, management report, passenger ticket, cash movements, X and Z reports, owner and
// MFD registration, and slip authentication. Every document is rendered as the print stream a
// mechanism would receive and kept on the detail tape with its COO, time and type.
#include "vprinter/module_fiscal.h"
#include "vprinter/module_fiscal_parts.h"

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

namespace fiscal {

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

}  // namespace fiscal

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
