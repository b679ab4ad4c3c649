// The printer's user programming: tax rates, payment methods, voucher and report names,
// identification texts, options, decimals, clock, header text, ECF number, emulation and code
// page, logo and promotional bitmaps, bank table, clearing and transport mode. Each command
// changes the state that the read-back registers report, with the printer's own rules.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_table.h"
#include "platform/text.h"
#include "shared/printer_model.h"
#include "vprinter/engine.h"
#include "vprinter/module_fiscal.h"

namespace orbidex::vprinter {

namespace {

// Marks an unused slot. Printable refuses this byte, so a programmed name can't be taken for an
// empty one. Header uses the same byte as the separator between the parts of the header text.
constexpr char kEmpty = '\xFF';
constexpr size_t kNameWidth = 15;
constexpr size_t kTaxSlots = 16;
constexpr size_t kNameSlots = 20;
constexpr size_t kPromoBitmaps = 5;

// The logo and bank-table uploads arrive in blocks with pauses between them; their frames end
// on a quiet line well past those pauses.
constexpr uint32_t kUploadGapMs = 400;
// The longest stream its four-digit count can announce; the size rules refuse the rest.
constexpr size_t kMaxLogoStream = 3 + 2 + 4 + 3 * 9999 + 1;
constexpr size_t kMaxBankTable = 64 * 1024;

// Register "135" goes out in pieces that the link sees as separate chunks.
constexpr size_t kLogoPiece = 2000;
constexpr uint32_t kLogoPiecePauseMs = 250;

// The virtual printer's bank table: ESC 'T', then lines "NNN;layout" ending in CR LF.
constexpr uint8_t kBankTable = 'T';

// The callers test AllDigits first, on the same text, so the digits are known good by the time
// they are converted.
int Num(std::string_view digits) {
    return static_cast<int>(DigitValue(digits));
}

// The cast to an unsigned byte matters where char is signed: without it, codes from 0x80 up would
// be negative and fail the 0x20 test. Empty text passes, because all_of finds nothing to object
// to, so a caller that needs content must also ask Blank.
bool Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<uint8_t>(c);
        return b >= 0x20 && b != 0x7F && b != 0xFF;
    });
}

// Empty text counts as blank too.
bool Blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Filled to the full 15 characters, one marker and 14 spaces, so that the joined name registers
// keep their columns and Load has the right width to compare with.
std::string EmptySlot() {
    return std::string(1, kEmpty) + std::string(kNameWidth - 1, ' ');
}

bool IsEmptySlot(const std::string& slot) {
    return slot.empty() || slot[0] == kEmpty;
}

bool IsFlag(char c) {
    return c == '0' || c == '1';
}

// A decoded logo: the 5-byte head (width, height, position) and the rows.
struct Bitmap {
    // The head and rows exactly as DecodeLogoFields accepted them; empty means that no bitmap is
    // programmed.
    std::string data;
    bool Present() const { return !data.empty(); }
};

// Logo stream fields after the code byte (and after the bitmap number of FS C 216): the count,
// then that many three-digit values. Returns "" on success, otherwise the error code.
std::string DecodeLogoFields(std::string_view fields, bool promotional, std::string& out) {
    // Example: "0006" then 000 008 000 001 001 255 is 22 characters, 4 + 3 * 6. It decodes to
    // width 8, height 1, position 1 and one row byte, and 8 / 8 * 1 + 5 gives the announced 6.
    if (fields.size() < 4 || !AllDigits(fields.substr(0, 4))) return "074";
    const size_t count = static_cast<size_t>(Num(fields.substr(0, 4)));
    // At least five values guarantees the head that is read below, and the exact length keeps each
    // three-digit slice of the loop inside the fields.
    if (count < 5 || fields.size() != 4 + 3 * count) return "178";
    std::string data;
    data.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string_view value = fields.substr(4 + 3 * i, 3);
        if (!AllDigits(value)) return "074";
        const int v = Num(value);
        if (v > 255) return "063";
        data += static_cast<char>(v);
    }
    // Through a plain signed char, a width byte of 200 would become -56 and spoil the value put
    // together from it.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
    // High byte first: 002 064 is 2 * 256 + 64 = 576.
    const int width = byte(0) << 8 | byte(1);
    const int height = byte(2) << 8 | byte(3);
    const int position = byte(4);
    if (width == 0 || width % 8 != 0 || height == 0) return "178";
    // The width is a multiple of 8 by now, so the division is exact. A full-width logo of 100 rows
    // needs 72 * 100 + 5 = 7205 values, which still fits the four-digit count.
    if (static_cast<size_t>(width / 8 * height + 5) != count) return "178";
    // Position 0 takes the full width of 576 dots, with fewer rows for a promotional bitmap (58)
    // than for the logo (100). Position 1 takes a smaller image under one limit for both kinds.
    if (position == 0) {
        if (width != 576 || height > (promotional ? 58 : 100)) return "178";
    } else if (position == 1) {
        if (width > 200 || height > 168) return "178";
    } else {
        return "178";
    }
    // Written after the last check, so a refused stream leaves the caller's string as it was.
    out = std::move(data);
    return {};
}

// Register "135": four length digits, the logo data, and two closing bytes; sent in pieces.
class LogoStream final : public ReplyStream {
  public:
    explicit LogoStream(const std::string& data) {
        // The reply holds its own copy of the logo, so a stream still going out doesn't depend on
        // the module's bitmap staying unchanged. With no logo programmed the length digits are
        // zero and the closing bytes follow at once.
        reply_ = ":0000" + Digits(static_cast<int64_t>(data.size()), 4) + data + "\r\n";
    }
    // Example: a 7205-byte logo makes a reply of 9 + 7205 + 2 = 7216 bytes, sent as three pieces
    // of 2000 and one of 1216. The first goes out at once and the other three after the pause;
    // substr shortens the last one by itself.
    bool NextPiece(std::string& piece, uint32_t& pauseBeforeMs) override {
        if (pos_ >= reply_.size()) return false;
        piece = reply_.substr(pos_, kLogoPiece);
        pauseBeforeMs = pos_ == 0 ? 0 : kLogoPiecePauseMs;
        pos_ += piece.size();
        return true;
    }

  private:
    std::string reply_;
    size_t pos_ = 0;
};

// Settings that the registers module reports, such as options, decimals and the ECF number, are
// written to the engine's shared state; names, texts, bitmaps and the bank table stay in members
// here. Save and Load cover the members alone. Most command methods return an empty string for
// success or a three-digit error code, which Handle turns into the reply.
class ProgrammingModule final : public Module {
  public:
    ProgrammingModule() { Reset(); }

    const char* Name() const override { return "programming"; }

    std::optional<FramingRule> Claims(const CommandKey& key) const override {
        // Tested before the table lookup, as in Handle, so this command doesn't depend on an entry
        // in the command table.
        if (key.control == kESC && key.code == kBankTable)
            return FramingRule{.quietGapMs = kUploadGapMs, .maxLength = kMaxBankTable};
        const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
        if (!command) return std::nullopt;
        // The registers module claims this command with the same table length, so the frame is cut
        // alike whichever claim is used.
        if (command->id == Cmd::ReadRegister)  // for the long register 135
            return FramingRule{.length = command->frameLength};
        if (command->family != CommandFamily::Programming) return std::nullopt;
        switch (command->id) {
            case Cmd::Logo:
            case Cmd::PromotionalBitmap:
                return FramingRule{.quietGapMs = kUploadGapMs, .maxLength = kMaxLogoStream};
            default:
                // The header text's length varies, up to CommandBuffer.
                return FramingRule{.length = command->frameLength};
        }
    }

    // Returning false leaves the frame to the modules after this one. True means that a reply has
    // been given, including an error reply.
    bool Handle(const Frame& frame, Engine& engine) override {
        const std::string_view f = frame.Fields();
        const CommandKey& key = frame.key;
        if (key.control == kESC && key.code == kBankTable) return BankTable(f, engine);
        const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
        if (!command) return false;
        // Used by the cases that break out of the switch; those that return have already replied
        // or have declined the frame.
        std::string error;
        switch (command->id) {
            case Cmd::Emulation:
                return Emulation(f, engine);
            case Cmd::ReadRegister:
                if (f != "135") return false;  // every other register is read the ordinary way
                engine.ReplyStream(std::make_unique<LogoStream>(logo_.data));
                return true;
            case Cmd::DaylightSaving:
                error = DaylightSaving(f, engine);
                break;
            case Cmd::IssDiscount:
                error = Flag(f, engine.State().options.issDiscount);
                break;
            case Cmd::TaxRate:
                error = TaxRate(f);
                break;
            case Cmd::PaymentMethodName:
                error = PaymentMethod(f);
                break;
            case Cmd::VoucherName:
                // The first two vouchers and the first report come from Reset and can't be
                // renamed, hence the 2 here and the 1 for reports. The two codes stand for a slot
                // already taken and a name already used.
                error = Name(f, vouchers_, 2, "036", "152");
                break;
            case Cmd::ReportName:
                error = Name(f, reports_, 1, "038", "153");
                break;
            case Cmd::OneLineDescription:
                error = Flag(f, engine.State().options.oneLineDescription);
                break;
            case Cmd::DecimalPrinting:
                error = DecimalPrinting(f, engine);
                break;
            case Cmd::StoreIdentification:
                error = Text(f, store_);
                break;
            case Cmd::OperatorName:
                error = Text(f, operator_);
                break;
            case Cmd::CurrencyNames:
                error = Text(f, currencyNames_);
                break;
            case Cmd::DocumentOptions:
                error = DocumentOptions(f, engine);
                break;
            case Cmd::ApplicationName:
                error = ApplicationName(f);
                break;
            case Cmd::PromotionalBitmap:
                error = Promotional(f, engine);
                break;
            case Cmd::CalculationCriterion:
                error = Calculation(f, engine);
                break;
            case Cmd::SetClock:
                error = Clock(f, engine);
                break;
            case Cmd::ClearProgramming:
                error = Clear(f, engine);
                break;
            case Cmd::HeaderText:
                error = Header(f, engine);
                break;
            case Cmd::EcfNumber:
                error = EcfNumber(f, engine);
                break;
            case Cmd::Decimals:
                error = Decimals(f, engine);
                break;
            case Cmd::CurrencySymbol:
                error = CurrencySymbol(f, engine);
                break;
            case Cmd::FirstBoundPaymentMethod:
                error = FirstBound(f, engine);
                break;
            case Cmd::Logo:
                error = Logo(f, engine);
                break;
            case Cmd::TransportMode:
                error = TransportMode(f, engine);
                break;
            default:
                return false;
        }
        if (error.empty())
            engine.ReplyOk(frame);
        else
            engine.ReplyError(frame, error);
        return true;
    }

    // Answers for what is kept in this module. Options changed here but held in the shared state,
    // such as the ISS discount, are read back through the registers module instead.
    std::optional<std::string> Register(int number, const Engine& engine) const override {
        switch (number) {
            case 101:
                return currencyNames_;
            case 125: {
                std::string table;
                // Sixteen slots of five characters give 80, with 0xFF filling the unused ones, so
                // slot n starts at (n - 1) * 5.
                for (const std::string& slot : taxes_) table += slot;
                return table;
            }
            case 126:
                return Join(payments_);
            case 127:
                return Join(vouchers_);
            case 128:
                return Join(reports_);
            case 129:
                return store_;
            case 130:
                return operator_;
            case 131:
                return applicationName_;
            case 132:
                return header_;
            case 138:
                return std::string(emulation_ == '3' ? "     TR-03" : "     TR-05");
            case 141:
                return std::string(1, codePage_);
            case 146:
                return std::string(logo_.Present() ? "1" : "0");
            default:
                return std::nullopt;
        }
    }

    // The keys must match those in Load: slots count from 1 with two digits ("tax01" to "tax16"),
    // while the promotional bitmaps have a plain number ("promo1"). Bitmaps are stored decoded,
    // not as the three-digit stream.
    void Save(StateSection& out) const override {
        for (size_t i = 0; i < kTaxSlots; ++i) out.Set("tax" + Digits(i + 1, 2), taxes_[i]);
        for (size_t i = 0; i < kNameSlots; ++i) {
            out.Set("payment" + Digits(i + 1, 2), payments_[i]);
            out.Set("voucher" + Digits(i + 1, 2), vouchers_[i]);
            out.Set("report" + Digits(i + 1, 2), reports_[i]);
        }
        out.Set("currencyNames", currencyNames_);
        out.Set("store", store_);
        out.Set("operator", operator_);
        out.Set("application", applicationName_);
        out.Set("header", header_);
        out.Set("logo", logo_.data);
        for (size_t i = 0; i < kPromoBitmaps; ++i)
            out.Set("promo" + std::to_string(i + 1), promo_[i].data);
        out.Set("bankTable", bankTable_);
        out.Set("emulation", std::string(1, emulation_));
        out.Set("codePage", std::string(1, codePage_));
        out.Set("transportState", transportState_);
    }

    void Load(const StateSection& in) override {
        // Must come first: it supplies the defaults for missing keys and also the widths against
        // which the loaded values are measured.
        Reset();
        // A value of the wrong width is ignored: the default stays.
        auto load = [&](const std::string& key, std::string& target) {
            std::string value = in.Get(key, target);
            if (value.size() == target.size()) target = std::move(value);
        };
        for (size_t i = 0; i < kTaxSlots; ++i) load("tax" + Digits(i + 1, 2), taxes_[i]);
        for (size_t i = 0; i < kNameSlots; ++i) {
            load("payment" + Digits(i + 1, 2), payments_[i]);
            load("voucher" + Digits(i + 1, 2), vouchers_[i]);
            load("report" + Digits(i + 1, 2), reports_[i]);
        }
        load("currencyNames", currencyNames_);
        load("store", store_);
        load("operator", operator_);
        load("application", applicationName_);
        // The header, the bank table and the transport state have no fixed width, so they don't go
        // through the width check.
        header_ = in.Get("header", header_);
        LoadBitmap(in.Get("logo"), false, logo_);
        for (size_t i = 0; i < kPromoBitmaps; ++i)
            LoadBitmap(in.Get("promo" + std::to_string(i + 1)), true, promo_[i]);
        bankTable_ = in.Get("bankTable");
        // The value is checked as in the Emulation command; anything else leaves the default that
        // Reset has just set. The code page below is treated the same way.
        const std::string emulation = in.Get("emulation", "2");
        if (emulation == "2" || emulation == "3") emulation_ = emulation[0];
        const std::string codePage = in.Get("codePage", "0");
        if (codePage.size() == 1 && codePage[0] >= '0' && codePage[0] <= '3')
            codePage_ = codePage[0];
        transportState_ = in.Get("transportState");
    }

  private:
    // Gives each slot and text its full width, which the rest of the class relies on: TaxRate
    // looks at the second byte of a slot, and Load accepts a saved text only at the width set
    // here. The shared state of the engine is not touched.
    void Reset() {
        taxes_.fill(std::string(5, kEmpty));
        payments_.fill(EmptySlot());
        vouchers_.fill(EmptySlot());
        reports_.fill(EmptySlot());
        payments_[0] = Padded("Dinheiro", kNameWidth);
        reports_[0] = Padded("Gerencial X", kNameWidth);
        vouchers_[0] = Padded("Sangria", kNameWidth);
        vouchers_[1] = Padded("Suprimento", kNameWidth);
        currencyNames_ = Padded("Real", 25) + Padded("Reais", 25) + Padded("Centavo", 25) +
                         Padded("Centavos", 25);
        store_ = std::string(4, ' ');
        operator_ = std::string(20, ' ');
        applicationName_ = std::string(42, ' ');
        header_.clear();
        logo_ = {};
        promo_.fill({});
        bankTable_.clear();
        emulation_ = '2';
        codePage_ = '0';
        transportState_.clear();
    }

    // Turns the stored bytes back into command fields, so that saved data passes the very limits a
    // new upload meets. A byte of 7 becomes "007". If the data is too short or refused, the target
    // keeps its value, which after Reset is no bitmap.
    static void LoadBitmap(const std::string& data, bool promotional, Bitmap& target) {
        // Stored decoded; checked again through the stream rules before it is taken.
        if (data.size() < 5) return;
        std::string fields = Digits(static_cast<int64_t>(data.size()), 4);
        for (char c : data) fields += Digits(static_cast<uint8_t>(c), 3);
        std::string decoded;
        if (DecodeLogoFields(fields, promotional, decoded).empty()) target.data = decoded;
    }

    // No separators are added: with 15-character slots, slot n starts at (n - 1) * 15, and empty
    // slots hold their place.
    static std::string Join(const std::array<std::string, kNameSlots>& slots) {
        std::string table;
        for (const std::string& slot : slots) table += slot;
        return table;
    }

    // The target changes only when the flag is valid; the callers pass a reference straight into
    // the shared options.
    static std::string Flag(std::string_view f, bool& target) {
        if (f.size() != 1 || !IsFlag(f[0])) return "059";
        target = f[0] == '1';
        return {};
    }

    // Kept exactly as sent, with no padding or trimming. A saved text is taken back by Load only
    // when it is as wide as the default, so the field width of the command and the one in Reset
    // belong together.
    static std::string Text(std::string_view f, std::string& target) {
        if (!Printable(f)) return "029";
        target = std::string(f);
        return {};
    }

    std::string DaylightSaving(std::string_view f, Engine& engine) {
        if (f.size() != 1 || !IsFlag(f[0])) return "059";
        PrintOptions& o = engine.State().options;
        const bool on = f[0] == '1';
        // Repeating the current setting is refused before the clock is touched; otherwise each
        // repeat would shift it by another hour.
        if (on == o.daylightSaving) return "143";
        // Entering summer time moves the clock one hour ahead; leaving it, one hour back.
        engine.State().clockOffsetSeconds += on ? 3600 : -3600;
        o.daylightSaving = on;
        return {};
    }

    // Fields are a two-digit slot, a kind flag and a four-digit rate. Example: "0311800" puts
    // "11800", kind 1 with rate 1800, into taxes_[2].
    std::string TaxRate(std::string_view f) {
        const std::string_view slot = f.substr(0, 2), kind = f.substr(2, 1), rate = f.substr(3, 4);
        if (!AllDigits(slot) || Num(slot) < 1 || Num(slot) > static_cast<int>(kTaxSlots))
            return "040";
        if (!IsFlag(kind[0])) return "059";
        if (!AllDigits(rate) || rate.size() != 4) return "074";
        std::string& entry = taxes_[static_cast<size_t>(Num(slot) - 1)];
        // A slot takes a rate once; Clear has to empty it before it can be programmed again.
        if (entry[1] != kEmpty) return "034";
        const auto sameKind =
            std::count_if(taxes_.begin(), taxes_.end(),
                          [&](const std::string& e) { return e[1] != kEmpty && e[0] == kind[0]; });
        // With 15 of one kind allowed in 16 slots, one slot is left that can go only to the other
        // kind. The target slot is empty at this point and so isn't in the count.
        if (sameKind >= 15) return kind[0] == '1' ? "156" : "155";
        entry = std::string(kind) + std::string(rate);
        return {};
    }

    // Slot 01 has no special case here: Reset and Clear leave cash in it, so Program finds it
    // taken and answers "039".
    std::string PaymentMethod(std::string_view f) {
        const std::string_view number = f.substr(0, 2), name = f.substr(2);
        if (!AllDigits(number) || Num(number) < 1 || Num(number) > static_cast<int>(kNameSlots))
            return "041";
        return Program(payments_, static_cast<size_t>(Num(number) - 1), name, "039", "151");
    }

    std::string Name(std::string_view f, std::array<std::string, kNameSlots>& slots, int fixed,
                     const char* taken, const char* used) {
        const std::string_view number = f.substr(0, 2), name = f.substr(2);
        if (!AllDigits(number) || Num(number) < 1 || Num(number) > static_cast<int>(kNameSlots))
            return "040";
        // Decided on the number alone, before the name is looked at: voucher 02 is refused as
        // taken even when the name sent is blank.
        if (Num(number) <= fixed) return taken;
        return Program(slots, static_cast<size_t>(Num(number) - 1), name, taken, used);
    }

    // The order of the checks decides which error is reported when several apply: unprintable,
    // blank, slot taken, then name in use. Nothing is stored until all have passed.
    static std::string Program(std::array<std::string, kNameSlots>& slots, size_t index,
                               std::string_view name, const char* taken, const char* used) {
        if (!Printable(name)) return "029";
        if (Blank(name)) return "030";
        if (!IsEmptySlot(slots[index])) return taken;
        // Compared without trailing blanks, so padding doesn't hide a duplicate; upper and lower
        // case still count as different. The name is stored untrimmed below, since the slot needs
        // its width.
        const std::string wanted = TrimTrailingBlanks(name);
        for (const std::string& slot : slots)
            if (!IsEmptySlot(slot) && TrimTrailingBlanks(slot) == wanted) return used;
        slots[index] = std::string(name);
        return {};
    }

    // Both flags are checked before either is stored. Example: "10" turns the quantity zeros on
    // and the value zeros off.
    std::string DecimalPrinting(std::string_view f, Engine& engine) {
        if (f.size() != 2 || !IsFlag(f[0]) || !IsFlag(f[1])) return "059";
        engine.State().options.quantityZeros = f[0] == '1';
        engine.State().options.valueZeros = f[1] == '1';
        return {};
    }

    std::string DocumentOptions(std::string_view f, Engine& engine) {
        if (f.substr(0, 2) != "27") return "188";
        const std::string_view separation = f.substr(2, 2), lines = f.substr(4, 2);
        if (!AllDigits(separation) || !AllDigits(lines)) return "074";
        const char guillotine = f[6], header = f[7];
        // The value '2' is accepted only on models with a partial cut; '0' and '1' are valid on
        // all of them.
        const bool partial = ModelRow(engine.State().model).partialCut;
        if (!(IsFlag(guillotine) || (partial && guillotine == '2'))) return "188";
        if (!IsFlag(header)) return "059";
        PrintOptions& o = engine.State().options;
        o.documentSeparation = Num(separation);
        o.guillotineLine = Num(lines);
        o.guillotine = guillotine;
        // The flag is inverted: '0' asks for the early header. Register 119 inverts it again and
        // so returns the digit that was sent.
        o.earlyHeader = header == '0';
        return {};
    }

    std::string ApplicationName(std::string_view f) {
        if (!Printable(f)) return "029";
        // Only the first 42 characters are kept, so they must hold some text themselves, whereas
        // the printable check covers the whole field.
        if (Blank(f.substr(0, 42))) return "161";
        applicationName_ = std::string(f.substr(0, 42));
        return {};
    }

    std::string Calculation(std::string_view f, Engine& engine) {
        if (f.size() != 1 || !IsFlag(f[0])) return "059";
        engine.State().options.calculation = f[0];
        return {};
    }

    std::string Clock(std::string_view f, Engine& engine) {
        int64_t t = 0;
        if (!ParsePrinterTime(f, t)) return "019";
        PrinterState& s = engine.State();
        // The clock may not be set to before the last fiscal memory record; a time of 0 means
        // there is no record to compare with.
        if (s.lastMfRecordTime != 0 && t < s.lastMfRecordTime) return "020";
        // Taking the old offset out of the printer time leaves the underlying clock, from which
        // the new offset is measured. Example: an underlying 1000 with offset 3600 shows 4600;
        // setting 5000 stores 5000 - 1000 = 4000.
        s.clockOffsetSeconds = t - (engine.PrinterTime() - s.clockOffsetSeconds);
        return {};
    }

    // Six letters, Z to clear and X to keep, for the ECF number, header, tax rates, payment
    // methods, vouchers and reports in that order. "XXZXXX" clears just the tax rates. The whole
    // field is checked before the first item is cleared.
    std::string Clear(std::string_view f, Engine& engine) {
        PrinterState& s = engine.State();
        if (!s.mit) return "017";
        if (f.size() != 6 || f.find_first_not_of("ZX") != std::string_view::npos) return "188";
        const auto clear = [&](size_t i) { return f[i] == 'Z'; };
        if (clear(0)) s.ecfNumber = 0;
        if (clear(1)) header_.clear();
        if (clear(2)) taxes_.fill(std::string(5, kEmpty));
        if (clear(3)) {
            // Filling starts after the built-in entries, here and for vouchers and reports. Name
            // refuses to program the fixed vouchers and report, so if they were wiped no command
            // could restore them.
            std::fill(payments_.begin() + 1, payments_.end(), EmptySlot());
            s.options.unboundPayments = 1;  // cash alone, not bound
        }
        if (clear(4)) std::fill(vouchers_.begin() + 2, vouchers_.end(), EmptySlot());
        if (clear(5)) std::fill(reports_.begin() + 1, reports_.end(), EmptySlot());
        return {};
    }

    // The header is kept as the printer prints it: bold is stored in the model's own control
    // bytes (ESC "E" n on the TR-10/20 group; ESC "E" and ESC "F" on the others).
    std::string Header(std::string_view f, Engine& engine) {
        // Exactly three separators, the last one closing the text. An empty field fails the count
        // first, so back() is not reached for it.
        if (std::count(f.begin(), f.end(), kEmpty) != 3 || f.back() != kEmpty) return "023";
        const bool older = ModelRow(engine.State().model).boldWithParameter;
        // Collected apart from header_, so an error halfway through leaves the old header in
        // place.
        std::string stored;
        for (size_t i = 0; i < f.size(); ++i) {
            const auto b = static_cast<uint8_t>(f[i]);
            if (b == 0x1B) {
                if (i + 2 >= f.size()) return "023";
                // Each accepted sequence is ESC, a code and one parameter. Width ('W') and
                // underline ('-') are copied as they are; bold ('G') is converted, so on models
                // without the bold parameter the stored text is a byte shorter per bold switch.
                const char code = f[i + 1], parameter = f[i + 2];
                if (code != 'W' && code != '-' && code != 'G') return "023";
                if (code == 'G' && older) {
                    stored += std::string(
                                  "\x1B"
                                  "E") +
                              parameter;
                } else if (code == 'G') {
                    stored += parameter == '0' ? "\x1B"
                                                 "F"
                                               : "\x1B"
                                                 "E";
                } else {
                    stored.append(f.substr(i, 3));
                }
                // Two here and one from the loop step over the whole sequence.
                i += 2;
                continue;
            }
            // Printable can't be used on a header, as it would refuse line breaks, the print-mode
            // controls and the 0xFF separators that have to be kept.
            const bool control = b == '\n' || b == '\r' || b == 0x0E || b == 0x0F || b == 0x12;
            if (b < 0x20 && !control) return "029";
            stored += static_cast<char>(b);
        }
        header_ = std::move(stored);
        return {};
    }

    std::string EcfNumber(std::string_view f, Engine& engine) {
        if (!engine.State().mit) return "017";
        if (!AllDigits(f)) return "074";
        // Zero is the value Clear leaves behind, so it can't be programmed as a number.
        if (Num(f) == 0) return "075";
        engine.State().ecfNumber = Num(f);
        return {};
    }

    // Example: "32" sets three decimals for quantities and two for values, and register 139
    // returns "32". Both digits are checked before either is stored.
    std::string Decimals(std::string_view f, Engine& engine) {
        if (f.size() != 2) return "026";
        if (f[0] < '2' || f[0] > '4') return "026";
        if (f[1] < '2' || f[1] > '3') return "027";
        engine.State().quantityDecimals = f[0] - '0';
        engine.State().valueDecimals = f[1] - '0';
        return {};
    }

    std::string CurrencySymbol(std::string_view f, Engine& engine) {
        if (!Printable(f)) return "029";
        engine.State().currencySymbol = std::string(f);
        return {};
    }

    std::string FirstBound(std::string_view f, Engine& engine) {
        if (!AllDigits(f) || Num(f) < 1 || Num(f) > static_cast<int>(kNameSlots)) return "041";
        // The command names the first bound method, but the state counts the unbound ones before
        // it: "03" stores 2, and "01" stores 0, so that all are bound.
        engine.State().options.unboundPayments = Num(f) - 1;
        return {};
    }

    std::string TransportMode(std::string_view f, Engine& engine) {
        if (!ValidUf(f)) return "168";
        // No command in this module turns transport mode off again, and Clear leaves it alone.
        engine.State().transportMode = true;
        transportState_ = std::string(f);
        return {};
    }

    std::string Logo(std::string_view f, Engine& engine) {
        if (!engine.State().mit) return "017";
        std::string data;
        std::string error = DecodeLogoFields(f, false, data);
        // A new logo replaces the old one without clearing first; after an error the old one
        // stays.
        if (error.empty()) logo_.data = std::move(data);
        return error;
    }

    std::string Promotional(std::string_view f, Engine& engine) {
        if (!engine.State().mit) return "017";
        const std::string_view number = f.substr(0, 2);
        if (!AllDigits(number) || Num(number) < 1 || Num(number) > static_cast<int>(kPromoBitmaps))
            return "177";
        std::string data;
        // After the two-digit bitmap number the fields are those of the logo, checked with the
        // lower promotional height limit.
        std::string error = DecodeLogoFields(f.substr(2), true, data);
        if (error.empty()) promo_[static_cast<size_t>(Num(number) - 1)].data = std::move(data);
        return error;
    }

    // ESC replies: success in the FS layout; a refusal is ":E" and two digits.
    bool Emulation(std::string_view f, Engine& engine) {
        // The first digit selects the emulation and the second the code page. Example: "31" makes
        // register 138 report TR-03 and register 141 report "1". Both are checked before either is
        // stored.
        if (f.size() != 2 || (f[0] != '2' && f[0] != '3') || f[1] < '0' || f[1] > '3') {
            engine.Reply(":E01");
            return true;
        }
        emulation_ = f[0];
        codePage_ = f[1];
        engine.Reply(Engine::FsReply(190, "000"));
        return true;
    }

    bool BankTable(std::string_view f, Engine& engine) {
        if (!HasChequeUnit(engine.State().model)) {
            engine.Reply(":E14");
            return true;
        }
        // Every line: a three-digit bank number, ";", and its printable layout.
        size_t lines = 0;
        size_t pos = 0;
        while (pos < f.size()) {
            size_t end = f.find('\n', pos);
            // The last line needs no line feed: its end is then the end of the field, and pos
            // moves past it to finish the loop.
            if (end == std::string_view::npos) end = f.size();
            std::string_view line = f.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            pos = end + 1;
            if (line.empty()) continue;
            // Five characters are the minimum: three digits, the semicolon and one of layout. The
            // length is tested first, so line[3] exists when it is read.
            if (line.size() < 5 || !AllDigits(line.substr(0, 3)) || line[3] != ';' ||
                !Printable(line)) {
                engine.Reply(":E02");
                return true;
            }
            ++lines;
        }
        // A table of nothing but empty lines is refused, so an upload can't be used to erase the
        // stored table.
        if (lines == 0) {
            engine.Reply(":E02");
            return true;
        }
        // Stored as received, line ends included, and only once the last line has passed.
        bankTable_ = std::string(f);
        engine.Reply(Engine::FsReply(kBankTable, "000"));
        return true;
    }

    std::array<std::string, kTaxSlots> taxes_;  // kind byte and four rate digits; 0xFF empty
    std::array<std::string, kNameSlots> payments_, vouchers_, reports_;
    std::string currencyNames_, store_, operator_, applicationName_;
    std::string header_;  // as printed: converted control bytes, 0xFF separators
    Bitmap logo_;
    std::array<Bitmap, kPromoBitmaps> promo_;
    std::string bankTable_;
    char emulation_ = '2';
    char codePage_ = '0';
    // The state code sent with the last accepted transport mode command; empty until there is one.
    std::string transportState_;
};

}  // namespace

std::unique_ptr<Module> MakeProgrammingModule() {
    return std::make_unique<ProgrammingModule>();
}

}  // namespace orbidex::vprinter
