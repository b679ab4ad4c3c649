// The virtual printer's owner recording (FS M 208) and MFD registration (FS M 207): what it
// keeps and what it refuses.
#include <gtest/gtest.h>

#include "commands/fiscal.h"
#include "commands/registration.h"
#include "commands/vouchers.h"
#include "vprinter/engine.h"
#include "vprinter/module_fiscal.h"

namespace orbidex::vprinter {
namespace {

// Runs owner recording and MFD registration through a real engine on a manual clock. Each test
// builds a command frame, passes it through Code and compares the three-character result, then
// reads the engine state or the fiscal module to see what was kept. SetUp turns on mit, without
// which both commands answer 017.
struct RegistrationTest : ::testing::Test {
    ManualClock clock;
    Engine engine{clock};

    void SetUp() override { engine.State().mit = true; }
    // Feeds the frame's bytes to the engine and drains the reply, whose characters 3 to 5 hold the
    // result code.
    std::string Code(const std::optional<orbidex::Frame>& frame) {
        EXPECT_TRUE(frame);
        engine.Feed(std::string(frame->begin(), frame->end()));
        return engine.Drain().substr(3, 3);
    }
    // A null uf leaves the field unset and builds the frame without it; two blanks still send the
    // field.
    static std::optional<orbidex::Frame> Owner(const char* cnpj, const char* gt = "ABCDEFGHIJ",
                                               const char* uf = nullptr) {
        OwnerCommandRecord r;
        r.Set(OwnerCommandRecord::kCnpj, 20, cnpj);
        r.Set(OwnerCommandRecord::kIe, 20, "4455");
        r.Set(OwnerCommandRecord::kGtCode, 10, gt);
        r.Set(OwnerCommandRecord::kBlock, 8, "00000000");
        if (uf) r.Set(OwnerCommandRecord::kUf, 2, uf);
        return WriteOwnerDataFrame(r, uf != nullptr);
    }
    std::string ZReport() {
        std::string t = FormatPrinterTime(engine.PrinterTime());
        // Takes characters 0-3 and 6-13 of the printer time, leaving out 4 and 5, so the frame
        // gets twelve characters.
        return Code(orbidex::PrintZReportFrame(t.substr(0, 4) + t.substr(6, 8)));
    }
};

TEST_F(RegistrationTest, OwnerRefusals) {
    // Each case changes one thing in an owner that is otherwise accepted, so the code points to
    // one rule: ending in 82 instead of 81 gives 056, and a second A in the GT letters gives 031.
    struct Case {
        const char* name;
        std::optional<orbidex::Frame> frame;
        const char* code;
    } cases[] = {
        {"check digits", Owner("11.222.333/0001-82"), "056"},
        {"no punctuation", Owner("11222333000181"), "056"},
        {"blank", Owner(""), "056"},
        {"gt not letters", Owner("11.222.333/0001-81", "ABCDE1GHIJ"), "061"},
        {"gt repeated", Owner("11.222.333/0001-81", "ABCDEFGHIA"), "031"},
        {"uf", Owner("11.222.333/0001-81", "ABCDEFGHIJ", "XX"), "168"},
    };
    for (Case& c : cases) EXPECT_EQ(Code(c.frame), c.code) << c.name;
    EXPECT_FALSE(engine.State().UserProgrammed());
    engine.State().mit = false;
    // This owner is valid, so the 017 comes from mit being off.
    EXPECT_EQ(Code(Owner("11.222.333/0001-81")), "017");
}

TEST_F(RegistrationTest, OneOwnerPerDayUntilTheZReport) {
    ASSERT_EQ(Code(Owner("11.222.333/0001-81", "ABCDEFGHIJ", "SP")), "000");
    EXPECT_EQ(engine.State().ownerCnpj, "11.222.333/0001-81");
    EXPECT_EQ(engine.State().ownerIe, "4455");
    EXPECT_TRUE(engine.State().transportMode);
    FiscalModule* fiscal = FindFiscalModule(engine);
    EXPECT_EQ(fiscal->TransportUf(), "SP");
    EXPECT_EQ(fiscal->GtCode(), "ABCDEFGHIJ");

    // The CNPJ is valid, as its acceptance after the Z report shows; only the day refuses it.
    EXPECT_EQ(Code(Owner("11.444.777/0001-61")), "150");  // same day
    clock.Advance(1000);
    ASSERT_EQ(ZReport(), "000");
    clock.Advance(1000);
    // The blank UF turns transport mode off again.
    EXPECT_EQ(Code(Owner("11.444.777/0001-61", "ZYXWVUTSRQ", "  ")), "000");
    EXPECT_FALSE(engine.State().transportMode);
    EXPECT_EQ(fiscal->OwnerCnpjs(),
              (std::vector<std::string>{"11.222.333/0001-81", "11.444.777/0001-61"}));

    // Kept across a state file.
    Engine copy(clock);
    // The copy starts fresh, so its owner list can only come from the loaded state.
    copy.LoadState(engine.SaveState());
    EXPECT_EQ(FindFiscalModule(copy)->OwnerCnpjs(), fiscal->OwnerCnpjs());
}

TEST_F(RegistrationTest, ReplacedMfdBlocksDocumentsUntilRegistered) {
    FiscalModule* fiscal = FindFiscalModule(engine);
    ASSERT_EQ(Code(RegisterMfdFrame("00000001")), "000");  // the factory MFD
    EXPECT_EQ(Code(RegisterMfdFrame("00000001")), "011");
    ReplaceMfd(engine);
    const std::string fitted = fiscal->MfdSerial();
    EXPECT_EQ(fitted, "12000000000000000002");  // TR-30 M prefix
    EXPECT_TRUE(fiscal->MfdAwaitingRegistration());
    // The same frame is accepted once the new MFD is registered.
    EXPECT_EQ(Code(orbidex::OpenDocumentFrame(false, {})), "164");
    engine.State().mit = false;
    EXPECT_EQ(Code(RegisterMfdFrame("00000002")), "017");
    engine.State().mit = true;
    // The command carries the last eight digits of the fitted serial.
    ASSERT_EQ(Code(RegisterMfdFrame("00000002")), "000");
    EXPECT_FALSE(fiscal->MfdAwaitingRegistration());
    EXPECT_EQ(Code(orbidex::OpenDocumentFrame(false, {})), "000");
    // The registrations list both memories.
    const std::string list = fiscal->MfdRegistrations();
    EXPECT_EQ(list.substr(0, 20), kFactoryMfdSerial);
    // Entries are 32 characters long and start with the 20-character serial, so the second serial
    // begins at 32.
    EXPECT_EQ(list.substr(32, 20), fitted);
}

}  // namespace
}  // namespace orbidex::vprinter
