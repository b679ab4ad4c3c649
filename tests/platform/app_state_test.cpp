#include <gtest/gtest.h>

#include "shared/app_state.h"
#include "shared/printer_model.h"

using namespace orbidex;

TEST(Switches, ComparedExactly) {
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
    EXPECT_FALSE(DecodePortRegister(ModelTR20T, '2'));
    EXPECT_FALSE(DecodePortRegister(ModelTR30M, '3'));
}
