/*
 * Fills one JSON object with fixed keys from a programming snapshot, and builds such a snapshot
 * from a configuration record. A file therefore takes two steps, SnapshotFromRecord and then
 * ProgrammingJson with the File source, while a snapshot read from the printer goes straight to
 * the second. The source argument matters because some snapshot fields are plain values that
 * cannot show they were never read; the optional ones speak for themselves. Neither function keeps
 * state, and both return their result by value.
 */
#include "cli/programming_json.h"

#include <cstdio>

#include "platform/encoding.h"
#include "platform/text.h"

namespace orbidex::cli {

nlohmann::json ProgrammingJson(const ProgrammingSnapshot& s, ProgrammingSource source) {
    using nlohmann::json;
    // Decides whether the plain printer-only fields are written or become null. Without it a file
    // would show default values as if they had been read.
    const bool printer = source == ProgrammingSource::Printer;
    // What only a printer tells.
    auto read = [printer](json value) { return printer ? value : json(); };
    // Absent values are written as null and their keys kept, so a consumer finds the same
    // top-level keys whatever the source.
    json doc = json::object();
    doc["ecf_number"] = s.ecfNumber;
    if (s.clock) {
        // The pattern gives 19 characters, such as 01/02/2011 03:04:05, day first; snprintf stops
        // at the buffer's end if a field is wider.
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", s.clock->day,
                      s.clock->month, s.clock->year, s.clock->hour, s.clock->minute,
                      s.clock->second);
        doc["clock"] = text;
    } else {
        doc["clock"] = nullptr;
    }
    if (s.taxRates) {
        json rates = json::array();
        for (size_t i = 0; i < s.taxRates->size(); ++i) {
            const TaxRate& t = (*s.taxRates)[i];
            // The index counts from 1, as do the other tables here. A rate stays text: "////"
            // marks an unprogrammed slot, which is still listed, with "programmed" false.
            rates.push_back({{"index", i + 1},
                             {"kind", t.isServiceTax ? "ISS" : "ICMS"},
                             {"rate", t.rate},
                             {"programmed", t.rate != "////"}});
        }
        doc["tax_rates"] = rates;
    } else {
        doc["tax_rates"] = nullptr;
    }
    json payments = json::array();
    // Rows without a description are left out, but the others keep their table position: with only
    // rows 1 and 3 filled, the array has two items with index 1 and 3. Use "index", not the array
    // position, to address a method.
    for (size_t i = 0; i < s.paymentMethods.size(); ++i)
        if (!s.paymentMethods[i].description.empty())
            payments.push_back({{"index", i + 1},
                                {"name", s.paymentMethods[i].description},
                                {"bound", s.paymentMethods[i].bound}});
    doc["payment_methods"] = payments;
    // The printer pads a name with blanks: an all-blank one is an empty row.
    auto names = [](const NameTable& table) {
        json items = json::array();
        for (size_t i = 0; i < table.size(); ++i) {
            const std::string name = TrimTrailingBlanks(table[i]);
            if (!name.empty()) items.push_back({{"index", i + 1}, {"name", name}});
        }
        return items;
    };
    doc["management_reports"] = names(s.reportNames);
    doc["vouchers"] = names(s.voucherNames);
    doc["application_name"] = s.applicationName;
    doc["currency"] = {{"singular", s.currencyNames.singular},
                       {"plural", s.currencyNames.plural},
                       {"fraction_singular", s.currencyNames.fractionSingular},
                       {"fraction_plural", s.currencyNames.fractionPlural},
                       {"symbol", read(s.currencySymbol)}};
    doc["store_identification"] = s.storeIdentification;
    doc["operator"] = read(s.operatorName);
    doc["decimals"] = printer ? json{{"quantity", s.decimals.quantity}, {"value", s.decimals.value}}
                              : json();
    const ProgrammingOptions& o = s.options;
    doc["options"] = {{"daylight_saving", read(o.daylightSaving)},
                      {"iss_discount", o.issDiscount},
                      {"one_line_description", o.oneLineDescription},
                      {"quantity_zeros", o.quantityZeros},
                      {"value_third_zero", o.valueThirdZero},
                      {"guillotine", o.guillotine.on},
                      {"partial_cut", o.guillotine.partialCut},
                      {"header_in_advance", o.headerInAdvance},
                      {"truncation", read(o.truncation)}};
    doc["document_lines"] = {{"separation", s.documentLines.separation},
                             {"guillotine_lines", s.documentLines.guillotineLines}};
    doc["transport_mode"] = read(s.transportMode);
    // The character is wrapped in a one-character string because the JSON library would store a
    // bare char as a number: 'A' would come out as 65.
    doc["emulation"] = s.emulation ? json(std::string(1, *s.emulation)) : json();
    // Here zero, not an empty optional, means that there is no code page.
    doc["code_page"] = s.codePage ? json(std::string(1, s.codePage)) : json();
    doc["header"] = {{"company_name", s.header.companyName},
                     {"trade_name", s.header.tradeName},
                     {"address", s.header.address}};
    if (s.logo) {
        // Any status other than the three tested ends as "line_down", so a new Status value needs
        // its own branch here.
        const char* status = s.logo->status == LogoReadBack::Status::Ok        ? "ok"
                             : s.logo->status == LogoReadBack::Status::NoLogo  ? "no_logo"
                             : s.logo->status == LogoReadBack::Status::Timeout ? "timeout"
                                                                               : "line_down";
        // Only the size of the image data is reported, not the data itself.
        doc["logo"] = {
            {"status", status}, {"bytes", s.logo->data.size()}, {"truncated", s.logo->truncated}};
    } else {
        doc["logo"] = nullptr;
    }
    json failures = json::object();
    // Keyed by register; the object is empty, not null, when nothing failed.
    for (const auto& [reg, failure] : s.failures) failures[reg] = failure;
    doc["read_failures"] = failures;
    return doc;
}

ProgrammingSnapshot SnapshotFromRecord(const ConfigRecord& r) {
    // Blanks are trimmed from the wire bytes first and the rest is then decoded, so padded record
    // fields compare and print like the printer's texts.
    auto text = [](std::string_view wire) { return FromWire(TrimTrailingBlanks(wire)); };
    // The editor reads a flag byte by its low bit ('1' on, '0' off).
    auto on = [](char b) { return (static_cast<unsigned char>(b) & 1) != 0; };
    // Only what the record holds is assigned below. The other fields keep their defaults, which
    // ProgrammingJson shows as null for a file.
    ProgrammingSnapshot s;
    // Filled as a local table and then assigned whole, which makes s.taxRates present. Kind 'S'
    // marks a service tax, shown as ISS; any other byte counts as ICMS.
    TaxTable rates;
    for (size_t i = 0; i < rates.size(); ++i)
        rates[i] = {r.taxRates[i].kind == 'S', FromWire(r.taxRates[i].rate)};
    s.taxRates = rates;
    for (size_t i = 0; i < s.paymentMethods.size(); ++i)
        s.paymentMethods[i] = {text(r.payments[i].description), r.payments[i].bound == 'V'};
    // One bound serves both tables, so voucherNames and the two record arrays must be no shorter
    // than reportNames.
    for (size_t i = 0; i < s.reportNames.size(); ++i) {
        s.reportNames[i] = text(r.managementReports[i]);
        s.voucherNames[i] = text(r.vouchers[i]);
    }
    s.applicationName = text(r.applicationName);
    s.currencyNames = {text(r.currencySingular), text(r.currencyPlural),
                       text(r.fractionSingular), text(r.fractionPlural)};
    s.storeIdentification = text(r.storeId);
    s.options.issDiscount = on(r.discountOnIssqn);
    s.options.oneLineDescription = on(r.descriptionOneLine);
    s.options.quantityZeros = on(r.quantityZeros);
    s.options.valueThirdZero = on(r.valueThirdZero);
    s.options.headerInAdvance = on(r.headerInAdvance);
    // The cut type is compared with '2' and not read by its low bit: '2' is a partial cut and any
    // other byte is not.
    s.options.guillotine = {on(r.guillotine), r.cutType == '2'};
    s.documentLines = {text(r.documentSeparation), text(r.linesBeforeCut)};
    s.header = {text(r.companyName), text(r.tradeName), text(r.addressBlock)};
    s.ecfNumber = text(r.ecfNumber);
    return s;
}

}  // namespace orbidex::cli
