// Byte-exact frames of the fiscal, voucher, registration and download builders.
#include <gtest/gtest.h>

#include <string>

#include "commands/downloads.h"
#include "commands/fiscal.h"
#include "commands/registration.h"
#include "commands/vouchers.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// A plain literal passed here ends at its first NUL, so frames that contain NUL bytes are built
// from a std::string with an explicit length.
Frame Bytes(std::string_view text) {
    return Frame(text.begin(), text.end());
}

// The frame's content followed by the XOR of all of it.
Frame WithCheck(std::string_view content) {
    Frame frame = Bytes(content);
    uint8_t check = 0;
    // For 1C 46 C8 FF FF FF the value runs 1C, 5A, 92, 6D, 92, 6D, so the check byte is 6D.
    for (uint8_t b : frame) check ^= b;
    frame.push_back(check);
    return frame;
}

// Lets the tests cut fields out of a frame by offset with substr.
std::string S(const Frame& frame) {
    return std::string(frame.begin(), frame.end());
}

// The value is in hundredths of a percent: 1050 is 10.50 %.
Adjustment Percent(AdjustAction action, int64_t hundredths) {
    return Adjustment{action, AdjustUnit::Percentage, hundredths};
}

// Each of the three empty consumer texts still leaves its 0xFF terminator. The check byte is
// written out by hand here, so this frame does not depend on WithCheck.
TEST(FiscalFrames, CouponWithoutConsumerData) {
    auto frame = OpenDocumentFrame(false, {});
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (Frame{0x1C, 0x46, 0xC8, 0xFF, 0xFF, 0xFF, 0x6D}));
    // Byte 2, after the two prefix bytes, is the command: 200 (0xC8) becomes 219 when the first
    // argument is true.
    EXPECT_EQ((*OpenDocumentFrame(true, {}))[2], 219);
}

TEST(FiscalFrames, ArrozItemIs58Bytes) {
    SaleItem item;
    item.taxCode = "17";
    item.quantity = 1000;  // 1,000 with three quantity decimals
    item.unitValue = 250;
    item.oneLine = true;
    item.code = "123";
    item.unit = "kg";
    item.description = "ARROZ";
    auto frame = SellItemFrame(item);
    ASSERT_TRUE(frame);
    // 3 bytes of prefix and command, then fields of 2, 7, 8, 1, 11, 2, 14 and 3 bytes, then
    // "ARROZ" with its 0xFF and the check byte: 3 + 48 + 6 + 1 = 58. Numbers are filled with zeros
    // on the left, the code and the unit with spaces on the right.
    EXPECT_EQ(frame->size(), 58u);
    EXPECT_EQ(*frame, WithCheck("\x1C\x46\xC9"
                                "17"
                                "0001000"
                                "00000250"
                                "1"
                                "00000000000"
                                "13"
                                "123           "
                                "kg "
                                "ARROZ\xFF"));
}

// A percentage takes the four digits after the leading digit and the rest is zeros: 1050 gives
// "0", "1050" and seven zeros on an item, eight on the total. An amount fills the whole field from
// the right instead.
TEST(FiscalFrames, PercentageDiscountOnItemAndTotal) {
    SaleItem item;
    item.adjustment = Percent(AdjustAction::Discount, 1050);
    auto frame = SellItemFrame(item);
    ASSERT_TRUE(frame);
    // Offset 20 is 3 + 2 + 7 + 8, the first byte after the unit value in the item layout above.
    EXPECT_EQ(S(*frame).substr(20, 12), "010500000000");
    auto total = TotalizeFrame(Percent(AdjustAction::Discount, 1050), '1');
    ASSERT_TRUE(total);
    EXPECT_EQ(*total, WithCheck("\x1C\x46\xCE"
                                "0105000000000"));
    auto fromLetters = Adjustment::FromLetters('A', 'V', "150");
    ASSERT_TRUE(fromLetters);
    // Item 2 as "002", then "3" for the letters A and V, then 150 in eleven digits.
    EXPECT_EQ(S(*AdjustSoldItemFrame(2, *fromLetters)).substr(3, 15), "002300000000150");
}

// Kind '2' has a code of its own for every step. Kinds '5' and '1' share theirs, and '0' goes with
// them except for closing, where it takes the 226 of kind '2'.
TEST(FiscalFrames, CodeChoiceByDocumentKind) {
    struct Case {
        char kind;
        uint8_t cancelItem, payment, close, totalize, cancelDocument;
    };
    for (const Case& c : {Case{'2', 221, 225, 226, 223, 229}, Case{'5', 203, 209, 210, 206, 211},
                          Case{'1', 203, 209, 210, 206, 211}, Case{'0', 203, 209, 226, 206, 211}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ((*ItemNumberFrame(CancelItemCommand(c.kind), 7))[2], c.cancelItem);
        EXPECT_EQ((*AddPaymentFrame(1, 100, "", c.kind))[2], c.payment);
        EXPECT_EQ((*CloseDocumentFrame(false, "", 0, c.kind))[2], c.close);
        EXPECT_EQ((*TotalizeFrame({}, c.kind))[2], c.totalize);
        EXPECT_EQ((*CancelDocumentFrame(c.kind))[2], c.cancelDocument);
    }
    // 221 is 0xDD, and the item number is filled up to three digits.
    EXPECT_EQ(*ItemNumberFrame(CancelItemCommand('2'), 7), WithCheck("\x1C\x46\xDD"
                                                                     "007"));
}

TEST(FiscalFrames, PaymentWithoutTextAndClosingWithoutMessage) {
    // The payment number takes two digits and the value twelve; the empty text is only its 0xFF.
    EXPECT_EQ(*AddPaymentFrame(1, 1550, "", '1'), WithCheck("\x1C\x46\xD1"
                                                            "01"
                                                            "000000001550"
                                                            "\xFF"));
    // With 0 as the third argument three NUL bytes stand where the text's style would be. They are
    // added as a counted string because a literal would end at the first one.
    EXPECT_EQ(*CloseDocumentFrame(true, "", 0, '1'), WithCheck(std::string("\x1C\x46\xD2"
                                                                           "1",
                                                                           4) +
                                                               std::string(3, '\0') + "\xFF"));
    // With 2 as the third argument the three bytes are 0x1B, 'B' and '2'. The literal is split
    // after \x1B because the B that follows is a hex digit and would be read as part of the
    // escape.
    EXPECT_EQ(*CloseDocumentFrame(false, "OBRIGADO", 2, '2'), WithCheck("\x1C\x46\xE2\x1B"
                                                                        "B2OBRIGADO\xFF"));
}

// The fixed part is 3 + 2 + 2 + 12 bytes, the 0xFF and the check byte, 21 in all, so 45 characters
// give 66. The 0x1C inside the text, the same value as the first prefix byte, is sent unchanged
// and counts in the check like any other byte.
TEST(FiscalFrames, ReversalWithLongTextKeepsItsCheckByte) {
    std::string text(45, 'x');
    text[10] = '\x1C';
    auto frame = ReversePaymentFrame(1, 2, 500, text);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 21u + text.size());
    EXPECT_EQ(*frame, WithCheck("\x1C\x46\xE4"
                                "01"
                                "02"
                                "000000000500" +
                                text + "\xFF"));
}

// On the TR10 the answer changes somewhere after 10200 and no later than 10300; the TR30M needs
// the origin already at 10000.
TEST(FiscalFrames, TicketOriginByModelAndFirmware) {
    EXPECT_FALSE(TicketNeedsOrigin(ModelTR10, 10200));
    EXPECT_TRUE(TicketNeedsOrigin(ModelTR10, 10300));
    EXPECT_TRUE(TicketNeedsOrigin(ModelTR30M, 10000));
    EXPECT_EQ(*SetTicketOriginFrame("SP"), WithCheck("\x1C\x46\xEF"
                                                     "SP"));

    TicketTrip trip;
    trip.originCity = "SAO PAULO";
    trip.destinationCity = "CAMPINAS";
    trip.destinationUf = "SP";
    trip.route = "SP-348";
    trip.platform = "12";
    trip.seat = "7";
    // Fourteen digits: day, month, four-digit year, then hours, minutes and seconds.
    trip.boarding = "02032011143005";
    auto frame = OpenTicketFrame(trip, {});
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 187u);
    std::string s = S(*frame);
    EXPECT_EQ(s.substr(112, 48), "**" + std::string(44, ' ') + "**");
    // The boarding time starts at offset 169, after the two digits "11" that the frame puts before
    // it.
    EXPECT_EQ(s.substr(167, 16), "1102032011143005");
    // A shorter time would shift the bytes after it, so the builder refuses it instead of filling
    // it up.
    trip.boarding = "0203201114300";  // 13 digits
    EXPECT_FALSE(OpenTicketFrame(trip, {}));
}

// The builders return an empty optional when a value does not fit its field; nothing is cut short
// to make it fit.
TEST(FiscalFrames, RefusesWhatDoesNotFit) {
    SaleItem item;
    // One character more than the 14 of the code field.
    item.code = std::string(15, '1');
    EXPECT_FALSE(SellItemFrame(item));
    // A code that fits again, so the next refusal can only come from the quantity.
    item.code = "1";
    item.quantity = 10000000;  // eight digits in a seven-digit field
    EXPECT_FALSE(SellItemFrame(item));
    EXPECT_FALSE(CloseDocumentFrame(false, std::string(1100, 'm'), 0, '1'));
    // The limit itself lies somewhere between 619 and 1100 characters; the test fixes only that
    // the first passes and the second does not.
    EXPECT_TRUE(CloseDocumentFrame(false, std::string(619, 'm'), 0, '1'));
    EXPECT_FALSE(AddPaymentFrame(1, 100, "caf\xFF", '1'));  // 0xFF would end the text early
    EXPECT_FALSE(OpenDocumentFrame(false, {std::string(30, '1'), "", ""}));
    EXPECT_FALSE(SellTicketItemFrame("01", 100, {}, std::string(22, 'd')));
}

// Both directions share the layout up to the end of the data. They differ in the letter after
// 0x1B, 'b' or 'a', and the vertical one has four more bytes, 16 12 16 13, between the NUL that
// ends the data and the line feed.
TEST(VoucherFrames, BarcodesHorizontalAndVertical) {
    BarcodeRecord ean;
    ean.symbology = "01";
    ean.width = '3';
    ean.height = "080";
    ean.humanReadable = true;
    ean.data = "789000000001";
    auto frame = PrintBarcodeFrame(ean);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 28u);
    // The count 24 is 3 + 2 + 2 + 1 + 3 + 1 + 12, without the literal's terminator. NUL, line feed
    // and 0xFF make 27, and the check byte 28. The split after \x1B is needed because 'b' is a hex
    // digit.
    EXPECT_EQ(*frame, WithCheck(std::string("\x1C\x46\xE7\x1B"
                                            "b"
                                            "01"
                                            "3"
                                            "080"
                                            "1"
                                            "789000000001",
                                            24) +
                                std::string(1, '\0') + "\x0A\xFF"));

    BarcodeRecord vertical = ean;
    vertical.vertical = true;
    vertical.humanReadable = false;
    frame = PrintBarcodeFrame(vertical);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 20u + 12u);
    // Offset 24 is where the twelve data digits end in both directions. The length 7 is given
    // because the expected tail begins with a NUL.
    EXPECT_EQ(S(*frame).substr(24), std::string("\0\x16\x12\x16\x13\x0A\xFF", 7) +
                                        std::string(1, static_cast<char>(frame->back())));
    EXPECT_EQ((*frame)[4], 'a');
}

TEST(VoucherFrames, TextsCashMovementsAndReports) {
    // The third argument works as in the closing frame: 0 gives three NUL bytes. The 14 counts
    // them, the text with its line end and the 0xFF.
    EXPECT_EQ(*DocumentTextFrame(Cmd::ReportText, "LINHA\r\n", 0),
              WithCheck(std::string("\x1C\x46\xE7\0\0\0LINHA\r\n\xFF", 14)));
    // An empty text with style 2 still sends 0x1B, 'B', '2' and the terminator.
    EXPECT_EQ(*DocumentTextFrame(Cmd::VoucherText, "", 2), WithCheck("\x1C\x46\xD5\x1B"
                                                                     "B2\xFF"));
    auto withdrawal = CashMovementFrame(false, 12345, "");
    ASSERT_TRUE(withdrawal);
    // 3 + 11 digits + 0xFF + check byte = 16.
    EXPECT_EQ(withdrawal->size(), 16u);
    EXPECT_EQ(*withdrawal, WithCheck("\x1C\x46\xE3"
                                     "00000012345"
                                     "\xFF"));
    // The flag only picks the command: 227 (0xE3) when false, 236 when true.
    EXPECT_EQ((*CashMovementFrame(true, 1, ""))[2], 236);
    EXPECT_EQ(*PrintXReportFrame(), WithCheck("\x1C\x46\xEB"
                                              "0"));
    EXPECT_EQ(*PrintZReportFrame("020311143005"), WithCheck("\x1C\x46\xEA"
                                                            "020311143005"));
    EXPECT_EQ(*OpenManagementReportFrame(1), WithCheck("\x1C\x46\xE6"
                                                       "01"));
    EXPECT_EQ(VoucherInstalmentCopyFrame({})->size(), 7u);
    // The number goes out as given, followed by one 0xFF for each of three empty texts.
    EXPECT_EQ(*ReverseVoucherFrame("000042", {}), WithCheck("\x1C\x46\xDA"
                                                            "000042\xFF\xFF\xFF"));
    auto ccd = OpenCreditDebitVoucherFrame(3, 1, "000041", 1550, {});
    ASSERT_TRUE(ccd);
    EXPECT_EQ(ccd->size(), 29u);  // the three empty texts leave their 0xFF bytes
    // Authentication is compared with Bytes and not WithCheck: these sequences carry neither the
    // two-byte prefix nor a check byte. The right side ends in a line feed, the front slip in
    // 0xFF.
    EXPECT_EQ(*AuthenticateFrame("AUT", AuthenticationSide::Right), Bytes("\x1By"
                                                                          "AUT\n"));
    EXPECT_EQ(*AuthenticateFrame("AUT", AuthenticationSide::FrontSlip), Bytes("\x1B}AUT\xFF"));
}

// The five fields are filled with spaces to 20, 20, 20, 10 and 8 bytes, 78 in all; with the three
// leading bytes and the check that makes 82. The long form adds two spaces before the check byte,
// hence 84.
TEST(RegistrationFrames, OwnerDataShortAndLong) {
    OwnerCommandRecord record;
    record.Set(OwnerCommandRecord::kCnpj, 20, "12.345.678/0001-95");
    record.Set(OwnerCommandRecord::kIe, 20, "111222333");
    record.Set(OwnerCommandRecord::kIm, 20, "4455");
    // The order of the Set calls does not matter: in the frame the ten-byte code comes before this
    // block.
    record.Set(OwnerCommandRecord::kBlock, 8, "BLK00001");
    record.Set(OwnerCommandRecord::kGtCode, 10, "ABCDEFGHIJ");
    auto shortFrame = WriteOwnerDataFrame(record, false);
    auto longFrame = WriteOwnerDataFrame(record, true);
    ASSERT_TRUE(shortFrame && longFrame);
    EXPECT_EQ(shortFrame->size(), 82u);
    EXPECT_EQ(longFrame->size(), 84u);
    std::string body =
        "12.345.678/0001-95  "
        "111222333           "
        "4455                "
        "ABCDEFGHIJ"
        "BLK00001";
    EXPECT_EQ(*shortFrame, WithCheck("\x1C\x4D\xD0" + body));
    EXPECT_EQ(*longFrame, WithCheck("\x1C\x4D\xD0" + body + "  "));
    EXPECT_EQ(*RegisterMfdFrame("BLK00001"), WithCheck("\x1C\x4D\xCF"
                                                       "BLK00001"));
    EXPECT_EQ(*ReadMfdSerialFrame(), WithCheck("\x1C\x52\xC9"
                                               "0020000000"));
}

// The last byte is the XOR of the nine before it. The variants differ in one digit, so only that
// byte changes with them: FE, FF and F8.
TEST(DownloadFrames, HeadersOfTheThreeVariants) {
    auto h = [](std::string_view sub) {
        auto header = DownloadHeader(sub);
        return Frame(header.begin(), header.end());
    };
    EXPECT_EQ(h("022"), (Frame{0x3A, 0xC9, 0x30, 0x32, 0x32, 0x30, 0x30, 0x30, 0x0D, 0xFE}));
    EXPECT_EQ(h("023"), (Frame{0x3A, 0xC9, 0x30, 0x32, 0x33, 0x30, 0x30, 0x30, 0x0D, 0xFF}));
    EXPECT_EQ(h("024"), (Frame{0x3A, 0xC9, 0x30, 0x32, 0x34, 0x30, 0x30, 0x30, 0x0D, 0xF8}));
}

TEST(DownloadFrames, RequestsAndFilter) {
    // The number 5 is written with six digits after the variant's "022".
    EXPECT_EQ(*DownloadByCooFrame(5), WithCheck("\x1C\x52\xC9"
                                                "022000005"));
    EXPECT_EQ(*DownloadByRangeFrame("000005", "000007"), WithCheck("\x1C\x52\xC9"
                                                                   "023000005000007"));
    DocumentFilter onlyCoupon;
    // Positions count from 1, so 3 sets the third of 31 flags.
    onlyCoupon.Set(3, true);
    EXPECT_EQ(onlyCoupon.Text(), "001" + std::string(28, '0'));
    auto filtered = DownloadFilteredFrame("010311", "020311", '1', onlyCoupon);
    ASSERT_TRUE(filtered);
    // 3 bytes, "024", two dates of six digits, the two digits "11", 31 flags and the check byte: 3
    // + 3 + 12 + 2 + 31 + 1 = 52.
    EXPECT_EQ(filtered->size(), 52u);
    EXPECT_EQ(*filtered, WithCheck("\x1C\x52\xC9"
                                   "024010311020311"
                                   "11"
                                   "001" +
                                   std::string(28, '0')));
    EXPECT_EQ(DocumentFilter::Initial().Text(), "001101100001111110" + std::string(13, '0'));
    // Short and full names may be mixed in one list; these two set positions 3 and 17.
    EXPECT_EQ(DocumentFilter::FromNames("cf,Relatório Gerencial")->Text(),
              "001000000000000010" + std::string(13, '0'));
    std::string bad;
    // One unknown name refuses the whole list and is handed back, so that the user can be told
    // which one it was.
    EXPECT_FALSE(DocumentFilter::FromNames("cf,xyz", &bad));
    EXPECT_EQ(bad, "xyz");
    EXPECT_EQ(*ReadFiscalMemoryFrame('0', "000001", "002029"), WithCheck("\x1C\x46\xE9"
                                                                         "0000001002029"));
    EXPECT_EQ(*PrintDetailTapeFrame('2', "000010", "000020"), WithCheck("\x1C\x4D\xD2"
                                                                        "2000010000020"));
    // The first argument is checked too: '0' is accepted above, '4' is not.
    EXPECT_FALSE(ReadFiscalMemoryFrame('4', "000001", "002029"));
}

// The TR10 goes through all three variants as its firmware rises: 10000 by COO, 10200 by range,
// 10300 filtered. The TR10USB is filtered already at 10000, so model and firmware must be judged
// together.
TEST(DownloadFrames, VariantByModelAndFirmware) {
    struct Case {
        int model, firmware;
        DetailTapeVariant variant;
    };
    for (const Case& c : {Case{ModelTR10, 10000, DetailTapeVariant::ByCoo},
                          Case{ModelTR20T, 10100, DetailTapeVariant::ByRange},
                          Case{ModelTR10, 10200, DetailTapeVariant::ByRange},
                          Case{ModelTR10, 10300, DetailTapeVariant::Filtered},
                          Case{ModelTR10USB, 10000, DetailTapeVariant::Filtered},
                          Case{ModelVEGA2, 10100, DetailTapeVariant::Filtered}}) {
        EXPECT_EQ(ChooseDetailTapeVariant(c.model, c.firmware), c.variant)
            << c.model << " " << c.firmware;
    }
}

TEST(DownloadFrames, EndMarkerEndsTheStreamAtAChunksEnd) {
    struct Case {
        // The last byte of the chunk before, or -1 when there was none; it is needed because FF
        // and CR may arrive apart.
        int previous;
        std::string_view chunk;
        bool ends;
    };
    for (const Case& c : {Case{-1, "\xFF\x0D", true}, Case{'x', "ab\xFF\x0D", true},
                          Case{-1, "a\xFF\x0A" "b\xFF\x0D", true},
                          Case{0xFF, "\x0D", true},          // FF and CR in two chunks
                          Case{'a', "\x0D", false},
                          Case{0xFF, "\x0D" "b", false},     // FF CR followed by data
                          Case{-1, "\xFF\x0Dtail", false},
                          Case{-1, "data\xFF", false}, Case{-1, "", false}}) {
        // Only the final two bytes count, with `previous` standing in for the first when the chunk
        // is a single byte: 'x' then "ab" FF CR ends, FF then CR "b" does not. An empty chunk
        // never ends the stream.
        EXPECT_EQ(ChunkEndsStream(c.previous, reinterpret_cast<const uint8_t*>(c.chunk.data()),
                                  c.chunk.size()),
                  c.ends)
            << c.chunk;
    }
}

// A reply counts as an error only when all nine bytes are there and the code is not 000. Bytes
// after the ninth do not matter.
TEST(DownloadFrames, ErrorRepliesAreToldFromStreams) {
    auto code = [](std::string_view reply) {
        return StreamErrorCode(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    };
    EXPECT_EQ(code(":00022" "00\xE9"), "022");
    EXPECT_EQ(code(":00006" "00\xC9" "more"), "006");
    EXPECT_FALSE(code(":00000" "00\xC9"));                  // success
    // Eight bytes: the command byte is still to come, so the caller has to read on before it can
    // tell.
    EXPECT_FALSE(code(":00022" "00"));                      // not whole yet
    // Both headers begin with ':' like an error, but a byte above 0x7F follows where an error has
    // the digit '0'.
    EXPECT_FALSE(code(":\xC9" "024000\r\xF8"));             // a download header
    EXPECT_FALSE(code(":\xE9" "0001000001000002" "00\r"));  // the fiscal-memory header
}

}  // namespace
}  // namespace orbidex
