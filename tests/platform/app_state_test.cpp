/*
 * Checks the program's start switches, the model table with the lookups built on it, and the
 * pausing of the macro recorder. The lookups take a model code, alone or with a firmware number or
 * register value, and answer from that model's row. A code outside the table gets a fallback row,
 * so callers can read its fields without testing the code first. The macro test works on AppState
 * objects of its own and leaves the process-wide one alone.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shared/app_state.h"
#include "shared/printer_model.h"

using namespace orbidex;

TEST(Switches, ComparedExactly) {
    // Neither another case (-fp), nor a longer word (-FPX), nor a match inside a word (x-VI) sets
    // a switch.
    const char* argv[] = {"orbidex", "-fp", "-FPX", "-MB", "-HP", "x-VI"};
    Switches s = ParseSwitches(6, argv);
    EXPECT_FALSE(s.FP);
    EXPECT_TRUE(s.MB);
    EXPECT_TRUE(s.HP);
    EXPECT_FALSE(s.VI);
    const char* self[] = {"-VED"};  // index 0 counts too
    EXPECT_TRUE(ParseSwitches(1, self).VED);
}

TEST(PortCoding, ReversedBetweenOlderModelsAndTheRest) {
    // The same register value means opposite ports: '1' is type 0 on TR10 but type 1 on TR30M.
    // Decoding takes the register's character and encoding returns the plain number, so '1' must
    // come back as 1.
    struct Case {
        int model;
        char value;
        int type;
        const char* label;
    } cases[] = {
        {ModelVEGA1, '2', 2, "Porta Usuário (USB)"},
        {ModelTR10, '1', 0, "Porta Fisco"},
        {ModelTR10, '0', 1, "Porta Usuário"},
        {ModelTR10USB, '0', 1, "Porta Usuário (USB)"},
        {ModelTR30M, '1', 1, "Porta Usuário (Serial)"},
    };
    for (const auto& c : cases) {
        auto coding = DecodePortRegister(c.model, c.value);
        ASSERT_TRUE(coding) << c.model << c.value;
        EXPECT_EQ(coding->portType, c.type);
        EXPECT_STREQ(coding->label, c.label);
        EXPECT_EQ(EncodePortRegister(c.model, c.type), c.value - '0');
    }
    // The valid values differ by model: '2' is a port on VEGA1 but gives no result on TR20T.
    EXPECT_FALSE(DecodePortRegister(ModelTR20T, '2'));
    EXPECT_FALSE(DecodePortRegister(ModelTR30M, '3'));
}

// Each model's row against the groups the rest of the system was written for: a new row that
// gets a column wrong shows here before a screen or a frame does.
TEST(ModelTable, RowsMatchTheModelGroups) {
    const auto models = Models();
    ASSERT_EQ(models.size(), 9u);
    for (size_t i = 0; i < models.size(); ++i) {
        const ModelInfo& m = models[i];
        SCOPED_TRACE(m.text);
        // Codes run from 1 without gaps in table order, so row i holds code i + 1. A row put in
        // the middle would shift the codes after it.
        EXPECT_EQ(m.code, static_cast<int>(i) + 1);  // code order is detection order
        // Compares addresses: ModelRow must return the table's own row, not a copy.
        EXPECT_EQ(&ModelRow(m.code), &m);
        EXPECT_EQ(ModelFromIdentifier(m.identifier), m.code);
        EXPECT_EQ(ModelFromText(m.text), m.code);
        // The groups are ranges of codes, so a new model's place in the order decides which
        // group's values it is held to here.
        const bool olderPair = m.code <= ModelTR20T;
        const bool olderThree = m.code <= ModelTR10USB;
        const bool vega = m.code >= ModelVEGA3;
        EXPECT_EQ(m.boldWithParameter, olderThree);
        EXPECT_EQ(m.partialCut, !olderThree);
        EXPECT_EQ(m.linesBeforeCut, olderThree ? 5 : 6);
        EXPECT_EQ(m.chequeUnit, m.code == ModelTR20T || m.code == ModelVEGA3);
        EXPECT_EQ(m.cabinetSensor, !olderPair);
        EXPECT_EQ(m.battery, vega);
        EXPECT_EQ(m.registrationLabelWidth, olderPair ? 10u : 15u);
        EXPECT_STREQ(m.macroLabel, olderThree ? "TR-10" : "TR-30");
        // Firmware-gated features: the older pair gains them with firmware, the rest have
        // them from the start (the front slip is the cheque models' own).
        EXPECT_EQ(m.ticketOriginFirmware, olderPair ? 10300 : 0);
        EXPECT_EQ(m.promoBitmapFirmware, olderPair ? 10400 : 0);
        EXPECT_EQ(m.verticalBarcodeFirmware, olderPair ? 10400 : 0);
        EXPECT_EQ(m.speedAtOnceFirmware, olderPair ? 10400 : 0);
        EXPECT_EQ(m.transportSlotCheck, olderPair);
        EXPECT_EQ(m.frontSlipFirmware, m.code == ModelTR20T   ? 10300
                                       : m.code == ModelVEGA3 ? 0
                                                              : kNoFirmware);
        // The printer serial's mask carries the serial's model digit.
        EXPECT_EQ(std::string(m.printerSerialMask).substr(0, 5),
                  std::string("QZ\\0") + m.serialModelDigit);
        // The first backslash stands at index 1 in the older pair's masks and at index 2 in the
        // others, so one or two characters come before it.
        EXPECT_EQ(std::string(m.mfdSerialMask).find('\\'), olderPair ? 1u : 2u);
    }
    EXPECT_EQ(ModelFromIdentifier("010065"), ModelNone);
    // "TR-30" is a macro label that several rows share, not the text of one model, so it must not
    // pick any of them.
    EXPECT_EQ(ModelFromText("TR-30"), ModelNone);
}

TEST(ModelTable, UnknownModelGetsTheNoModelRow) {
    // 0 and 10 lie just outside the codes 1 to 9, and -1 covers a negative index.
    for (int code : {0, 10, -1}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(IsKnownModel(code));
        const ModelInfo& m = ModelRow(code);
        EXPECT_EQ(m.code, ModelNone);
        EXPECT_EQ(ModelText(code), "");
        EXPECT_FALSE(m.chequeUnit);
        EXPECT_FALSE(m.itemCalculationMode);
        // The fallback row is not all false and zero: it allows the partial cut, as the newer
        // models do.
        EXPECT_TRUE(m.partialCut);
        EXPECT_EQ(m.frontSlipFirmware, kNoFirmware);
        EXPECT_TRUE(m.memoryGuards.empty());
    }
}

TEST(ModelTable, FirmwareListsPickExactFirmware) {
    // The guard position belongs to an exact firmware, not to a minimum: TR30L has 446 at 10000
    // and none at 10100. The tape form goes by steps on the older pair, ByCoo at 10000, ByRange at
    // 10100 and 10200 and Filtered from 10300, while TR10USB is Filtered at 10000 already.
    struct Case {
        int model, firmware;
        std::optional<size_t> guard;
        DetailTapeForm tape;
    } cases[] = {
        {ModelTR10, 10000, std::nullopt, DetailTapeForm::ByCoo},
        {ModelTR20T, 10100, std::nullopt, DetailTapeForm::ByRange},
        {ModelTR10, 10200, std::nullopt, DetailTapeForm::ByRange},
        {ModelTR20T, 10300, std::nullopt, DetailTapeForm::Filtered},
        {ModelTR10, 10400, 446, DetailTapeForm::Filtered},
        {ModelTR20T, 10500, 450, DetailTapeForm::Filtered},
        {ModelTR30L, 10000, 446, DetailTapeForm::Filtered},
        {ModelTR30L, 10100, std::nullopt, DetailTapeForm::Filtered},
        {ModelTR30H, 10100, 450, DetailTapeForm::Filtered},
        {ModelTR30M, 10100, 450, DetailTapeForm::Filtered},
        {ModelTR10USB, 10000, std::nullopt, DetailTapeForm::Filtered},
        {ModelVEGA1, 10400, std::nullopt, DetailTapeForm::Filtered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " " << c.firmware);
        EXPECT_EQ(MemoryGuardPositionFor(c.model, c.firmware), c.guard);
        EXPECT_EQ(DetailTapeFormFor(c.model, c.firmware), c.tape);
    }
}

// A lost printer pauses the recorder; its return restores what was kept, unless the console
// set another state meanwhile.
TEST(MacroSuspension, ResumeKeepsWhatTheConsoleSetMeanwhile) {
    // setWhileLost is the state chosen between suspend and resume; nullopt leaves the Idle that
    // SuspendMacro sets. In the fourth case Recording is saved, Playing is set meanwhile, and
    // resuming must keep Playing.
    struct Case {
        MacroPhase before;
        std::optional<MacroPhase> setWhileLost;
        MacroPhase after;
    } cases[] = {
        {MacroPhase::Recording, std::nullopt, MacroPhase::Recording},
        {MacroPhase::Paused, std::nullopt, MacroPhase::Paused},
        {MacroPhase::Idle, std::nullopt, MacroPhase::Idle},
        {MacroPhase::Recording, MacroPhase::Playing, MacroPhase::Playing},
        {MacroPhase::Idle, MacroPhase::Recording, MacroPhase::Recording},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        AppState app;
        app.MacroState = c.before;
        app.SuspendMacro();
        EXPECT_EQ(app.MacroState, MacroPhase::Idle);
        EXPECT_EQ(app.MacroStateSaved, c.before);
        if (c.setWhileLost) app.MacroState = *c.setWhileLost;
        app.ResumeMacro();
        EXPECT_EQ(app.MacroState, c.after);
    }
}
