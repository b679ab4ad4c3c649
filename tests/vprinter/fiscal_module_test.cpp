// The fiscal module's arithmetic and its answers to commands out of sequence.
#include <gtest/gtest.h>

#include "commands/fiscal.h"
#include "commands/vouchers.h"
#include "readings/digital_auth.h"
#include "vprinter/engine.h"
#include "vprinter/module_fiscal.h"

namespace orbidex::vprinter {
namespace {

// Frames come from the same command builders the system uses; each is fed to the engine and its
// reply drained at once, after which a test can look straight into engine.State() or the module's
// tape. The clock is declared before the engine because the engine is constructed from it.
struct FiscalModuleTest : ::testing::Test {
    ManualClock clock;
    Engine engine{clock};

    std::string Send(const std::optional<orbidex::Frame>& frame) {
        EXPECT_TRUE(frame);
        engine.Feed(std::string(frame->begin(), frame->end()));
        return engine.Drain();
    }
    // Error code of a reply.
    static std::string Code(const std::string& reply) { return reply.substr(3, 3); }
    // One unit of a plain item at `value` cents.
    static orbidex::SaleItem OneItem(int64_t value) {
        orbidex::SaleItem item;
        item.taxCode = "17";
        // Counts as one unit while quantities carry two decimals: 100 is 1,00.
        item.quantity = 100;
        item.unitValue = value;
        item.code = "1";
        item.unit = "un";
        item.description = "ITEM";
        return item;
    }
};

TEST_F(FiscalModuleTest, ItemTotalsFollowDecimalsAndCalculationMode) {
    struct Case {
        int quantityDecimals, valueDecimals;
        // Zero in either field means the command is not sent, so the item follows the stored
        // decimals and the default rounding.
        char nextDecimals, mode;
        int64_t quantity, value;
        const char* total;
    };
    // Totals are in cents, twelve digits. The last row tells the override apart from the stored
    // setting: 1500 read with three decimals gives 3,00, while with the stored two it would be
    // 15,00 x 2,00 = 30,00.
    const Case cases[] = {
        {3, 2, 0, 0, 1234, 199, "000000000246"},    // 1,234 x 1,99 = 2,45566, rounded
        {3, 2, 0, 'T', 1234, 199, "000000000245"},  // truncated for this item
        {2, 3, 0, 0, 300, 1999, "000000000600"},    // 3,00 x 1,999 = 5,997
        {2, 3, 0, 'T', 300, 1999, "000000000599"},
        {2, 2, '3', 0, 1500, 200, "000000000300"},  // 1,500 (FS C 217 "3") x 2,00
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // The decimals are written into the state directly, before the coupon opens, so no
        // programming command takes part in this test.
        engine.State().quantityDecimals = c.quantityDecimals;
        engine.State().valueDecimals = c.valueDecimals;
        ASSERT_EQ(Code(Send(orbidex::OpenDocumentFrame(false, {}))), "000");
        if (c.nextDecimals) {
            ASSERT_EQ(
                Code(Send(orbidex::ConfigFrame(orbidex::Cmd::NextItemDecimals, c.nextDecimals))),
                "000");
        }
        if (c.mode) {
            ASSERT_EQ(Code(Send(orbidex::ConfigFrame(orbidex::Cmd::NextItemCalculation, c.mode))),
                      "000");
        }
        orbidex::SaleItem item;
        item.taxCode = "17";
        item.quantity = c.quantity;
        item.unitValue = c.value;
        item.code = "1";
        item.unit = "un";
        item.description = "ITEM";
        ASSERT_EQ(Code(Send(orbidex::SellItemFrame(item))), "000");
        // Totalizing without a discount or surcharge makes the reply carry the bare item total.
        // Everything from offset 9 on is compared, so extra trailing characters would fail too.
        std::string reply = Send(orbidex::TotalizeFrame({}, '1'));
        EXPECT_EQ(reply.substr(9), c.total);
        // Leaves no document open; otherwise the next row's opening would be answered 078.
        Send(orbidex::CancelDocumentFrame('1'));
    }
}

// The steps form one running sequence on one engine, so their order matters: each refusal has to
// leave the coupon as it was for the next step to get its code.
TEST_F(FiscalModuleTest, CommandsOutOfSequenceGetThePrintersErrors) {
    orbidex::SaleItem item = OneItem(100);
    EXPECT_EQ(Code(Send(orbidex::SellItemFrame(item))), "082");
    EXPECT_EQ(Code(Send(orbidex::DocumentTextFrame(orbidex::Cmd::ReportText, "x", 0))), "085");
    EXPECT_EQ(Code(Send(orbidex::OpenDocumentFrame(false, {}))), "000");
    EXPECT_EQ(Code(Send(orbidex::OpenDocumentFrame(false, {}))), "078");
    // An open coupon blocks a management report with the same code as a second coupon.
    EXPECT_EQ(Code(Send(orbidex::OpenManagementReportFrame(1))), "078");
    // Payment is refused until the coupon has been totalized.
    EXPECT_EQ(Code(Send(orbidex::AddPaymentFrame(1, 100, "", '1'))), "119");
    item.taxCode = "05";  // no rate programmed in slot 5
    EXPECT_EQ(Code(Send(orbidex::SellItemFrame(item))), "090");
    // Code 17 sells on a fresh engine with no rate programmed, which is why the tests here need no
    // tax setup.
    item.taxCode = "17";
    EXPECT_EQ(Code(Send(orbidex::SellItemFrame(item))), "000");
    // The sale refused with 090 took no item number, so the coupon holds item 1 only and item 2
    // cannot be cancelled.
    EXPECT_EQ(Code(Send(orbidex::ItemNumberFrame(orbidex::Cmd::CancelItem, 2))), "094");
    EXPECT_EQ(Code(Send(orbidex::TotalizeFrame({}, '1'))), "000");
    EXPECT_EQ(Code(Send(orbidex::SellItemFrame(item))), "087");
    // Totalized but not yet paid, so closing is refused.
    EXPECT_EQ(Code(Send(orbidex::CloseDocumentFrame(false, "", 0, '1'))), "120");
    EXPECT_EQ(Code(Send(orbidex::AddPaymentFrame(7, 100, "", '1'))), "118");
    // 100 cents covers the single 1,00 item exactly, which lets the coupon close.
    EXPECT_EQ(Code(Send(orbidex::AddPaymentFrame(1, 100, "", '1'))), "000");
    EXPECT_EQ(Code(Send(orbidex::CloseDocumentFrame(false, "", 0, '1'))), "000");
    EXPECT_EQ(Code(Send(orbidex::CancelDocumentFrame('1'))), "000");  // the last coupon
    EXPECT_EQ(Code(Send(orbidex::CancelDocumentFrame('1'))), "124");  // now a cancellation
    // The coupon took number 1 and its cancellation number 2; the refused openings used up none.
    EXPECT_EQ(engine.State().coo, 2);
    auto tape = FindFiscalModule(engine)->Tape();
    ASSERT_EQ(tape.size(), 2u);
    EXPECT_EQ(tape[1].type, DocCouponCancel);
}

TEST_F(FiscalModuleTest, ZReportWritesAFiscalMemoryRecordAndStartsANewDay) {
    std::string today = FormatPrinterTime(engine.PrinterTime());
    // Drops the century from DDMMYYYYhhmmss, as the Z command takes a two-digit year:
    // 15122026100000 becomes 151226100000.
    std::string z = today.substr(0, 4) + today.substr(6, 2) + today.substr(8, 6);
    // Takes document number 1, so the Z report gets 2, the number checked in the memory record
    // below.
    EXPECT_EQ(Code(Send(orbidex::CashMovementFrame(true, 100, ""))), "000");
    EXPECT_EQ(Code(Send(orbidex::PrintZReportFrame(z))), "000");
    EXPECT_EQ(engine.State().crz, 1);
    EXPECT_TRUE(engine.State().zDoneToday);
    // Once the Z report is done, no coupon opens until the printer's date changes.
    EXPECT_EQ(Code(Send(orbidex::OpenDocumentFrame(false, {}))), "089");
    // A full day in milliseconds, so the date changes whatever hour the clock started at.
    clock.Advance(24 * 3600 * 1000);
    EXPECT_EQ(Code(Send(orbidex::OpenDocumentFrame(false, {}))), "000");
    const auto& memory = FindFiscalModule(engine)->FiscalMemory();
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_EQ(memory[0].crz, 1);
    EXPECT_EQ(memory[0].coo, 2);
}

TEST_F(FiscalModuleTest, ClosedCouponCarriesADecodableAuthentication) {
    struct Case {
        const char* owner;
        const char* cnpj;
    };
    const Case cases[] = {
        {"12.345.678/0001-95", "12.345.678/0001-95"},
        {"", "00.000.000/0000-00"},  // no owner recorded yet
    };
    const orbidex::SaleItem item = OneItem(250);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cnpj);
        // Both rows run on the same engine, so the second coupon has a different number and an
        // owner reset to empty.
        engine.State().ownerCnpj = c.owner;
        ASSERT_EQ(Code(Send(orbidex::OpenDocumentFrame(false, {}))), "000");
        ASSERT_EQ(Code(Send(orbidex::SellItemFrame(item))), "000");
        ASSERT_EQ(Code(Send(orbidex::TotalizeFrame({}, '1'))), "000");
        ASSERT_EQ(Code(Send(orbidex::AddPaymentFrame(1, 250, "", '1'))), "000");
        // The code holds the moment of closing, not of opening.
        clock.Advance(75'000);
        // The 75 seconds change both minutes and seconds, so a code holding the opening time could
        // not pass. The time is read before closing because the clock stands still until the next
        // Advance.
        const std::string closed = FormatPrinterTime(engine.PrinterTime());
        ASSERT_EQ(Code(Send(orbidex::CloseDocumentFrame(false, "", 0, '1'))), "000");

        const TapeRecord& coupon = FindFiscalModule(engine)->Tape().back();
        const std::string label = "AUTENTICACAO DIGITAL:\n";
        const size_t at = coupon.stream.find(label);
        ASSERT_NE(at, std::string::npos);
        const size_t start = at + label.size();
        std::string code;
        // The code is printed in groups on the line below the label; its spaces are dropped before
        // decoding.
        for (char ch : coupon.stream.substr(start, coupon.stream.find('\n', start) - start))
            if (ch != ' ') code += ch;
        ASSERT_EQ(code.size(), 40u);
        AuthDecoded decoded;
        ASSERT_EQ(DecodeAuthentication(code, decoded), AuthError::None);
        EXPECT_EQ(decoded.cnpj, c.cnpj);
        EXPECT_EQ(decoded.coo, Digits(coupon.coo, 6));
        // Rearranges DDMMYYYYhhmmss into the decoder's form, with two spaces before the time:
        // 15122026100115 reads 15/12/2026  10:01:15.
        EXPECT_EQ(decoded.dateTime, closed.substr(0, 2) + "/" + closed.substr(2, 2) + "/" +
                                        closed.substr(4, 4) + "  " + closed.substr(8, 2) + ":" +
                                        closed.substr(10, 2) + ":" + closed.substr(12, 2));
    }
}

}  // namespace
}  // namespace orbidex::vprinter
