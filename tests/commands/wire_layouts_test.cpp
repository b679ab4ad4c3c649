// Byte-exact frames of the layouts that had no byte assertion: one table, each row the frame
// a builder made and the bytes the layout gives (the check byte is the XOR of the rest).
#include <gtest/gtest.h>

#include <string>

#include "commands/fiscal.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "link/command_table.h"
#include "support/link_fixture.h"

namespace orbidex {
namespace {

// The layout's bytes followed by their check byte.
std::string WithCheck(std::string body) {
    // Starting from zero lets the first byte pass into the sum unchanged. For FS F 214 the body is
    // 1C 46 D6: 1C xor 46 is 5A, and 5A xor D6 gives the check byte 8C.
    uint8_t x = 0;
    for (char c : body) x ^= static_cast<uint8_t>(c);
    return body + static_cast<char>(x);
}

std::string Bytes(const std::optional<Frame>& frame) {
    return frame ? std::string(frame->begin(), frame->end()) : "<none>";
}

// Fills the rest of an adjustment field when a percentage takes only four digits. In FS F 223,
// "1050" plus 8 zeros is as wide as the 12-digit value in FS F 206; in FS F 220, "0500" plus 7
// zeros matches the 11 digits of FS F 238.
std::string Zeros(size_t n) {
    return std::string(n, '0');
}

// Dereferences the result unchecked, so a new row must pass letters and digits that FromLetters
// accepts, as 'A' or 'D' with 'P' or 'V' are here.
Adjustment Adjust(char action, char unit, std::string_view digits) {
    return *Adjustment::FromLetters(action, unit, digits);
}

TEST(WireLayouts, FramesByteForByte) {
    // An empty consumer still costs three FF terminators, one per text, as the FS F 215 and FS F
    // 219 rows expect.
    const ConsumerData none;
    const ConsumerData consumer{"12345678909", "Maria", "Rua A"};
    const std::string ff = "\xFF";
    // The fixed part of the ticket frame adds up to 187 bytes: 3 of head, 34 for each city, 2 for
    // the destination state, 39 for the route, 48 for the two starred pairs and the blanks between
    // them, 4 for platform, 3 for seat, 1 each for mode and category, 14 for boarding, 3
    // terminators and the check byte. originUf stays unset because this layout has no place for
    // it.
    TicketTrip trip;
    trip.originCity = "Campinas";
    trip.destinationCity = "Santos";
    trip.destinationUf = "SP";
    trip.route = "Anhanguera";
    trip.platform = "7";
    trip.seat = "12";
    trip.mode = '2';
    trip.category = '3';
    trip.boarding = "31122010235959";
    // The first eight characters of name must read "FS", the letter and a three-digit code, since
    // they are compared with the command table below; the words after them only tell rows apart.
    struct Row {
        const char* name;
        std::string frame;
        std::string expected;
    };
    // The literals are split after the command byte because a hex escape swallows the hex digits
    // that follow: "\xCC007" would be one oversized escape. The FS F 237 row must stay second from
    // the end, where the last check of this test looks for it.
    const std::vector<Row> rows = {
        {"FS C 215", Bytes(ConfigFrame(Cmd::NextItemInmetro, '1')),
         WithCheck("\x1C\x43\xD7"
                   "1")},
        {"FS C 217", Bytes(ConfigFrame(Cmd::NextItemDecimals, '4')),
         WithCheck("\x1C\x43\xD9"
                   "4")},
        {"FS C 219", Bytes(ConfigFrame(Cmd::NextItemCalculation, 'T')),
         WithCheck("\x1C\x43\xDB"
                   "T")},
        {"FS F 204", Bytes(CancelItemQuantityFrame(7, 1500)),
         WithCheck("\x1C\x46\xCC"
                   "007"
                   "0001500")},
        {"FS F 205", Bytes(ItemNumberFrame(CancelItemAdjustmentCommand('1'), 12)),
         WithCheck("\x1C\x46\xCD"
                   "012")},
        {"FS F 222", Bytes(ItemNumberFrame(CancelItemAdjustmentCommand('2'), 12)),
         WithCheck("\x1C\x46\xDE"
                   "012")},
        {"FS F 208 surcharge", Bytes(CancelSubtotalAdjustmentFrame(true, '1')),
         WithCheck("\x1C\x46\xD0"
                   "1")},
        {"FS F 208 discount", Bytes(CancelSubtotalAdjustmentFrame(false, '1')),
         WithCheck("\x1C\x46\xD0"
                   "0")},
        {"FS F 224 surcharge", Bytes(CancelSubtotalAdjustmentFrame(true, '2')),
         WithCheck("\x1C\x46\xE0"
                   "1")},
        {"FS F 224 discount", Bytes(CancelSubtotalAdjustmentFrame(false, '2')),
         WithCheck("\x1C\x46\xE0"
                   "0")},
        {"FS F 212", Bytes(OpenCreditDebitVoucherFrame(3, 1, "000042", 12345, consumer)),
         WithCheck("\x1C\x46\xD4"
                   "03"
                   "01"
                   "000042"
                   "000000012345"
                   "12345678909" +
                   ff + "Maria" + ff + "Rua A" + ff)},
        {"FS F 214", Bytes(BareFrame(Cmd::CloseVoucher)), WithCheck("\x1C\x46\xD6")},
        {"FS F 217", Bytes(BareFrame(Cmd::Reprint)), WithCheck("\x1C\x46\xD9")},
        {"FS F 232", Bytes(BareFrame(Cmd::CloseReport)), WithCheck("\x1C\x46\xE8")},
        {"FS F 215", Bytes(VoucherInstalmentCopyFrame(none)),
         WithCheck("\x1C\x46\xD7" + ff + ff + ff)},
        {"FS F 219", Bytes(OpenDocumentFrame(true, none)),
         WithCheck("\x1C\x46\xDB" + ff + ff + ff)},
        {"FS F 223 surcharge by percentage", Bytes(TotalizeFrame(Adjust('A', 'P', "1050"), '2')),
         WithCheck("\x1C\x46\xDF"
                   "2"
                   "1050" +
                   Zeros(8))},
        {"FS F 206 discount by value", Bytes(TotalizeFrame(Adjust('D', 'V', "250"), '1')),
         WithCheck("\x1C\x46\xCE"
                   "1"
                   "000000000250")},
        {"FS F 225", Bytes(AddPaymentFrame(2, 5000, "", '2')),
         WithCheck("\x1C\x46\xE1"
                   "02"
                   "000000005000" +
                   ff)},
        {"FS F 236", Bytes(CashMovementFrame(true, 1000, "TROCO")),
         WithCheck("\x1C\x46\xEC"
                   "00000001000"
                   "TROCO" +
                   ff)},
        {"FS F 220 surcharge by percentage",
         Bytes(RegisterNonFiscalFrame(3, 990, Adjust('A', 'P', "0500"))),
         WithCheck("\x1C\x46\xDC"
                   "03"
                   "00000000990"
                   "2"
                   "0500" +
                   Zeros(7))},
        {"FS F 237", Bytes(OpenTicketFrame(trip, consumer)),
         WithCheck("\x1C\x46\xED" + std::string("Campinas") + std::string(26, ' ') + "Santos" +
                   std::string(28, ' ') + "SP" + "Anhanguera" + std::string(29, ' ') + "**" +
                   std::string(44, ' ') + "**" + "7   " + "12 " + "2" + "3" + "31122010235959" +
                   "12345678909" + ff + "Maria" + ff + "Rua A" + ff)},
        {"FS F 238 discount by value",
         Bytes(SellTicketItemFrame("01", 3500, Adjust('D', 'V', "100"), "PASSAGEM")),
         WithCheck("\x1C\x46\xEE"
                   "01"
                   "00003500"
                   "1"
                   "00000000100"
                   "PASSAGEM" +
                   ff)},
    };
    // EXPECT lets the loop go on, so one wrong layout does not hide the others.
    for (const Row& row : rows) EXPECT_EQ(row.frame, row.expected) << row.name;
    // The command table's row of each frame: the head the row is named by, and the fixed
    // length by which the virtual printer frames it.
    for (const Row& row : rows) {
        // The lookup uses the bytes the builder made, not the row's name, so a wrong command byte
        // shows up as another command or as none. The ASSERT has to come before the pointer is
        // used.
        const CommandInfo* command = FindCommand(row.frame);
        ASSERT_NE(command, nullptr) << row.name;
        // For "FS F 223 surcharge by percentage" the first eight characters are "FS F 223", which
        // must equal the letter F and the code 223 (DF in the frame).
        EXPECT_EQ(std::string(row.name).substr(0, 8),
                  std::string("FS ") + command->letter + " " + std::to_string(command->code))
            << row.name;
        // A zero frameLength gives no length to compare, so such rows are checked by their bytes
        // and code alone.
        if (command->frameLength != 0) {
            EXPECT_EQ(row.frame.size(), command->frameLength) << row.name;
        }
    }
    // The whole ticket opening: 187 bytes plus the three texts.
    EXPECT_EQ(rows[rows.size() - 2].frame.size(), 187u + 11 + 5 + 5);
}

class SpeedChangeFrame : public test::LinkTest {};

// The frames are taken from what the peer received, because the speed code is picked inside
// ChangeSpeed and not handed to a builder.
TEST_F(SpeedChangeFrame, EverySpeedCode) {
    Open(57600);
    struct Case {
        int speed;
        char code;
    };
    // The 14400 row expects a zero byte in the code's place, with the frame as long as the others.
    const Case cases[] = {{9600, '9'},   {19200, '6'},  {38400, '7'}, {57600, '5'},
                          {115200, '8'}, {230400, '3'}, {14400, '\0'}};
    for (const Case& c : cases) {
        // A refusal, so no success box and no wait for a power cycle.
        peer.QueueReply(
            ":00014"
            "00\xD5");
        EXPECT_FALSE(ChangeSpeed(c.speed));
    }
    // The loop below indexes the received frames by case with no bounds check, so the test must
    // stop here if fewer than seven have come.
    ASSERT_TRUE(peer.WaitForFrames(std::size(cases)));
    const auto frames = peer.Frames();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Appending the code as a char keeps the zero byte of the 14400 case, which would end the
        // text if it were part of a C string. For 9600 the check byte is B3: 1C, 43 and D5 give
        // 8A, '9' turns that into B3, and the four '0' cancel out.
        const std::string body = std::string("\x1C\x43\xD5") + cases[i].code + "0000";
        EXPECT_EQ(std::string(frames[i].begin(), frames[i].end()), WithCheck(body))
            << cases[i].speed;
    }
}

}  // namespace
}  // namespace orbidex
