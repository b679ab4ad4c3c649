#include "vprinter/printer_state.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orbidex::vprinter {

namespace {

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

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            int hi = HexValue(value[i + 1]);
            int lo = HexValue(value[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

const StateSection kEmptySection;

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
    if (ec != std::errc() || end != text.data() + text.size()) return fallback;
    return value;
}

bool StateSection::GetBool(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->second == "1") return true;
    if (it->second == "0") return false;
    return fallback;
}

const StateSection& StateFile::Section(const std::string& name) const {
    auto it = sections_.find(name);
    return it == sections_.end() ? kEmptySection : it->second;
}

std::string StateFile::Format() const {
    std::string out = "# orbidex-vprinter state\n";
    for (const auto& [name, section] : sections_) {
        out += "\n[" + name + "]\n";
        for (const auto& [key, value] : section.Values()) out += key + "=" + Escape(value) + "\n";
    }
    return out;
}

StateFile StateFile::Parse(std::string_view text) {
    StateFile file;
    StateSection* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            current = &file.Section(std::string(line.substr(1, line.size() - 2)));
            continue;
        }
        size_t eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos || eq == 0) continue;
        current->Set(std::string(line.substr(0, eq)), Unescape(line.substr(eq + 1)));
    }
    return file;
}

bool StateFile::Write(const std::string& path, std::string* error) const {
    std::string temp = path + ".tmp." + std::to_string(getpid());
    std::string text = Format();
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        if (error) *error = temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    int savedErrno = errno;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        if (error) *error = temp + ": " + std::strerror(savedErrno ? savedErrno : errno);
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool StateFile::Read(const std::string& path, StateFile& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = Parse(text.str());
    return true;
}

void PrinterState::Save(StateSection& out) const {
    out.SetInt("model", model);
    out.SetInt("firmware", firmware);
    out.Set("firmware_date", firmwareDate);
    out.Set("serial", serial);
    out.SetInt("ecf", ecfNumber);
    out.SetInt("port_type", portType);
    out.SetInt("speed", speed);
    out.SetInt("pending_speed", pendingSpeed);
    out.SetBool("mit", mit);
    out.SetBool("fiscal_day_open", fiscalDayOpen);
    out.SetBool("document_after_z", documentAfterZ);
    out.SetBool("z_pending", zPending);
    out.SetBool("z_done_today", zDoneToday);
    out.SetBool("document_open", documentOpen);
    out.SetBool("transport_mode", transportMode);
    out.SetBool("pre_sale", preSale);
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

    const PrintOptions& o = options;
    out.SetBool("opt.daylight_saving", o.daylightSaving);
    out.SetBool("opt.iss_discount", o.issDiscount);
    out.SetBool("opt.one_line_description", o.oneLineDescription);
    out.SetBool("opt.quantity_zeros", o.quantityZeros);
    out.SetBool("opt.value_zeros", o.valueZeros);
    out.Set("opt.guillotine", std::string(1, o.guillotine));
    out.SetBool("opt.additional_coupon", o.additionalCoupon);
    out.SetBool("opt.voucher_footer", o.voucherFooter);
    out.SetBool("opt.early_header", o.earlyHeader);
    out.SetInt("opt.document_separation", o.documentSeparation);
    out.SetInt("opt.guillotine_line", o.guillotineLine);
    out.SetInt("opt.unbound_payments", o.unboundPayments);
    out.Set("opt.calculation", std::string(1, o.calculation));

    const Conditions& c = conditions;
    out.SetBool("cond.mf_absent", c.mfAbsent);
    out.SetBool("cond.mfd_absent", c.mfdAbsent);
    out.SetBool("cond.mf_failed", c.mfFailed);
    out.SetBool("cond.mfd_failed", c.mfdFailed);
    out.SetBool("cond.mfd_not_initialised", c.mfdNotInitialised);
    out.SetBool("cond.mf_disconnected", c.mfDisconnected);
    out.SetBool("cond.mfd_disconnected", c.mfdDisconnected);
    out.SetBool("cond.mt_inconsistent", c.mtInconsistent);
    out.SetBool("cond.clock_error", c.clockError);
    out.SetBool("cond.header_damaged", c.headerDamaged);
    out.SetBool("cond.battery_exhausted", c.batteryExhausted);
    out.SetBool("cond.cabinet_violated", c.cabinetViolated);
    out.SetBool("cond.cabinet_open", c.cabinetOpen);
    out.SetBool("cond.blocked", c.blocked);
    out.SetBool("cond.clock_adjust_waiting", c.clockAdjustWaiting);
    out.SetBool("cond.attention", c.attention);
    out.SetBool("cond.paper_end", c.paperEnd);
    out.SetBool("cond.paper_near_end", c.paperNearEnd);
    out.SetBool("cond.drawer_open", c.drawerOpen);
    out.SetBool("cond.cheque_inserted", c.chequeInserted);
    out.SetBool("cond.slip_inserted", c.slipInserted);
    out.SetBool("cond.thermal_cover_open", c.thermalCoverOpen);
    out.SetBool("cond.impact_cover_open", c.impactCoverOpen);
}

void PrinterState::Load(const StateSection& in) {
    model = static_cast<int>(in.GetInt("model", model));
    firmware = static_cast<int>(in.GetInt("firmware", firmware));
    firmwareDate = in.Get("firmware_date", firmwareDate);
    serial = in.Get("serial", serial);
    ecfNumber = static_cast<int>(in.GetInt("ecf", ecfNumber));
    portType = static_cast<int>(in.GetInt("port_type", portType));
    speed = static_cast<int>(in.GetInt("speed", speed));
    pendingSpeed = static_cast<int>(in.GetInt("pending_speed", pendingSpeed));
    mit = in.GetBool("mit", mit);
    fiscalDayOpen = in.GetBool("fiscal_day_open", fiscalDayOpen);
    documentAfterZ = in.GetBool("document_after_z", documentAfterZ);
    zPending = in.GetBool("z_pending", zPending);
    zDoneToday = in.GetBool("z_done_today", zDoneToday);
    documentOpen = in.GetBool("document_open", documentOpen);
    transportMode = in.GetBool("transport_mode", transportMode);
    preSale = in.GetBool("pre_sale", preSale);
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

    PrintOptions& o = options;
    o.daylightSaving = in.GetBool("opt.daylight_saving", o.daylightSaving);
    o.issDiscount = in.GetBool("opt.iss_discount", o.issDiscount);
    o.oneLineDescription = in.GetBool("opt.one_line_description", o.oneLineDescription);
    o.quantityZeros = in.GetBool("opt.quantity_zeros", o.quantityZeros);
    o.valueZeros = in.GetBool("opt.value_zeros", o.valueZeros);
    std::string g = in.Get("opt.guillotine");
    if (g.size() == 1) o.guillotine = g[0];
    o.additionalCoupon = in.GetBool("opt.additional_coupon", o.additionalCoupon);
    o.voucherFooter = in.GetBool("opt.voucher_footer", o.voucherFooter);
    o.earlyHeader = in.GetBool("opt.early_header", o.earlyHeader);
    o.documentSeparation =
        static_cast<int>(in.GetInt("opt.document_separation", o.documentSeparation));
    o.guillotineLine = static_cast<int>(in.GetInt("opt.guillotine_line", o.guillotineLine));
    o.unboundPayments = static_cast<int>(in.GetInt("opt.unbound_payments", o.unboundPayments));
    std::string calc = in.Get("opt.calculation");
    if (calc.size() == 1) o.calculation = calc[0];

    Conditions& c = conditions;
    c.mfAbsent = in.GetBool("cond.mf_absent", c.mfAbsent);
    c.mfdAbsent = in.GetBool("cond.mfd_absent", c.mfdAbsent);
    c.mfFailed = in.GetBool("cond.mf_failed", c.mfFailed);
    c.mfdFailed = in.GetBool("cond.mfd_failed", c.mfdFailed);
    c.mfdNotInitialised = in.GetBool("cond.mfd_not_initialised", c.mfdNotInitialised);
    c.mfDisconnected = in.GetBool("cond.mf_disconnected", c.mfDisconnected);
    c.mfdDisconnected = in.GetBool("cond.mfd_disconnected", c.mfdDisconnected);
    c.mtInconsistent = in.GetBool("cond.mt_inconsistent", c.mtInconsistent);
    c.clockError = in.GetBool("cond.clock_error", c.clockError);
    c.headerDamaged = in.GetBool("cond.header_damaged", c.headerDamaged);
    c.batteryExhausted = in.GetBool("cond.battery_exhausted", c.batteryExhausted);
    c.cabinetViolated = in.GetBool("cond.cabinet_violated", c.cabinetViolated);
    c.cabinetOpen = in.GetBool("cond.cabinet_open", c.cabinetOpen);
    c.blocked = in.GetBool("cond.blocked", c.blocked);
    c.clockAdjustWaiting = in.GetBool("cond.clock_adjust_waiting", c.clockAdjustWaiting);
    c.attention = in.GetBool("cond.attention", c.attention);
    c.paperEnd = in.GetBool("cond.paper_end", c.paperEnd);
    c.paperNearEnd = in.GetBool("cond.paper_near_end", c.paperNearEnd);
    c.drawerOpen = in.GetBool("cond.drawer_open", c.drawerOpen);
    c.chequeInserted = in.GetBool("cond.cheque_inserted", c.chequeInserted);
    c.slipInserted = in.GetBool("cond.slip_inserted", c.slipInserted);
    c.thermalCoverOpen = in.GetBool("cond.thermal_cover_open", c.thermalCoverOpen);
    c.impactCoverOpen = in.GetBool("cond.impact_cover_open", c.impactCoverOpen);
}

}  // namespace orbidex::vprinter
