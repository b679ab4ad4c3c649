// The virtual printer's programming: rules, stored state and the read-back registers, driven
// with the system's own frame builders and decoders.
#include <gtest/gtest.h>

#include <string>

#include "commands/header_text.h"
#include "commands/programming.h"
#include "commands/readbacks.h"
#include "commands/registers.h"
#include "shared/printer_model.h"
#include "support/logo_samples.h"
#include "vprinter/engine.h"

namespace orbidex {
namespace {

using test::LogoStream;
using vprinter::Engine;
using vprinter::ManualClock;

// A builder that refuses its arguments fails the test here but yields an empty string, so the
// remaining checks still run.
std::string Bytes(const std::optional<Frame>& frame) {
    EXPECT_TRUE(frame.has_value());
    return frame ? std::string(frame->begin(), frame->end()) : std::string();
}

// Turns calendar values into tm's own counting, with months from 0 and years from 1900, at
// 10:00:00. Nothing is normalized, so 31 February reaches the clock command as written and can be
// refused there.
std::tm Date(int day, int month, int year) {
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_hour = 10;
    return t;
}

// Commands go in as bytes and results are read back through the printer's registers, mostly with
// the system's decoders, so a test checks both ends of the format. State() is used to set what a
// test takes for granted, such as the model or MIT.
struct ProgrammingModule : ::testing::Test {
    ManualClock clock;
    Engine engine{clock};

    std::string Reply(const std::string& bytes) {
        engine.Feed(bytes);
        return engine.Drain();
    }
    // The error code of the reply to `frame`.
    std::string Send(const std::optional<Frame>& frame) {
        // A reply too short to hold a code is returned whole, so a failed comparison shows what
        // came back.
        const std::string reply = Reply(Bytes(frame));
        return reply.size() >= 6 ? reply.substr(3, 3) : reply;
    }
    // The question mark stands for a register the engine does not have, which keeps it apart from
    // one that is present but empty.
    std::string Register(int number) { return engine.RegisterContent(number).value_or("?"); }
};

// All rows share one new engine outside MIT. Each command is refused, so no row prepares the
// ground for a later one.
TEST_F(ProgrammingModule, RulesAnswerWithTheCatalogueCodes) {
    struct Case {
        const char* what;
        std::optional<Frame> frame;
        const char* code;
    } cases[] = {
        {"clearing outside MIT", ClearProgrammingFrame("ZZZZZZ"), "017"},
        {"ECF number outside MIT", EcfNumberFrame(5), "017"},
        {"tax slot 17", TaxRateFrame(17, false, "1800"), "040"},
        {"tax rate not digits", TaxRateFrame(1, false, "18,0"), "074"},
        {"payment method 21", PaymentMethodFrame(21, "PIX"), "041"},
        {"voucher 0", VoucherNameFrame(0, "X"), "040"},
        {"report 21", ReportNameFrame(21, "X"), "040"},
        {"fixed payment method 1", PaymentMethodFrame(1, "Cheque"), "039"},
        {"fixed report 1", ReportNameFrame(1, "X"), "038"},
        {"fixed voucher 2", VoucherNameFrame(2, "X"), "036"},
        {"non-printable operator",
         OperatorFrame("A\x01"
                       "B"),
         "029"},
        {"blank payment name", PaymentMethodFrame(3, ""), "030"},
        {"payment name in use", PaymentMethodFrame(2, "Dinheiro"), "151"},
        {"quantity decimals 5", DecimalsFrame(5, 2), "026"},
        {"value decimals 4", DecimalsFrame(2, 4), "027"},
        {"no such state", TransportModeFrame("XX"), "168"},
        {"daylight saving already off", DaylightSavingFrame(false), "143"},
        {"impossible date", ClockFrame(Date(31, 2, 2026)), "019"},
        {"logo outside MIT", std::nullopt, "017"},
    };
    for (const Case& c : cases) {
        // The logo row has no frame because its command is a raw byte stream; it is built here and
        // its code taken from the same place in the reply.
        if (!c.frame) {
            const std::string reply = Reply(LogoStream(576, 2, 0));
            EXPECT_EQ(reply.substr(3, 3), c.code) << c.what;
            continue;
        }
        EXPECT_EQ(Send(c.frame), c.code) << c.what;
    }
}

// A second write to a used slot is refused even with a different value, and a name already in use
// is refused in another slot. The registers then show that the refused commands changed nothing.
TEST_F(ProgrammingModule, ASlotOrNameProgrammedOnceIsKept) {
    EXPECT_EQ(Send(TaxRateFrame(5, true, "0500")), "000");
    EXPECT_EQ(Send(TaxRateFrame(5, false, "1800")), "034");
    EXPECT_EQ(Send(PaymentMethodFrame(2, "Cartão")), "000");
    EXPECT_EQ(Send(PaymentMethodFrame(2, "Cheque")), "039");
    EXPECT_EQ(Send(PaymentMethodFrame(3, "Cartão")), "151");
    EXPECT_EQ(Send(ReportNameFrame(2, "Vendas")), "000");
    EXPECT_EQ(Send(ReportNameFrame(3, "Vendas")), "153");

    // Slots count from 1 and the decoded tables from 0, so slot 5 is at index 4. A slot never
    // programmed reads as four slashes.
    const TaxTable taxes = DecodeTaxRates(Register(125));
    EXPECT_EQ(taxes[4], (TaxRate{true, "0500"}));
    EXPECT_EQ(taxes[0], (TaxRate{false, "////"}));
    EXPECT_EQ(DecodeNameTable(Register(126), true)[1], "Cartão");
}

TEST_F(ProgrammingModule, CashIsTheOneMethodNotBoundOnANewPrinter) {
    // The register holds the number just below the first bound method: 01 means that binding
    // starts at method 2.
    EXPECT_EQ(Register(133), "01");
    const PaymentMethods methods = DecodePaymentMethods(Register(126), Register(133));
    EXPECT_EQ(methods[0].description, "Dinheiro");
    EXPECT_FALSE(methods[0].bound);
    EXPECT_TRUE(methods[1].bound);
}

TEST_F(ProgrammingModule, ClearingInMitFollowsTheMask) {
    // Set directly, since clearing is answered 017 outside MIT.
    engine.State().mit = true;
    ASSERT_EQ(Send(TaxRateFrame(1, false, "1800")), "000");
    ASSERT_EQ(Send(HeaderTextFrame(AssembleHeaderText({"EMPRESA", "", "RUA"}))), "000");
    ASSERT_EQ(Send(PaymentMethodFrame(2, "Cheque")), "000");
    // Moves register 133 off its initial 01, so the check after the full clear proves that it was
    // reset.
    ASSERT_EQ(Send(FirstBoundPaymentMethodFrame(4)), "000");
    // Z clears and X keeps, by position. The second position is the header, so register 132
    // empties while the tax rate programmed above stays.
    ASSERT_EQ(Send(ClearProgrammingFrame("XZXXXX")), "000");
    EXPECT_EQ(Register(132), "");
    EXPECT_EQ(DecodeTaxRates(Register(125))[0].rate, "1800");
    ASSERT_EQ(Send(ClearProgrammingFrame("ZZZZZZ")), "000");
    EXPECT_EQ(DecodeTaxRates(Register(125))[0].rate, "////");
    // Method 1 keeps its fixed name through a full clear; the programmed method 2 loses its own.
    const NameTable payments = DecodeNameTable(Register(126), true);
    EXPECT_EQ(payments[0], "Dinheiro");
    EXPECT_EQ(payments[1], "");
    // Cash stays the one method not bound to a voucher.
    EXPECT_EQ(Register(133), "01");
    EXPECT_EQ(Register(107), "000");
    // A mask letter other than X or Z is refused.
    EXPECT_EQ(Send(ClearProgrammingFrame("ZZZZZY")), "188");
}

TEST_F(ProgrammingModule, HeaderKeepsControlBytesInTheModelsOwnForm) {
    const HeaderText header{"<N>EMPRESA</N>", "<W>LOJA</W>", "RUA 1\r\n<C>CENTRO</C>"};
    for (int model : {ModelTR10, ModelTR30L}) {
        // MIT is needed for the clearing below, which removes the header left by the previous
        // model so that each pass stores its own.
        engine.State().mit = true;
        engine.State().model = model;
        ASSERT_EQ(Send(ClearProgrammingFrame("XZXXXX")), "000");
        // Neither builder is told the model, so the choice of control bytes falls to the engine.
        ASSERT_EQ(Send(HeaderTextFrame(AssembleHeaderText(header))), "000");
        const std::string stored = Register(132);
        // The literals are split after the escape byte because E and F are hex digits and would
        // otherwise be read as part of it.
        EXPECT_NE(stored.find(model == ModelTR10 ? "\x1B"
                                                   "E1"
                                                 : "\x1B"
                                                   "F"),
                  std::string::npos);
        EXPECT_EQ(SplitHeaderText(DecodeHeaderText(reinterpret_cast<const uint8_t*>(stored.data()),
                                                   stored.size(), model)),
                  header)
            << model;
    }
    EXPECT_EQ(Send(HeaderTextFrame("NO SEPARATORS")), "023");
}

// Refusals come first, at the edges of what is accepted: height 59 fails where 58 passes, and a
// fourth argument of 6 fails where 5 passes. Then a logo is stored and read back.
TEST_F(ProgrammingModule, LogoStreamsAreValidatedStoredAndReadInPieces) {
    engine.State().mit = true;
    EXPECT_EQ(Register(146), "0");
    EXPECT_EQ(Reply(LogoStream(576, 101, 0)).substr(3, 3), "178");
    EXPECT_EQ(Reply(LogoStream(576, 59, 0, 1)).substr(3, 3), "178");
    EXPECT_EQ(Reply(LogoStream(576, 58, 0, 6)).substr(3, 3), "177");
    EXPECT_EQ(Reply(LogoStream(576, 58, 0, 5)).substr(3, 3), "000");
    EXPECT_EQ(Register(146), "0");  // a promotional bitmap is not the logo
    EXPECT_EQ(Reply(LogoStream(200, 168, 1)).substr(3, 3), "000");
    EXPECT_EQ(Register(146), "1");

    // Register 135 goes out in pieces the link sees apart; gathered, it is the logo.
    engine.Feed(std::string("\x1C"
                            "R\xC8"
                            "135") +
                static_cast<char>(0x1C ^ 'R' ^ 0xC8 ^ '1' ^ '3' ^ '5'));
    // The gatherer writes into this buffer, so the buffer has to outlive it.
    std::vector<uint8_t> buffer(kLogoBufferSize);
    LongReplyGatherer gatherer(buffer.data(), buffer.size());
    std::string piece;
    size_t pieces = 0;
    // The bound of 100 steps, 30 seconds of printer time, makes a stalled transfer fail instead of
    // looping forever.
    for (int step = 0; step < 100 && !gatherer.Complete(); ++step) {
        piece.clear();
        if (engine.TakeOutput(piece, 4096) > 0) {
            ++pieces;
            gatherer.Add(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
        }
        // Pieces are separated by time on the manual clock, so without this advance and the
        // Service call the next one would not come out.
        clock.Advance(300);
        engine.Service();
    }
    ASSERT_TRUE(gatherer.Complete());
    // 200 dots take 25 bytes a row; 168 rows make 4200 bytes, plus 5 bytes of header.
    EXPECT_EQ(gatherer.TotalLength(), 25 * 168 + 5);
    // The 4096-byte limit on each take would by itself split 4205 bytes in two, so only a third
    // piece shows that the engine paces the reply.
    EXPECT_GT(pieces, 2u);
    const std::vector<uint8_t>& data = buffer;
    // The header bytes come before the image: width 200 at offset 1 and height 168 at offset 3.
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[1], 200);
    EXPECT_EQ(data[3], 168);
    EXPECT_EQ(data[4], 1);
}

TEST_F(ProgrammingModule, OptionsAndIdentificationReachTheirRegisters) {
    engine.State().model = ModelTR30M;
    EXPECT_EQ(Send(DocumentOptionsFrame(10, 7, '2', '0')), "000");
    EXPECT_EQ(Register(113), "2");
    EXPECT_EQ(Register(119), "0");
    EXPECT_EQ(Register(122), "10");
    // Values are padded to two digits, so 7 reads back as 07.
    EXPECT_EQ(Register(123), "07");
    // The same frame is refused on this model, so the model has to be set before the command is
    // sent.
    engine.State().model = ModelTR10;
    EXPECT_EQ(Send(DocumentOptionsFrame(10, 7, '2', '0')), "188");

    EXPECT_EQ(Send(FirstBoundPaymentMethodFrame(3)), "000");
    // One below the first bound method: 3 gives 02.
    EXPECT_EQ(Register(133), "02");
    EXPECT_EQ(Send(StoreIdentificationFrame("LJ01")), "000");
    EXPECT_EQ(Register(129), "LJ01");
    EXPECT_EQ(Send(CurrencySymbolFrame(" R")), "000");
    EXPECT_EQ(Register(95), " R");
    EXPECT_EQ(Send(DecimalsFrame(3, 2)), "000");
    // Quantity and value decimals share one register, a digit each.
    EXPECT_EQ(Register(139), "32");
    EXPECT_EQ(Send(CalculationCriterionFrame(true)), "000");
    EXPECT_EQ(Register(165), "1");
    EXPECT_EQ(Send(TransportModeFrame("SP")), "000");
    EXPECT_EQ(Register(142), "1");

    // Emulation replies put an E after the colon on error, so they are compared raw and not
    // through Send.
    EXPECT_EQ(Reply(Bytes(std::optional<Frame>(EmulationFrame(kEmulationTR03, kCodePage437))))
                  .substr(0, 6),
              ":00000");
    // The name is right-aligned in ten characters.
    EXPECT_EQ(Register(138), "     TR-03");
    EXPECT_EQ(Register(141), "3");
    EXPECT_EQ(Reply(Bytes(std::optional<Frame>(EmulationFrame('4', '0')))).substr(0, 2), ":E");
}

TEST_F(ProgrammingModule, ClockIsKeptAndAdvances) {
    ASSERT_EQ(Send(ClockFrame(Date(15, 12, 2026))), "000");
    EXPECT_EQ(Register(66), "15122026100000");
    // 61 seconds carry into both the minutes and the seconds of the register: 10:00:00 becomes
    // 10:01:01.
    clock.Advance(61000);
    EXPECT_EQ(Register(66), "15122026100101");
    // Entering summer time puts the clock one hour ahead.
    ASSERT_EQ(Send(DaylightSavingFrame(true)), "000");
    EXPECT_EQ(Register(108), "1");
    EXPECT_EQ(Register(66), "15122026110101");
}

// The same table is refused on one model and accepted on another, and a malformed one is refused
// even where tables are supported. These replies hold a two-digit code at offset 2, unlike the
// three digits at offset 3 that Send reads.
TEST_F(ProgrammingModule, BankTableOnlyOnChequeModels) {
    const std::string table =
        "\x1BT"
        "001;10;20;30\r\n237;11;21;31\r\n";
    engine.State().model = ModelTR30M;
    EXPECT_EQ(Reply(table).substr(0, 4), ":E14");
    engine.State().model = ModelTR20T;
    EXPECT_EQ(Reply(table).substr(2, 2), "00");
    EXPECT_EQ(Reply("\x1BT"
                    "garbage\r\n")
                  .substr(0, 4),
              ":E02");
}

TEST_F(ProgrammingModule, StateSurvivesTheStateFile) {
    // The logo below is accepted only in MIT.
    engine.State().mit = true;
    ASSERT_EQ(Send(TaxRateFrame(2, false, "1200")), "000");
    ASSERT_EQ(Send(VoucherNameFrame(3, "Troco")), "000");
    ASSERT_EQ(Send(HeaderTextFrame(AssembleHeaderText({"<W>A</W>", "B", "C"}))), "000");
    ASSERT_EQ(Reply(LogoStream(576, 3, 0)).substr(3, 3), "000");
    // The state passes through its text form, so formatting and parsing are tested along with
    // saving and loading, without a file on disk.
    const std::string text = engine.SaveState().Format();

    ManualClock otherClock;
    Engine other{otherClock};
    other.LoadState(vprinter::StateFile::Parse(text));
    // Registers 138 and 141 were not programmed here, so for them the comparison covers the
    // initial values.
    for (int reg : {125, 127, 132, 146, 138, 141})
        EXPECT_EQ(other.RegisterContent(reg), engine.RegisterContent(reg)) << reg;
}

}  // namespace
}  // namespace orbidex
