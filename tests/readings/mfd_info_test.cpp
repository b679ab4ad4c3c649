// The detail-tape memory labels of the reports screen and the request ranges of the readings.
#include <gtest/gtest.h>

#include "readings/mfd_info.h"
#include "readings/reading_request.h"

namespace orbidex {
namespace {

TEST(MfdInfo, LabelsFromRegisters) {
    // The register counts the free part in hundredths of a percent, so the used part is 10000 -
    // 9850 = 150, shown as 1,50%. An empty memory reads 10000 and a full one 0.
    EXPECT_EQ(MfdOccupancyText("09850"), "1,50%");
    EXPECT_EQ(MfdOccupancyText("10000"), "0,00%");
    EXPECT_EQ(MfdOccupancyText("12000"), "0,00%");  // over 100 counts as 100
    EXPECT_EQ(MfdOccupancyText("00000"), "100,00%");
    EXPECT_EQ(MfdOccupancyText("9"), "");  // the time-out filler is no value
    EXPECT_EQ(MfdCapacityText("04000000"), "64MB");
    // Here 131071 + 65537 = 196608, which is below one megabyte and rounds down to 0.
    EXPECT_EQ(MfdCapacityText("0001FFFF"), "0MB");
    // This is the smallest value that gives 1MB: 983039 + 65537 is exactly 1048576.
    EXPECT_EQ(MfdCapacityText("000EFFFF"), "1MB");  // (n + 65537) / 1048576
    EXPECT_EQ(MfdCapacityText("0400ZZ00"), "");
    // Only the first eight characters are kept; whatever follows them in the register is dropped
    // before the H.
    EXPECT_EQ(MfdPointerText("0000A3F0xx"), "0000A3F0H");
}

// Both range functions deliver six-character limits, but their input differs: the fiscal memory
// takes four digits and pads them, 0001 to 000001, while the detail tape refuses 00025 for not
// having six. Zero is refused by both, and equal limits are allowed.
TEST(ReadingRequest, RangesAndTheirMessages) {
    // The fields are day, month, year. 29 February is missing in 2011 but exists in 2012, so the
    // same day tests both outcomes.
    const CalendarDate jan1{1, 1, 2011}, mar2{2, 3, 2011}, feb29{29, 2, 2011}, leap{29, 2, 2012};
    struct Case {
        bool fiscalMemory;
        bool byNumber;
        const char* first;
        const char* last;
        CalendarDate from, to;
        std::string error;
        const char* start;
        const char* end;
    } cases[] = {
        {true, true, "0001", "2029", {}, {}, "", "000001", "002029"},
        {true, true, "0005", "0004", {}, {}, kRangeEndBeforeStartText, "", ""},
        {true, true, "0000", "0004", {}, {}, kRangeBadCrzText, "", ""},
        {true, true, "01  ", "0004", {}, {}, kRangeBadCrzText, "", ""},
        {true, false, "", "", jan1, mar2, "", "010111", "020311"},
        {true, false, "", "", mar2, jan1, kRangeEndBeforeStartText, "", ""},
        {true, false, "", "", jan1, feb29, kRangeBadDateText, "", ""},
        {false, false, "", "", leap, leap, "", "290212", "290212"},
        {false, true, "000010", "000250", {}, {}, "", "000010", "000250"},
        {false, true, "000000", "000250", {}, {}, kRangeBadCooText, "", ""},
        {false, true, "000010", "00025", {}, {}, kRangeBadCooText, "", ""},
        {false, true, "000251", "000250", {}, {}, kRangeEndBeforeStartText, "", ""},
    };
    for (const Case& c : cases) {
        // A fresh range for each case shows that a refused request leaves both limits empty.
        ReadingRange range;
        std::string error =
            c.fiscalMemory ? FiscalMemoryRange(c.byNumber, c.first, c.last, c.from, c.to, range)
                           : DetailTapeRange(c.byNumber, c.first, c.last, c.from, c.to, range);
        EXPECT_EQ(error, c.error) << c.first << "-" << c.last;
        EXPECT_EQ(range.start, c.start);
        EXPECT_EQ(range.end, c.end);
    }
}

}  // namespace
}  // namespace orbidex
