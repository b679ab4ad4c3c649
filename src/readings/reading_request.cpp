/*
 * Checks the bounds typed for a reading and turns them into six-character text. Both range
 * functions share DateRange for dates and differ in the width of their counters. An empty string
 * means success and `out` is written only then, so callers must test the result before they use
 * the range.
 */
#include "readings/reading_request.h"

#include <algorithm>
#include <cstdio>

namespace orbidex {
namespace {

bool Digits(const std::string& text, size_t width) {
    return text.size() == width &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number that sorts in calendar order: 5 March 2004 gives 20040305. The "ddmmyy" text would not
// do, as "311203" sorts after "010104".
long DateKey(const CalendarDate& d) {
    return d.year * 10000L + d.month * 100L + d.day;
}

std::string DateRange(const CalendarDate& from, const CalendarDate& to, ReadingRange& out) {
    // The two-digit year of the request covers 2000 to 2099.
    for (const CalendarDate* d : {&from, &to})
        if (!IsRealDate(*d) || d->year < 2000 || d->year > 2099) return kRangeBadDateText;
    if (DateKey(to) < DateKey(from)) return kRangeEndBeforeStartText;
    out = {ShortDate(from), ShortDate(to)};
    return {};
}

}  // namespace

const char* const kRangeEndBeforeStartText =
    "Período de leitura inválido: o fim vem antes do início.";
const char* const kRangeBadDateText = "Data inválida no período de leitura!";
const char* const kRangeBadCrzText = "CRZ inválido: use quatro dígitos, de 0001 a 9999.";
const char* const kRangeBadCooText = "COO inválido: use seis dígitos, de 000001 a 999999.";

bool IsRealDate(const CalendarDate& d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table lookup, which uses month - 1 as its index.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.year < 1) return false;
    // 2000 is a leap year by the 400 rule; 2100 is not.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int days = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
    return d.day <= days;
}

std::string ShortDate(const CalendarDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", d.day % 100, d.month % 100, d.year % 100);
    return text;
}

std::string FiscalMemoryRange(bool byCrz, const std::string& crzFirst, const std::string& crzLast,
                              const CalendarDate& from, const CalendarDate& to, ReadingRange& out) {
    if (!byCrz) return DateRange(from, to, out);
    if (!Digits(crzFirst, 4) || !Digits(crzLast, 4) || crzFirst == "0000" || crzLast == "0000")
        return kRangeBadCrzText;
    // Both bounds have four digits, so text order is numeric order. Equal bounds pass, as a range
    // of one.
    if (crzLast < crzFirst) return kRangeEndBeforeStartText;
    out = {"00" + crzFirst, "00" + crzLast};
    return {};
}

std::string DetailTapeRange(bool byCoo, const std::string& cooFirst, const std::string& cooLast,
                            const CalendarDate& from, const CalendarDate& to, ReadingRange& out) {
    if (!byCoo) return DateRange(from, to, out);
    if (!Digits(cooFirst, 6) || !Digits(cooLast, 6) || cooFirst == "000000" || cooLast == "000000")
        return kRangeBadCooText;
    // Compared as text, which is sound because both have exactly six digits.
    if (cooLast < cooFirst) return kRangeEndBeforeStartText;
    out = {cooFirst, cooLast};
    return {};
}

}  // namespace orbidex
