// MaskEdit and AmountEntry as an operator types into them.
#include <gtest/gtest.h>

#include <QTest>

#include "fiscal/ui/amount_entry.h"
#include "platform/ui/mask_edit.h"
#include "shared/app_state.h"
#include "support/qt_app.h"

using namespace orbidex;

// The middle part of a mask decides what Text returns. With 1 the literals stay, as in 17,50%.
// With 0 they are left out: 00123456 is shown as 001.234,56 and comes back as the bare digits.
TEST(MaskEditUi, TextFollowsTheMaskNotation) {
    test::Application();
    MaskEdit rate(QStringLiteral("00,00%;1;"), nullptr);
    rate.SetText(QStringLiteral("17,50%"));
    EXPECT_EQ(rate.Text(), QStringLiteral("17,50%"));
    MaskEdit number(QStringLiteral("000;0;"), nullptr);
    number.SetText(QStringLiteral("042"));
    EXPECT_EQ(number.EditText(), QStringLiteral("042"));
    EXPECT_EQ(number.Text(), QStringLiteral("042"));
    MaskEdit value(QStringLiteral("000.000,00;0;_"), nullptr);
    value.SetText(QStringLiteral("00123456"));
    EXPECT_EQ(value.EditText(), QStringLiteral("001.234,56"));
    EXPECT_EQ(value.Text(), QStringLiteral("00123456"));
}

TEST(MaskEditUi, AmountEntryTypesLikeACashRegisterUnlessVed) {
    test::Application();
    ResetAppState();
    MaskEdit value(QStringLiteral("000.000,00;0;_"), nullptr);
    ASSERT_NE(AmountEntry::Attach(&value), nullptr);
    AmountEntry::Zero(&value);
    // Digits enter from the right and push the others left: 0,01, then 0,12, then 1,25. The x and
    // the comma are ignored.
    QTest::keyClicks(&value, QStringLiteral("12x,5"));
    EXPECT_EQ(value.EditText(), QStringLiteral("000.001,25"));
    EXPECT_EQ(value.selectedText().size(), 1);
    QTest::keyClick(&value, Qt::Key_Escape);
    EXPECT_EQ(value.Text(), QStringLiteral("00000000"));
    // Taken back digit by digit, or cleared whole; the tooltip tells how.
    QTest::keyClicks(&value, QStringLiteral("125"));
    // Backspace pushes the digits back to the right, so 1,25 becomes 0,12.
    QTest::keyClick(&value, Qt::Key_Backspace);
    EXPECT_EQ(value.EditText(), QStringLiteral("000.000,12"));
    QTest::keyClick(&value, Qt::Key_Delete);
    EXPECT_EQ(value.Text(), QStringLiteral("00000000"));
    QTest::keyClicks(&value, QStringLiteral("7"));
    // Select-all clears the amount here instead of marking it.
    QTest::keyClick(&value, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(value.Text(), QStringLiteral("00000000"));
    EXPECT_TRUE(value.toolTip().contains(QStringLiteral("Backspace apaga o último dígito")));

    // With this switch Attach returns null and installs no cash register typing. The switch is
    // shared state, so it is reset afterwards for the tests that follow.
    App().switches.VED = true;
    MaskEdit plain(QStringLiteral("000.000,00;0;_"), nullptr);
    EXPECT_EQ(AmountEntry::Attach(&plain), nullptr);
    ResetAppState();
}
