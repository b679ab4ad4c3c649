// Byte-exact frames of the programming commands.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "commands/header_text.h"
#include "commands/programming.h"
#include "platform/local_time.h"
#include "shared/printer_model.h"
#include "support/frames.h"

namespace orbidex {
namespace {

using test::FsFrame;

// A refused frame is recorded as a failure and returned as an empty string, so the test goes on
// without dereferencing an empty optional.
std::string Text(const std::optional<Frame>& frame) {
    EXPECT_TRUE(frame.has_value());
    return frame ? std::string(frame->begin(), frame->end()) : std::string();
}

TEST(ProgrammingFrames, TaxSlotFiveIssFivePercent) {
    // Slot 05, ISS flag 1 and rate 0500 make seven digits; with 0x1C, the letter, the command
    // number and the check byte that is 11 bytes.
    const std::string frame = Text(TaxRateFrame(5, true, "0500"));
    EXPECT_EQ(frame.size(), 11u);
    EXPECT_EQ(frame, FsFrame('C', 202, "0510500"));
    // The check byte is the XOR of everything before it.
    EXPECT_EQ(static_cast<uint8_t>(frame.back()),
              0x1C ^ 'C' ^ 202 ^ '0' ^ '5' ^ '1' ^ '0' ^ '5' ^ '0' ^ '0');
}

TEST(ProgrammingFrames, FixedLayouts) {
    struct Case {
        const char* what;
        std::optional<Frame> frame;
        std::string expected;
    };
    const std::string blanks42(42, ' ');
    // Names are padded or cut to fixed fields, counted after conversion to one byte per character:
    // Razão becomes five bytes and gets ten blanks to reach 15. Numbers get leading zeros, so ECF
    // number 7 goes out as 007.
    const Case cases[] = {
        {"payment method, Windows-1252 and padded", PaymentMethodFrame(2, "Razão"),
         FsFrame('C', 203, "02Raz\xE3o          ")},
        {"voucher name", VoucherNameFrame(3, "SANGRIA"), FsFrame('C', 204, "03SANGRIA        ")},
        {"report name cut to 15", ReportNameFrame(20, "RELATORIO MUITO LONGO"),
         FsFrame('C', 205, "20RELATORIO MUITO")},
        {"first bound method", FirstBoundPaymentMethodFrame(2), FsFrame('M', 206, "02")},
        {"application name and 42 blanks", ApplicationNameFrame("ORBIDEX"),
         FsFrame('C', 214, "ORBIDEX" + std::string(35, ' ') + blanks42)},
        {"currency names", CurrencyNamesFrame({"Real", "Reais", "Centavo", "Centavos"}),
         FsFrame('C', 211,
                 "Real" + std::string(21, ' ') + "Reais" + std::string(20, ' ') + "Centavo" +
                     std::string(18, ' ') + "Centavos" + std::string(17, ' '))},
        {"currency symbol", CurrencySymbolFrame(" R"), FsFrame('M', 205, " R")},
        {"store", StoreIdentificationFrame("LJ1"), FsFrame('C', 208, "LJ1 ")},
        {"operator cut to 20", OperatorFrame("OPERADOR COM NOME LONGO DEMAIS"),
         FsFrame('C', 209, "OPERADOR COM NOME LO")},
        {"ISS discount", IssDiscountFrame(true), FsFrame('C', 201, "1")},
        {"one-line description", OneLineDescriptionFrame(false), FsFrame('C', 206, "0")},
        {"decimal printing", DecimalPrintingFrame(true, false), FsFrame('C', 207, "10")},
        {"document options", DocumentOptionsFrame(8, 6, '2', '0'), FsFrame('C', 212, "27080620")},
        {"truncation", CalculationCriterionFrame(true), FsFrame('C', 223, "1")},
        {"decimals", DecimalsFrame(3, 2), FsFrame('M', 204, "32")},
        {"daylight saving", DaylightSavingFrame(true), FsFrame('C', 200, "1")},
        {"ECF number", EcfNumberFrame(7), FsFrame('M', 203, "007")},
        {"clear only the header", ClearProgrammingFrame("XZXXXX"), FsFrame('M', 201, "XZXXXX")},
        {"transport mode", TransportModeFrame("SP"), FsFrame('M', 211, "SP")},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.frame), c.expected) << c.what;
}

TEST(ProgrammingFrames, FrameLengthsMatchTheirCommands) {
    // Two slot digits and a 15-byte name field plus 0x1C, letter, number and check byte give 21,
    // whatever the length of the name.
    EXPECT_EQ(PaymentMethodFrame(1, "")->size(), 21u);
    EXPECT_EQ(OperatorFrame("x")->size(), 24u);
    EXPECT_EQ(CurrencyNamesFrame({})->size(), 104u);
    EXPECT_EQ(DocumentOptionsFrame(0, 0, '0', '1')->size(), 12u);
    EXPECT_EQ(ApplicationNameFrame("")->size(), 88u);
    EXPECT_EQ(ClearProgrammingFrame("ZZZZZZ")->size(), 10u);
}

// A number wider than its field yields no frame instead of losing a digit: 100 does not fit two
// digits, 1000 does not fit three, and -1 is no digit.
TEST(ProgrammingFrames, NumbersThatDoNotFitAreRefused) {
    EXPECT_FALSE(TaxRateFrame(100, false, "1800"));
    EXPECT_FALSE(EcfNumberFrame(1000));
    EXPECT_FALSE(DecimalsFrame(-1, 2));
}

TEST(ProgrammingFrames, EmulationHasNoCheckByte) {
    EXPECT_EQ(EmulationFrame(kEmulationTR05, kCodePage850), (Frame{0x1B, 190, '2', '1'}));
}

TEST(ProgrammingFrames, ClockFrameAndOneHourBack) {
    // std::tm counts months from 0 and years from 1900, so 11 and 126 must come out as 12 and
    // 2026.
    std::tm t{};
    t.tm_mday = 15;
    t.tm_mon = 11;
    t.tm_year = 126;
    t.tm_hour = 2;
    t.tm_min = 14;
    t.tm_sec = 5;
    EXPECT_EQ(Text(ClockFrame(t)), FsFrame('M', 200, "15122026021405"));
    EXPECT_EQ(ClockFrame(t)->size(), 18u);

    // A fixed instant keeps the test independent of the machine's clock, and comparing instants
    // stays right even if the hour step crosses midnight.
    const std::time_t now = 1797300000;
    std::tm plain = PrinterClockTime(now, false);
    std::tm back = PrinterClockTime(now, true);
    EXPECT_EQ(UtcInstant(plain) - UtcInstant(back), 3600);
}

// The same request depends on the model: a partial cut gives 2 on TR30M but 1 on TR10.
TEST(ProgrammingFrames, GuillotineByteByModel) {
    struct Case {
        int model;
        bool on, partial;
        char expected;
    } cases[] = {
        {ModelTR10, false, false, '0'},   {ModelTR10, true, true, '1'},
        {ModelTR10USB, true, false, '1'}, {ModelTR30L, true, false, '1'},
        {ModelTR30M, true, true, '2'},    {ModelVEGA2, false, true, '0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuillotineByte(c.model, c.on, c.partial), c.expected) << c.model;
}

TEST(HeaderTextFrames, EmptyTradeNameIsOneSeparator) {
    // Trailing blanks are trimmed first, so three blanks count as an empty trade name, which
    // leaves a lone 0xFF without the line feed a filled name gets.
    const std::string assembled =
        AssembleHeaderText({"EMPRESA LTDA   ", "   ", "Rua A, 1\r\nCentro  "});
    EXPECT_EQ(assembled, std::string("EMPRESA LTDA\n\xFF\xFF") + "Rua A, 1\r\nCentro\xFF");
    EXPECT_EQ(Text(HeaderTextFrame(assembled)), FsFrame('M', 202, assembled));
}

TEST(HeaderTextFrames, TradeNameClosedByLineFeed) {
    // The literals are split after 0xFF because a hex escape swallows following hex digits, here
    // the F of Fantasia and the E of End.
    EXPECT_EQ(AssembleHeaderText({"Razão", "Fantasia", "End"}),
              std::string("Raz\xE3o\n\xFF") + "Fantasia\n\xFF" + "End\xFF");
}

TEST(HeaderTextFrames, TagConversion) {
    // W and W1 are separate tags with different codes, ESC W 1 and 0x0E. Text that forms no known
    // tag passes through unchanged, as do 0xFF and line breaks.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"<C>ABC</C>",
         "\x0F"
         "ABC\x12"},  // five bytes for ten characters
        {"<W>x</W>", "\x1BW1x\x1BW0"},
        {"<W1>x", "\x0Ex"},
        {"<S>x</S>", "\x1B-1x\x1B-0"},
        {"<N>x</N>", "\x1BG1x\x1BG0"},
        {"<1", "<1"},  // "<" and a digit start no tag
        {"a<b<", "a<b<"},
        {"</X>", "</X>"},
        {"\xFF\r\n", "\xFF\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertHeaderTags(c.in), c.out) << c.in;
}

TEST(HeaderTextFrames, ConvertedTextMustFitCommandBuffer) {
    // 1020 bytes of text plus the four fixed bytes fill 1024 exactly; one more letter is refused,
    // not cut.
    EXPECT_EQ(HeaderTextFrame(std::string(1020, 'A'))->size(), 1024u);
    EXPECT_FALSE(HeaderTextFrame(std::string(1021, 'A')));
    // Tags shrink: ten-character tag pairs that become five bytes fit.
    EXPECT_TRUE(HeaderTextFrame(std::string(300, 'A') + std::string(700, 'B') + "<C>AB</C>"));
}

TEST(UploadPlans, BankTableInBlocksWithoutPause) {
    const std::vector<UploadBlock> expected{{0, 500, 0}, {500, 500, 0}, {1000, 200, 0}};
    EXPECT_EQ(BankTableUploadPlan(1200), expected);
}

TEST(UploadPlans, LogoPausesAfterFullBlocksAndEndsWithTheRest) {
    // The plan closes with a block shorter than 500, even an empty one: two full blocks use up
    // 1000 bytes, so a zero-length block at offset 1000 follows.
    const std::vector<UploadBlock> exact{{0, 500, 100}, {500, 500, 100}, {1000, 0, 0}};
    EXPECT_EQ(LogoUploadPlan(1000), exact);
    const std::vector<UploadBlock> shortOne{{0, 120, 0}};
    EXPECT_EQ(LogoUploadPlan(120), shortOne);
}

}  // namespace
}  // namespace orbidex
