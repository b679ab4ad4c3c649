// The fiscal day: the X and Z reports and the day totals they print.
#include "vprinter/module_fiscal_parts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

namespace orbidex::vprinter::fiscal {

// Builds the totals block shared by both reports. The opening grand total is derived, not stored:
// grandTotal 500000 with daySales 20000 prints 4800,00. ZReport must therefore call this before it
// zeroes the day.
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
    // Begin opens the fiscal day only for fiscal documents, and this report is issued as a
    // non-fiscal one, so the day is opened here.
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
    // CanStart is not used, as it would refuse with 088 while a Z is pending, and this report is
    // what ends that state.
    if (s.doc != Doc::None) return Error("145");
    if (d.substr(0, 6) != ShortDate(Now())) return Error("067");
    if (ps.zDoneToday) return Error("089");
    ++ps.crz;
    FiscalMemoryRecord record;
    record.crz = ps.crz;
    // Begin raises the COO further down, so the report's own number is one above the current one.
    record.coo = ps.coo + 1;
    record.cro = ps.cro;
    record.time = Now();
    record.grandTotal = s.grandTotal;
    record.daySales = s.daySales;
    record.dayCancellations = s.dayCancellations;
    record.dayDiscounts = s.dayDiscounts;
    ps.zPending = false;  // the pending Z is this one
    Begin(Doc::Report, DocZReport, "REDUCAO Z", false);
    // dayOpened is yyyymmdd: 20310405 splits into 05, 04 and 2031. With no day opened, today's
    // date is printed.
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
    // RefreshDay derives zDoneToday from this day; without it the flag set below would be lost at
    // the next Begin.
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

}  // namespace orbidex::vprinter::fiscal
