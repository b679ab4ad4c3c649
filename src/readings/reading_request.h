#pragma once
// The ranges of the fiscal-memory and detail-tape readings, checked before anything is asked
// of the printer: 6-character bounds ("00" + CRZ, a COO, or "ddmmyy").
#include <string>

namespace orbidex {

struct CalendarDate {
    int day = 0, month = 0, year = 0;  // year in full (2004)
};
bool IsRealDate(const CalendarDate& date);
// "ddmmyy".
std::string ShortDate(const CalendarDate& date);

struct ReadingRange {
    std::string start;
    std::string end;
};

// The messages of a bad range (UTF-8).
extern const char* const kRangeEndBeforeStartText;
extern const char* const kRangeBadDateText;
extern const char* const kRangeBadCrzText;
extern const char* const kRangeBadCooText;

// CRZ fields (four digits each, as typed) or dates; empty on success, else the message.
std::string FiscalMemoryRange(bool byCrz, const std::string& crzFirst, const std::string& crzLast,
                              const CalendarDate& from, const CalendarDate& to, ReadingRange& out);
// COO fields (six digits each, sent as typed, 000001 to 999999) or dates.
std::string DetailTapeRange(bool byCoo, const std::string& cooFirst, const std::string& cooLast,
                            const CalendarDate& from, const CalendarDate& to, ReadingRange& out);

}  // namespace orbidex
