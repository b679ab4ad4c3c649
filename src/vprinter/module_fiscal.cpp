// The fiscal documents of the virtual printer: coupon, non-fiscal voucher, credit/debit
// voucher, management report, passenger ticket, cash movements, X and Z reports, owner and
// MFD registration, and slip authentication. Every document is rendered as the print stream a
// mechanism would receive and kept on the detail tape with its COO, time and type.
#include "vprinter/module_fiscal.h"

#include "link/command_table.h"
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

// Empty text is refused explicitly, since all_of is true for an empty range. Comparing with '0'
// and '9' avoids isdigit, which is undefined for negative char values.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only and does not check. Empty text gives 0 and leading zeros do no harm:
// "000123" gives 123. Any 18 digits fit in the result; longer input can overflow.
int64_t DigitValue(std::string_view digits) {
    int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Turns a printer time into yyyymmdd by picking the year, month and day out of the ddmmyyyyhhmmss
// text. 15 March 2024 gives 20240315, so days sort and compare as plain integers.
int DayNumber(int64_t printerTime) {
    std::string p = FormatPrinterTime(printerTime);
    return static_cast<int>(DigitValue(p.substr(4, 4)) * 10000 + DigitValue(p.substr(2, 2)) * 100 +
                            DigitValue(p.substr(0, 2)));
}

// Exact match against the 26 states and the Federal District; lower case or padded codes are
// refused.
bool ValidUf(std::string_view uf) {
    static const char* const kUfs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                       "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                       "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return std::any_of(std::begin(kUfs), std::end(kUfs), [&](const char* u) { return uf == u; });
}

namespace fiscal {

// Routes one frame to the method that carries it out. The groups are tested in a deliberate order:
// authentication, item options and registration come before the test for a replaced MFD, so they
// still work while it is set. False means that the command is not served here.
bool Fiscal::Dispatch() {
    // Runs ahead of everything else, so each command, even one that is then refused, works on
    // refreshed day state.
    RefreshDay();
    const CommandKey& k = f.key;
    const CommandInfo* command = FindCommand(k.control, k.letter, k.code);
    if (!command) return false;
    switch (command->id) {
        case Cmd::AuthenticateLeft:
        case Cmd::AuthenticateRight:
        case Cmd::AuthenticateFrontSlip:
            return Authenticate();
        case Cmd::Cancel:
            return CancelAuthentication();
        default:
            break;
    }
    if (command->family == CommandFamily::ItemOption) {
        // A missing field becomes 0, which the calculation and decimals options reject and the
        // INMETRO option takes as off.
        char p = Fields().empty() ? 0 : Fields()[0];
        switch (command->id) {
            case Cmd::NextItemInmetro:
                // Only '1' switches it on; any other value switches it off without an error.
                s.inmetroNext = p == '1';
                return Ok();
            case Cmd::NextItemCalculation:
                if (p != 'A' && p != 'T') return Error("184");
                s.roundingNext = p;
                return Ok();
            case Cmd::NextItemDecimals:
                if (p < '2' || p > '5') return Error("026");
                // The range test above guarantees a digit, so '3' becomes 3.
                s.quantityDecimalsNext = p - '0';
                return Ok();
            default:
                break;
        }
        return false;
    }
    // Must stay above the mfdReplaced test, or RegisterMfd could not be reached on a printer whose
    // MFD was replaced. In this family, whatever is not RecordOwner goes to RegisterMfd.
    if (command->family == CommandFamily::Registration)
        return command->id == Cmd::RecordOwner ? Owner() : RegisterMfd();
    // From here on, every command is answered with 164 while the MFD is flagged as replaced.
    if (s.mfdReplaced) return Error("164");
    // The fiscal and non-fiscal forms of a command share one method, where true selects the
    // non-fiscal one. For CashMovement, true means supply and false withdrawal.
    switch (command->id) {
        case Cmd::OpenCoupon:
            return Open(false);
        case Cmd::OpenNonFiscal:
            return Open(true);
        case Cmd::SellItem:
            return SellItem();
        case Cmd::AdjustItem:
            return AdjustItem();
        case Cmd::CancelItem:
            return CancelItem(false);
        case Cmd::CancelNonFiscalItem:
            return CancelItem(true);
        case Cmd::CancelItemQuantity:
            return CancelItemQuantity();
        case Cmd::CancelItemAdjustment:
            return CancelItemAdjustment(false);
        case Cmd::CancelNonFiscalItemAdjustment:
            return CancelItemAdjustment(true);
        case Cmd::Totalize:
            return Totalize(false);
        case Cmd::TotalizeNonFiscal:
            return Totalize(true);
        case Cmd::CancelSubtotalAdjustment:
            return CancelSubtotalAdjustment(false);
        case Cmd::CancelNonFiscalSubtotalAdjustment:
            return CancelSubtotalAdjustment(true);
        case Cmd::AddPayment:
            return Pay(false);
        case Cmd::AddNonFiscalPayment:
            return Pay(true);
        case Cmd::CloseCoupon:
            return Close(false);
        case Cmd::CloseNonFiscal:
            return Close(true);
        case Cmd::CancelCoupon:
            return Cancel(false);
        case Cmd::CancelNonFiscal:
            return Cancel(true);
        case Cmd::OpenVoucher:
            return Voucher();
        case Cmd::VoucherText:
            // Vouchers and reports share DocumentText; the caller names the document kind it
            // serves and its own error code.
            return DocumentText(Doc::Voucher, "084");
        case Cmd::CloseVoucher:
            return CloseVoucher();
        case Cmd::VoucherCopy:
            return VoucherCopy();
        case Cmd::Reprint:
            return Reprint();
        case Cmd::ReverseVoucher:
            return ReverseVoucher();
        case Cmd::RegisterNonFiscal:
            return RegisterNonFiscal();
        case Cmd::CashWithdrawal:
            return CashMovement(false);
        case Cmd::CashSupply:
            return CashMovement(true);
        case Cmd::ReversePayment:
            return ReversePayment();
        case Cmd::OpenReport:
            return OpenReport();
        case Cmd::ReportText:
            return DocumentText(Doc::Report, "085");
        case Cmd::CloseReport:
            return CloseReport();
        case Cmd::ZReport:
            return ZReport();
        case Cmd::XReport:
            return XReport();
        case Cmd::OpenTicket:
            return OpenTicket();
        case Cmd::SellTicketItem:
            return SellTicketItem();
        case Cmd::TicketOrigin: {
            std::string uf(Fields());
            // Checked before it is stored, so a bad code leaves the earlier origin in place.
            if (!ValidUf(uf)) return Error("168");
            s.ticketOrigin = uf;
            return Ok();
        }
        default:
            break;
    }
    return false;
}

}  // namespace fiscal

// s_ is filled here, which is why the other methods dereference it without a null test.
FiscalModule::FiscalModule() : s_(std::make_unique<State>()) {}
FiscalModule::~FiscalModule() = default;

// Tells the engine where each frame ends. The authentication commands and Cancel are matched by id
// first, because they carry no check byte and need their own framing; the rest follow by family
// with the fixed length from the command table.
std::optional<FramingRule> FiscalModule::Claims(const CommandKey& key) const {
    const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
    if (!command) return std::nullopt;
    switch (command->id) {
        case Cmd::Cancel:
            return FramingRule{.length = command->frameLength, .checkByte = false};
        case Cmd::AuthenticateLeft:
        case Cmd::AuthenticateRight:
            // Text of variable length: these two end at a line feed and the front slip at 0xFF,
            // each limited to 64.
            return FramingRule{.terminator = '\n', .maxLength = 64, .checkByte = false};
        case Cmd::AuthenticateFrontSlip:
            return FramingRule{.terminator = 0xFF, .maxLength = 64, .checkByte = false};
        default:
            break;
    }
    switch (command->family) {
        case CommandFamily::FiscalDocument:
        case CommandFamily::ItemOption:
        case CommandFamily::Registration:
            return FramingRule{.length = command->frameLength};
        default:
            return std::nullopt;
    }
}

// The Fiscal object lives for one frame only. Anything that must last until the next command
// belongs in State, not in its members.
bool FiscalModule::Handle(const Frame& frame, Engine& engine) {
    return Fiscal(*s_, engine, frame).Dispatch();
}

// Answers the registers this module owns and returns nullopt for any other number.
std::optional<std::string> FiscalModule::Register(int number, const Engine& engine) const {
    std::string kind(1, KindChar(s_->doc));
    // Gives one character, which is a digit only while the phase value stays below 10.
    char phase = '0' + static_cast<int>(s_->phase);
    switch (number) {
        case 46:
            return kind + phase;
        case 56:
            // The amount still to pay, held at zero once payments exceed the total. With 5000 due
            // and 2000 paid it is 3000; with 6000 paid it is 0, not -1000.
            return kind + phase + Digits(s_->due - s_->paid < 0 ? 0 : s_->due - s_->paid, 12);
        case 143:
            return engine.State().uf;
    }
    return std::nullopt;
}

// The reference points into the current State, so it is good only until Load puts a new State in
// place.
const std::vector<TapeRecord>& FiscalModule::Tape() const {
    return s_->tape;
}
const std::vector<FiscalMemoryRecord>& FiscalModule::FiscalMemory() const {
    return s_->fiscalMemory;
}
std::string FiscalModule::MfdSerial() const {
    return s_->mfdSerial;
}

// Each registration takes 32 bytes: the serial padded to 20, one raw user byte, six BCD bytes for
// date and time, and five zero bytes. With the closing block, two registrations come to 96 bytes.
std::string FiscalModule::MfdRegistrations() const {
    // Packs two decimal digits into one byte, so 24 becomes 0x24. Valid for 0 to 99.
    auto bcd = [](int v) { return static_cast<char>(((v / 10) << 4) | (v % 10)); };
    std::string out;
    for (const MfdRegistration& r : s_->mfds) {
        std::string p = FormatPrinterTime(r.time);
        auto n = [&](size_t at, size_t len) { return static_cast<int>(Number(p.substr(at, len))); };
        out += Padded(r.serial, 20);
        out += static_cast<char>(r.user);
        out += bcd(n(0, 2));
        out += bcd(n(2, 2));
        // Offset 6 skips the century: from "15032024103000" the bytes are 15, 03, 24, 10, 30, 00.
        out += bcd(n(6, 2));
        out += bcd(n(8, 2));
        out += bcd(n(10, 2));
        out += bcd(n(12, 2));
        out += std::string(5, '\0');
    }
    // A closing block of 32 bytes of 0xFF, the size of one entry. With no registrations it is the
    // whole result.
    out += std::string(32, '\xFF');
    return out;
}

// Sets the slip flag, and if an authentication was waiting for a slip, completes it now. The reply
// is built from the stored authCode, because the frame that asked for it is no longer at hand.
void FiscalModule::SlipInserted(Engine& engine) {
    engine.State().conditions.slipInserted = true;
    if (!s_->authPending) return;
    // Cleared first, so that one request is answered by one slip only.
    s_->authPending = false;
    engine.MarkBusy(300);
    AddSlip(*s_, engine.State(), engine);
    engine.Reply(Engine::FsReply(s_->authCode, "000"));
}

// The record takes the current COO and does not advance it.
void FiscalModule::AddSlipRecord(Engine& engine, std::string stream) {
    TapeRecord record{engine.State().coo, engine.PrinterTime(), DocSlip, std::move(stream)};
    // Counted before the record is moved into the tape, since its stream may be empty afterwards.
    engine.State().mfdUsed += static_cast<uint32_t>(record.stream.size());
    s_->tape.push_back(std::move(record));
}

bool FiscalModule::DocumentOpen() const {
    return s_->doc != Doc::None;
}

void FiscalModule::IssuePrintedReading(Engine& engine, int type, const std::string& title,
                                       const std::string& body) {
    // A blank frame stands in, because the reading comes from another module's command. That
    // caller sends the reply, so IssueReading must not depend on the frame's contents.
    Frame none;
    Fiscal(*s_, engine, none).IssueReading(type, title, body);
}

// Returns the lines of the records within the inclusive bounds, or an empty string when there are
// none, which the caller reports as an error.
std::string FiscalModule::RenderFiscalMemoryReading(const Engine& engine, bool byDate,
                                                    int64_t first, int64_t last,
                                                    bool summary) const {
    std::string out;
    for (const FiscalMemoryRecord& r : s_->fiscalMemory) {
        // The bounds must be in the same form as the key: yyyymmdd for dates, plain CRZ numbers
        // otherwise.
        int64_t key = byDate ? DayNumber(r.time) : r.crz;
        if (key < first || key > last) continue;
        out += RightAligned("CRZ:" + Digits(r.crz, 4) + " COO:" + Digits(r.coo, 6),
                            DateText(r.time, false));
        // Gross sales are rebuilt by adding the cancellations back: day sales of 90.00 with 10.00
        // cancelled show as 100.00.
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

// Keys and field order here must match Load. Lists are written as a count plus numbered keys. The
// document in progress, with its phase and payments, is not written, nor are the options for the
// next item.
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
        // COO, time and type share one text value in the order Load scans them. The stream has a
        // key of its own, since a print stream can hold any byte, spaces included.
        out.Set(key + ".head", std::to_string(r.coo) + " " + std::to_string(r.time) + " " +
                                   std::to_string(r.type));
        out.Set(key + ".stream", r.stream);
    }
    out.SetInt("mf.count", static_cast<int64_t>(s.fiscalMemory.size()));
    for (size_t i = 0; i < s.fiscalMemory.size(); ++i) {
        const FiscalMemoryRecord& r = s.fiscalMemory[i];
        char text[256];
        // The longest case fits: three ints of 11 characters, five 64-bit values of 20, seven
        // spaces and the NUL make 141 of 256 bytes. The casts match %lld, as int64_t is not long
        // long on every platform.
        std::snprintf(text, sizeof text, "%d %d %d %lld %lld %lld %lld %lld", r.crz, r.coo, r.cro,
                      static_cast<long long>(r.time), static_cast<long long>(r.grandTotal),
                      static_cast<long long>(r.daySales),
                      static_cast<long long>(r.dayCancellations),
                      static_cast<long long>(r.dayDiscounts));
        out.Set("mf." + std::to_string(i), text);
    }
    out.SetInt("mfd.count", static_cast<int64_t>(s.mfds.size()));
    for (size_t i = 0; i < s.mfds.size(); ++i) {
        // Separated by spaces and read back with %63s, so a serial must contain no space and be at
        // most 63 characters long.
        out.Set("mfd." + std::to_string(i), s.mfds[i].serial + " " +
                                                std::to_string(s.mfds[i].user) + " " +
                                                std::to_string(s.mfds[i].time));
    }
}

void FiscalModule::Load(const StateSection& in) {
    // Starts from a fresh State, so whatever is not saved falls back to its default and nothing of
    // the earlier session remains.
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
    // Without a saved serial, the one the fresh State was created with is kept.
    s.mfdSerial = in.Get("mfd_serial", s.mfdSerial);
    s.mfdReplaced = in.GetBool("mfd_replaced", false);
    // Clamped while still 64-bit, before narrowing to int, so an out-of-range saved number cannot
    // wrap.
    s.mfdsFitted = static_cast<int>(std::clamp<int64_t>(in.GetInt("mfds_fitted", 1), 1, 999999));
    // The cap keeps a wrong count from loading more owners than allowed. A negative count simply
    // skips the loop.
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
        // A head that does not give all three numbers drops that record only, and loading goes on
        // with the next. The time is read through a long long because %lld needs exactly that
        // type.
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
        // All eight numbers must be present, in the order Save prints them; otherwise the record
        // is skipped.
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
        // %63s leaves one byte of the 64 for the NUL.
        if (std::sscanf(in.Get("mfd." + std::to_string(i)).c_str(), "%63s %d %lld", serial, &r.user,
                        &t) != 3)
            continue;
        r.serial = serial;
        r.time = t;
        s.mfds.push_back(r);
    }
}

// Drops an authentication still waiting for a slip, so that a slip inserted after power-on does
// not trigger a reply to a command from before it.
void FiscalModule::PowerOn(Engine&) {
    s_->authPending = false;
}

// Can return null when the engine has no such module, so callers test the result.
FiscalModule* FindFiscalModule(Engine& engine) {
    return engine.FindModule<FiscalModule>();
}

// Goes through the module because a waiting authentication may have to be completed; without the
// module the slip flag stays as it was.
void InsertSlip(Engine& engine) {
    if (FiscalModule* m = FindFiscalModule(engine)) m->SlipInserted(engine);
}

void FiscalModule::ReplaceMfd(Engine& engine) {
    State& s = *s_;
    // The new memory starts empty; the fiscal memory keeps the registrations.
    s.mfdSerial = MfdSerialFor(engine.State().model, ++s.mfdsFitted);
    // Makes Dispatch refuse document commands with 164, while registration stays available.
    s.mfdReplaced = true;
    s.tape.clear();
    // Reset together with the tape, since it counts the bytes stored there.
    engine.State().mfdUsed = 0;
}

// In the order the owners were recorded, as their list is filled.
std::vector<std::string> FiscalModule::OwnerCnpjs() const {
    std::vector<std::string> cnpjs;
    for (const OwnerRecord& o : s_->owners) cnpjs.push_back(o.cnpj);
    return cnpjs;
}

// The last owner in the list is the current one; the result is empty while no owner is recorded.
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

// Only clears the flag. A waiting authentication stays pending until the next slip, or until
// power-on drops it.
void RemoveSlip(Engine& engine) {
    engine.State().conditions.slipInserted = false;
}

std::unique_ptr<Module> MakeFiscalModule() {
    return std::make_unique<FiscalModule>();
}

}  // namespace orbidex::vprinter
