/*
 * Checks the two steps between an edit mask's text and the value of a field. ParseEditMask turns
 * the text into a Qt input mask plus slot counts, a keep-literals flag and a blank character;
 * MaskedText then uses that result to turn what the field shows into the text it yields. Both
 * tests run through tables of cases.
 */
#include "platform/edit_mask.h"

#include <gtest/gtest.h>

using namespace orbidex;

TEST(EditMask, TranslatesToQtAndCountsSlots) {
    struct Case {
        const char* maskText;
        const char* qt;
        int slots;
        int digits;
        bool keep;
        char blank;
    };
    // The part after the first ";" decides `keep` (1 keeps literals), and the part after the
    // second gives the blank, "_" when empty. Digit marks swap on the way to Qt: "0" becomes "9"
    // and "9" becomes "0", so "\0900" comes out as "\0099".
    const Case cases[] = {
        {"00,00%;1;", "99,99%;_", 4, 4, true, '_'},
        {"!00;0;_", "99;_", 2, 2, false, '_'},
        {"cc,cc%;0;", "xx,xx%;_", 4, 0, false, '_'},
        {"000.000,00;0;_", "999.999,99;_", 8, 8, false, '_'},
        {"00/00/0000  00:00:00;0;_", "99/99/9999  99:99:99;_", 14, 14, false, '_'},
        {"CC;0;_", "XX;_", 2, 0, false, '_'},
        {"00000000000000000000c;0; ", "99999999999999999999x; ", 21, 20, false, ' '},
        // A backslash makes the next character literal; Qt's own mask letters get escaped.
        {"QZ\\0900BR\\0\\0\\0\\000000000;1;_", "QZ\\0099\\BR\\0\\0\\0\\099999999;_", 11, 11, true,
         '_'},
        {"(C)0.000.000.000,00;0;_", "(X)9.999.999.999,99;_", 13, 12, false, '_'},
        {"", "", 0, 0, false, '_'},
    };
    for (const Case& c : cases) {
        const EditMask mask = ParseEditMask(c.maskText);
        EXPECT_EQ(mask.qtMask, c.qt) << c.maskText;
        EXPECT_EQ(mask.Slots(), c.slots) << c.maskText;
        EXPECT_EQ(mask.DigitSlots(), c.digits) << c.maskText;
        EXPECT_EQ(mask.keepLiterals, c.keep) << c.maskText;
        EXPECT_EQ(mask.blank, c.blank) << c.maskText;
    }
}

TEST(EditMask, FieldTextKeepsOrDropsLiteralsAndPadsBlanks) {
    struct Case {
        const char* maskText;
        const char* shown;
        const char* text;
    };
    // Blanks turn into spaces whether or not literals stay: "1_,__%" gives "1 ,  %". With flag 0
    // the separators go, so "001.234,56" gives "00123456".
    const Case cases[] = {
        {"00,00%;1;", "17,00%", "17,00%"},
        {"00,00%;1;", "1_,__%", "1 ,  %"},
        {"000.000,00;0;_", "001.234,56", "00123456"},
        {"!00;0;_", "7_", " 7"},  // "!": empty positions lead
        {"00;0;_", "7_", "7 "},
        {"ccccccccccccccc;0;", "CARTAO_________", "CARTAO         "},
        {"", "free text", "free text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskedText(ParseEditMask(c.maskText), c.shown), c.text)
            << c.maskText << " / " << c.shown;
}
