// The technical intervention's rules and its work against the in-process virtual printer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shared/app_state.h"
#include "session/clock_display.h"
#include "shared/printer_model.h"
#include "commands/programming.h"
#include "commands/readbacks.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "programming/intervencao.h"
#include "support/frames.h"
#include "support/virtual_printer.h"
#include "vprinter/module_intervention.h"

namespace orbidex {
namespace {

// "Z" clears a group and "X" keeps it. The letters do not follow the order of the boxes: the
// header is the sixth box but the second letter, and taxes with reports, boxes 1 and 4, set
// letters 3 and 6.
TEST(IntervencaoRules, ClearMaskFollowsTheBoxes) {
    ClearChoice all;
    EXPECT_EQ(ClearMask(all), "ZZZZZZ");
    ClearChoice onlyHeader{false, false, false, false, false, true, false};
    EXPECT_EQ(ClearMask(onlyHeader), "XZXXXX");
    ClearChoice none{false, false, false, false, false, false, false};
    EXPECT_EQ(ClearMask(none), "XXXXXX");
    none.all = true;  // "Limpar todos" wins over the boxes
    EXPECT_EQ(ClearMask(none), "ZZZZZZ");
    ClearChoice taxesAndReports{true, false, false, true, false, false, false};
    EXPECT_EQ(ClearMask(taxesAndReports), "XXZXXZ");
}

// Model and firmware together decide whether there is a guard and where: the TR-30L has one at 446
// with firmware 10000 and none with 10100. A position counts from the data, which starts 9 bytes
// into the reply.
TEST(IntervencaoRules, MemoryGuardPositions) {
    struct Case {
        int model, firmware;
        std::optional<size_t> position;
    } cases[] = {
        {ModelTR10, 10400, 446},
        {ModelTR20T, 10500, 450},
        {ModelTR20T, 10300, std::nullopt},
        {ModelTR30L, 10000, 446},
        {ModelTR30L, 10100, std::nullopt},
        {ModelTR30H, 10100, 450},
        {ModelTR30M, 10100, 450},
        {ModelTR30M, 10400, std::nullopt},
        {ModelTR10USB, 10400, std::nullopt},
        {ModelVEGA3, 10100, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryGuardPosition(c.model, c.firmware), c.position)
            << c.model << " " << c.firmware;

    std::vector<uint8_t> reply(9 + 1024, 0);
    // The mark is the word 0xAA55 with its low byte first, so 0x55 is at index 459 and 0xAA at
    // 460.
    reply[9 + 450] = 0x55;
    reply[9 + 451] = 0xAA;
    EXPECT_TRUE(MemoryGuardHit(reply.data(), reply.size(), 450));
    EXPECT_FALSE(MemoryGuardHit(reply.data(), reply.size(), 446));
    // The buffer still contains the mark, but the length given ends before it; the check has to
    // trust the length and not read past it.
    EXPECT_FALSE(MemoryGuardHit(reply.data(), 100, 450));  // short reply: nothing there
    reply[9 + 450] = 0xAA;                                 // big-endian is not the mark
    reply[9 + 451] = 0x55;
    EXPECT_FALSE(MemoryGuardHit(reply.data(), reply.size(), 450));
}

TEST(IntervencaoRules, TransportSlotAndClockDigits) {
    std::vector<uint8_t> reply(1200, ' ');
    EXPECT_FALSE(TransportSlotFilled(reply.data(), reply.size(), 3));
    // Index 861 belongs to slot 3. The last check passes a length of 856, which ends before that
    // byte, so the slot counts as empty although the buffer has it filled.
    reply[855 + 6] = '0';
    EXPECT_TRUE(TransportSlotFilled(reply.data(), reply.size(), 3));
    EXPECT_FALSE(TransportSlotFilled(reply.data(), 856, 3));

    EXPECT_EQ(ClockWallSeconds({1, 1, 1970, 0, 0, 0}), 0);
    // The fields are day, month, year, hour, minute and second, counted without a time zone.
    // 29/02/2024 is day 19782 after 1970, and 19782 * 86400 + 86399 gives 1709251199. Impossible
    // dates are refused, not carried over into the next month.
    EXPECT_EQ(ClockWallSeconds({29, 2, 2024, 23, 59, 59}), 1709251199);
    EXPECT_EQ(ClockWallSeconds({29, 2, 2023, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(ClockWallSeconds({31, 4, 2024, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(ClockWallSeconds({1, 13, 2024, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(ClockWallSeconds({1, 1, 2024, 24, 0, 0}), std::nullopt);
}

vprinter::PrinterState Printer(int model, int firmware) {
    vprinter::PrinterState s;
    s.model = model;
    s.firmware = firmware;
    s.mit = true;
    return s;
}

// Connects the intervention code to a virtual printer whose model and firmware are set through the
// constructor, so a derived fixture can choose another printer and still use the same SetUp.
class IntervencaoTest : public ::testing::Test {
  protected:
    explicit IntervencaoTest(int model = ModelTR30H, int firmware = 10100)
        : printer(Printer(model, firmware)) {}
    void SetUp() override {
        ResetAppState();
        SetDialogs(&dialogs);
        std::string error;
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false, &error), 0) << error;
        App().connected = true;
        // Model and firmware are copied from the printer itself, which keeps the application's
        // idea of it in step with what the derived fixture chose.
        App().PrinterModel = printer.StateCopy().model;
        App().FirmwareVersion = printer.StateCopy().firmware;
    }
    void TearDown() override {
        ClosePort();
        SetDialogs(nullptr);
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages()) texts.push_back(m.text);
        return texts;
    }
    // Looks for a frame that starts with FS, "M" and command byte 200 (0xC8), the one that sets
    // the clock. This shows what really went to the printer, whatever the function returned.
    bool ClockSent() {
        for (const std::string& f : printer.Frames())
            if (f.rfind("\x1C"
                        "M\xC8",
                        0) == 0)
                return true;
        return false;
    }

    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
};

TEST_F(IntervencaoTest, MemoryGuardStopsTheAdjustment) {
    printer.With([](vprinter::Engine& e) {
        // 450 is the guard position for the default TR-30H with firmware 10100; a mark planted
        // elsewhere would not be looked at.
        vprinter::FindInterventionModule(e)->PlantWord(450, kMemoryGuardWord);
    });
    EXPECT_EQ(AdjustPrinterClock(false), ClockAdjustment::Guarded);
    const auto shown = dialogs.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "IMPORTANTE!");
    EXPECT_EQ(shown[0].text,
              "ATENÇÃO: Antes de executar a intervenção nesse ECF\r\nlimpe a MT colocando JP5 na "
              "posição 2-3!!");
    EXPECT_FALSE(ClockSent());
}

TEST_F(IntervencaoTest, AdjustsOneHourBackWhenDaylightSavingIsOffInThePrinter) {
    // The printer runs two hours late; the box says daylight saving is in force.
    printer.State([](vprinter::PrinterState& s) { s.clockOffsetSeconds = -7200; });
    // With the PC at 12:00 the printer starts at 10:00. The adjustment sets it to 11:00, one hour
    // behind the PC, so the offset goes from -7200 to -3600. The 5 seconds allow for the time the
    // exchange takes.
    EXPECT_EQ(AdjustPrinterClock(true), ClockAdjustment::Adjusted);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Ajuste do relógio realizado!"});
    EXPECT_TRUE(ClockSent());
    const int64_t offset = printer.StateCopy().clockOffsetSeconds;
    EXPECT_NEAR(static_cast<double>(offset), -3600.0, 5.0);
    // The reading stored for the clock labels is the printer's.
    const double pc = LocalWallSeconds(std::chrono::system_clock::now());
    EXPECT_NEAR(static_cast<double>(App().printerClock.load()), pc - 3600.0, 5.0);
}

// Programs a tax rate and a header, clears with the mask "XZXXXX" and expects only the header to
// be gone. The returned ECF number must also have reached the stored identity.
TEST_F(IntervencaoTest, ClearingOnlyTheHeaderKeepsTheRest) {
    ASSERT_TRUE(SetTaxRate(1, false, "1800"));
    ASSERT_TRUE(SetHeaderText(HeaderText{"Loja", "", "Rua"}));
    const std::optional<std::string> ecf =
        ClearConfiguration(ClearMask({false, false, false, false, false, true, false}));
    ASSERT_TRUE(ecf);
    EXPECT_EQ(*ecf, "001");
    EXPECT_EQ(App().Identity().printerNumber, "001");
    EXPECT_EQ(ReadHeaderText(ModelTR30H).companyName, "");
    const std::optional<TaxTable> taxes = ReadTaxRates();
    ASSERT_TRUE(taxes);
    EXPECT_EQ((*taxes)[0].rate, "1800");
    // Without "-FP" the first bound method goes back to 02.
    bool firstBound = false;
    for (const std::string& f : printer.Frames())
        firstBound = firstBound || f == test::FsFrame('M', 206, "02");
    EXPECT_TRUE(firstBound);

    const std::optional<std::string> set = SendEcfNumberAndRead("000");
    ASSERT_TRUE(set);
    // The result is the number read back from the printer, not the argument: "000" is sent and
    // "001" comes back.
    EXPECT_EQ(*set, "001");
    EXPECT_EQ(App().Identity().firmwareText, "01.01.00");
}

class TransportOnTr10 : public IntervencaoTest {
  protected:
    // The base constructor builds the printer, so SetUp already finds a TR-10 with firmware 10400
    // when it fills in the application state.
    TransportOnTr10() : IntervencaoTest(ModelTR10, 10400) {}
};

// On a TR-10 the offer depends on the slot's content, so filling and emptying slot 7 switches it
// on and off. The mode already being enabled overrides this.
TEST_F(TransportOnTr10, OfferedByTheSlotOfRegister094) {
    printer.With([](vprinter::Engine& e) {
        vprinter::FindInterventionModule(e)->SetTransportSlot(7, true);
    });
    EXPECT_TRUE(TransportModeOffered(ModelTR10));
    printer.With([](vprinter::Engine& e) {
        vprinter::FindInterventionModule(e)->SetTransportSlot(7, false);
    });
    EXPECT_FALSE(TransportModeOffered(ModelTR10));
    // Already enabled: never offered, whatever the model.
    printer.State([](vprinter::PrinterState& s) { s.transportMode = true; });
    EXPECT_FALSE(TransportModeOffered(ModelTR30M));
}

}  // namespace
}  // namespace orbidex
