/*
 * Converts the printer's state to and from sectioned key=value text. PrinterState::Save fills a
 * StateSection, StateFile::Format turns the sections into text with escaped values, and Write
 * stores that text; Read, Parse and Load take the same path backwards. Load keeps a field's
 * current value when its entry is absent or unusable, so a partial file still loads. Save and Load
 * have to agree on the keys, and the boolean fields share one set of tables, which keeps both
 * directions in step.
 */
#include "vprinter/printer_state.h"

#include <charconv>

#include "platform/atomic_file.h"

namespace orbidex::vprinter {

namespace {

// Keeps printable ASCII except '%' and writes any other byte as '%' plus two hex digits, so a
// newline inside a value cannot end its line in the file. A newline (0x0A) becomes "%0A" and "5%"
// becomes "5%25". The loop variable is unsigned so that c >> 4 stays within 0 to 15, a valid index
// into kHex, for bytes above 0x7F too.
std::string Escape(std::string_view value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (c < 0x20 || c > 0x7E || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Returns -1 for a character that is not a hex digit, which lets Unescape tell it from the digit
// 0. Lower case is accepted although Escape writes upper case.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses Escape and cannot fail: a '%' without two hex digits after it is kept as an ordinary
// character. "%41" gives "A", while "50%" and "%G1" come back unchanged.
std::string Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            int hi = HexValue(value[i + 1]);
            int lo = HexValue(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits; the loop's own increment passes the '%'. Decoded bytes are
                // not scanned again, so "%2541" gives "%41" and not "A".
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// Lives as long as the program, because the const Section() hands out a reference to it for an
// absent name.
const StateSection kEmptySection;

// Ties a key in the file to a bool member, so that one table row serves both saving and loading.
template <class T>
struct BoolField {
    const char* key;
    bool T::*member;
};

// The key strings are part of the file format: after renaming one, Load no longer finds the entry
// in existing files and the field keeps its current value.
constexpr BoolField<PrinterState> kStateFlags[] = {
    {"mit", &PrinterState::mit},
    {"fiscal_day_open", &PrinterState::fiscalDayOpen},
    {"document_after_z", &PrinterState::documentAfterZ},
    {"z_pending", &PrinterState::zPending},
    {"z_done_today", &PrinterState::zDoneToday},
    {"document_open", &PrinterState::documentOpen},
    {"transport_mode", &PrinterState::transportMode},
    {"pre_sale", &PrinterState::preSale},
};

// The "opt." prefix, like "cond." below, keeps these keys apart from the printer's own, since all
// three tables are written to the same section.
constexpr BoolField<PrintOptions> kOptionFlags[] = {
    {"opt.daylight_saving", &PrintOptions::daylightSaving},
    {"opt.iss_discount", &PrintOptions::issDiscount},
    {"opt.one_line_description", &PrintOptions::oneLineDescription},
    {"opt.quantity_zeros", &PrintOptions::quantityZeros},
    {"opt.value_zeros", &PrintOptions::valueZeros},
    {"opt.additional_coupon", &PrintOptions::additionalCoupon},
    {"opt.voucher_footer", &PrintOptions::voucherFooter},
    {"opt.early_header", &PrintOptions::earlyHeader},
};

constexpr BoolField<Conditions> kConditionFlags[] = {
    {"cond.mf_absent", &Conditions::mfAbsent},
    {"cond.mfd_absent", &Conditions::mfdAbsent},
    {"cond.mf_failed", &Conditions::mfFailed},
    {"cond.mfd_failed", &Conditions::mfdFailed},
    {"cond.mfd_not_initialised", &Conditions::mfdNotInitialised},
    {"cond.mf_disconnected", &Conditions::mfDisconnected},
    {"cond.mfd_disconnected", &Conditions::mfdDisconnected},
    {"cond.mt_inconsistent", &Conditions::mtInconsistent},
    {"cond.clock_error", &Conditions::clockError},
    {"cond.header_damaged", &Conditions::headerDamaged},
    {"cond.battery_exhausted", &Conditions::batteryExhausted},
    {"cond.cabinet_violated", &Conditions::cabinetViolated},
    {"cond.cabinet_open", &Conditions::cabinetOpen},
    {"cond.blocked", &Conditions::blocked},
    {"cond.clock_adjust_waiting", &Conditions::clockAdjustWaiting},
    {"cond.attention", &Conditions::attention},
    {"cond.paper_end", &Conditions::paperEnd},
    {"cond.paper_near_end", &Conditions::paperNearEnd},
    {"cond.drawer_open", &Conditions::drawerOpen},
    {"cond.cheque_inserted", &Conditions::chequeInserted},
    {"cond.slip_inserted", &Conditions::slipInserted},
    {"cond.thermal_cover_open", &Conditions::thermalCoverOpen},
    {"cond.impact_cover_open", &Conditions::impactCoverOpen},
};

// N is deduced from the table, so an added row is saved without any change here.
template <class T, size_t N>
void SaveFlags(const BoolField<T> (&fields)[N], const T& object, StateSection& out) {
    for (const auto& f : fields) out.SetBool(f.key, object.*f.member);
}

// Passes the member's current value as the fallback, so a missing or malformed flag leaves it as
// it was.
template <class T, size_t N>
void LoadFlags(const BoolField<T> (&fields)[N], T& object, const StateSection& in) {
    for (const auto& f : fields) object.*f.member = in.GetBool(f.key, object.*f.member);
}

}  // namespace

std::string StateSection::Get(const std::string& key, std::string fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

int64_t StateSection::GetInt(const std::string& key, int64_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string& text = it->second;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be consumed, so "12x", an empty value, a leading space or '+', and a
    // number too large for int64_t all give the fallback.
    if (ec != std::errc() || end != text.data() + text.size()) return fallback;
    return value;
}

// Accepts exactly the "1" and "0" that SetBool writes; "true" or "01" gives the fallback.
bool StateSection::GetBool(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->second == "1") return true;
    if (it->second == "0") return false;
    return fallback;
}

// Unlike the non-const overload, which inserts a missing section, this leaves the map unchanged.
// Both arms of the conditional are const lvalues of one type, so the result refers to the stored
// object and not to a temporary.
const StateSection& StateFile::Section(const std::string& name) const {
    auto it = sections_.find(name);
    return it == sections_.end() ? kEmptySection : it->second;
}

// Both maps are sorted, so equal states give identical text. Only values are escaped: a section
// name or key must not contain a newline, and a key must not contain '=' or start with '#', or
// Parse would read it differently.
std::string StateFile::Format() const {
    std::string out = "# orbidex-vprinter state\n";
    for (const auto& [name, section] : sections_) {
        out += "\n[" + name + "]\n";
        for (const auto& [key, value] : section.Values()) out += key + "=" + Escape(value) + "\n";
    }
    return out;
}

// Goes through the text once, with current pointing at the section being filled. That pointer
// survives the adding of sections because std::map does not move its elements. A repeated header
// resumes the earlier section, and a repeated key takes the last value.
StateFile StateFile::Parse(std::string_view text) {
    StateFile file;
    StateSection* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline ends at the end of the text; pos then lands past it and
        // the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Accepts CRLF files. No data is lost, since Escape stores a '\r' that belongs to a value
        // as "%0D".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            current = &file.Section(std::string(line.substr(1, line.size() - 2)));
            continue;
        }
        size_t eq = line.find('=');
        // The first '=' splits the line, so "a=b=c" sets a to "b=c"; a line with an empty key is
        // dropped.
        if (current == nullptr || eq == std::string_view::npos || eq == 0) continue;
        current->Set(std::string(line.substr(0, eq)), Unescape(line.substr(eq + 1)));
    }
    return file;
}

bool StateFile::Write(const std::string& path, std::string* error) const {
    return WriteFileAtomically(path, Format(), error);
}

bool StateFile::Read(const std::string& path, StateFile& out, std::string* error) {
    // Refuses a FIFO or a device at once instead of waiting on it.
    std::string text;
    if (!ReadWholeFile(path, text, error)) return false;
    // Reached only after a successful read, so a failure leaves out untouched; on success its
    // former sections are all replaced.
    out = Parse(text);
    return true;
}

void PrinterState::Save(StateSection& out) const {
    out.SetInt("model", model);
    out.SetInt("firmware", firmware);
    out.Set("firmware_date", firmwareDate);
    out.Set("serial", serial);
    out.SetInt("ecf", ecfNumber);
    out.Set("uf", uf);
    out.SetInt("port_type", portType);
    out.SetInt("speed", speed);
    out.SetInt("pending_speed", pendingSpeed);
    out.SetInt("clock_offset", clockOffsetSeconds);
    out.SetInt("last_mf_record", lastMfRecordTime);
    out.SetInt("coo", coo);
    out.SetInt("cro", cro);
    out.SetInt("crz", crz);
    out.Set("owner_cnpj", ownerCnpj);
    out.Set("owner_ie", ownerIe);
    out.Set("owner_im", ownerIm);
    out.Set("currency_symbol", currencySymbol);
    out.SetInt("quantity_decimals", quantityDecimals);
    out.SetInt("value_decimals", valueDecimals);
    out.SetInt("mfd_capacity", mfdCapacity);
    out.SetInt("mfd_used", mfdUsed);

    SaveFlags(kStateFlags, *this, out);
    SaveFlags(kOptionFlags, options, out);
    SaveFlags(kConditionFlags, conditions, out);
    const PrintOptions& o = options;
    // Stored as a one-character string, the length Load checks for.
    out.Set("opt.guillotine", std::string(1, o.guillotine));
    out.SetInt("opt.document_separation", o.documentSeparation);
    out.SetInt("opt.guillotine_line", o.guillotineLine);
    out.SetInt("opt.unbound_payments", o.unboundPayments);
    out.Set("opt.calculation", std::string(1, o.calculation));
}

// Gives each field its own current value as the fallback, so call it on an object that already
// holds the wanted defaults. A text entry that is present but empty does replace the field: "uf="
// clears uf.
void PrinterState::Load(const StateSection& in) {
    model = static_cast<int>(in.GetInt("model", model));
    firmware = static_cast<int>(in.GetInt("firmware", firmware));
    firmwareDate = in.Get("firmware_date", firmwareDate);
    serial = in.Get("serial", serial);
    ecfNumber = static_cast<int>(in.GetInt("ecf", ecfNumber));
    uf = in.Get("uf", uf);
    portType = static_cast<int>(in.GetInt("port_type", portType));
    speed = static_cast<int>(in.GetInt("speed", speed));
    pendingSpeed = static_cast<int>(in.GetInt("pending_speed", pendingSpeed));
    clockOffsetSeconds = in.GetInt("clock_offset", clockOffsetSeconds);
    lastMfRecordTime = in.GetInt("last_mf_record", lastMfRecordTime);
    coo = static_cast<int>(in.GetInt("coo", coo));
    cro = static_cast<int>(in.GetInt("cro", cro));
    crz = static_cast<int>(in.GetInt("crz", crz));
    ownerCnpj = in.Get("owner_cnpj", ownerCnpj);
    ownerIe = in.Get("owner_ie", ownerIe);
    ownerIm = in.Get("owner_im", ownerIm);
    currencySymbol = in.Get("currency_symbol", currencySymbol);
    quantityDecimals = static_cast<int>(in.GetInt("quantity_decimals", quantityDecimals));
    valueDecimals = static_cast<int>(in.GetInt("value_decimals", valueDecimals));
    mfdCapacity = static_cast<uint32_t>(in.GetInt("mfd_capacity", mfdCapacity));
    mfdUsed = static_cast<uint32_t>(in.GetInt("mfd_used", mfdUsed));

    LoadFlags(kStateFlags, *this, in);
    LoadFlags(kOptionFlags, options, in);
    LoadFlags(kConditionFlags, conditions, in);
    PrintOptions& o = options;
    std::string g = in.Get("opt.guillotine");
    // An absent entry reads as an empty string, so it fails this length test and the current
    // character stays.
    if (g.size() == 1) o.guillotine = g[0];
    o.documentSeparation =
        static_cast<int>(in.GetInt("opt.document_separation", o.documentSeparation));
    o.guillotineLine = static_cast<int>(in.GetInt("opt.guillotine_line", o.guillotineLine));
    o.unboundPayments = static_cast<int>(in.GetInt("opt.unbound_payments", o.unboundPayments));
    std::string calc = in.Get("opt.calculation");
    if (calc.size() == 1) o.calculation = calc[0];
}

}  // namespace orbidex::vprinter
