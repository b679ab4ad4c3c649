// The console's list reading made into ConsoleTables, and the rules it applies to screens.
#include <gtest/gtest.h>

#include "shared/printer_model.h"
#include "fiscal/console_lists.h"

namespace orbidex {
namespace {

// Joins label and code into one string, such as "Vale=02", so a single vector comparison checks
// the order, the label and the code of the entries together.
std::vector<std::string> Texts(const std::vector<ConsoleEntry>& list) {
    std::vector<std::string> out;
    for (const ConsoleEntry& e : list) out.push_back(e.text + "=" + e.code);
    return out;
}

TaxRate Rate(bool iss, const char* digits) {
    return {iss, digits};
}

// Fills the whole table with blank names of 15 spaces, then overwrites from the front. Position
// decides the code, so the name in slot 0 comes out as "01". The copy loop has no bounds check, so
// the list must not hold more names than the table.
NameTable Names(std::initializer_list<const char*> names) {
    NameTable t;
    t.fill(std::string(15, ' '));
    size_t i = 0;
    for (const char* n : names) t[i++] = n;
    return t;
}

// unbound is the number of leading slots that stay unlinked. With 4, slots 0 to 3 (codes 01 to 04)
// are unlinked and the later slots are bound, including those that were given no name.
PaymentMethods Methods(std::initializer_list<const char*> names, size_t unbound) {
    PaymentMethods m;
    size_t i = 0;
    for (const char* n : names) m[i++].description = n;
    for (size_t k = 0; k < m.size(); ++k) m[k].bound = k >= unbound;
    return m;
}

TEST(ConsoleLists, RatesSplitSortedAfterTheFixedEntries) {
    TaxTable rates;
    // A slot holding "////" yields no list entry, so the lists show just the five slots written
    // below besides their fixed entries.
    rates.fill(Rate(false, "////"));
    rates[0] = Rate(false, "1800");
    rates[1] = Rate(false, "0700");
    rates[2] = Rate(true, "0500");
    rates[3] = Rate(false, "1800");  // same rate, higher number: after "01"
    rates[9] = Rate(true, "0200");
    const ConsoleTables t = BuildConsoleTables(rates, {}, {}, {}, "32");
    // The code is the slot index plus one and stays with the rate through the sort: "0700" sits in
    // slot 1 and becomes "07,00%=02", ahead of the 18% rates from slots 0 and 3.
    EXPECT_EQ(Texts(t.icms),
              (std::vector<std::string>{"F1=17", "F2=18", "I1=19", "I2=20", "N1=21", "N2=22",
                                        "07,00%=02", "18,00%=01", "18,00%=04"}));
    // Both lists number by the same table slots rather than counting on their own, so slot 2 gives
    // "03" and slot 9 gives "10" here.
    EXPECT_EQ(Texts(t.issqn),
              (std::vector<std::string>{"FS1=23", "FS2=24", "IS1=25", "IS2=26", "NS1=27", "NS2=28",
                                        "02,00%=10", "05,00%=03"}));
    EXPECT_EQ(t.PrinterDecimals, "32");
}

TEST(ConsoleLists, NoIssqnRateLeavesTheSixFixedEntries) {
    TaxTable rates;
    rates.fill(Rate(false, "////"));
    const ConsoleTables t = BuildConsoleTables(rates, {}, {}, {}, "23");
    EXPECT_EQ(t.issqn.size(), 6u);
    // The unused slots carry false in the iss flag, yet they must not turn up as ICMS rates
    // either.
    EXPECT_EQ(t.icms.size(), 6u);
    EXPECT_EQ(FixedConsoleTables().issqn.size(), 6u);
    EXPECT_TRUE(FixedConsoleTables().otherMethods.empty());
}

TEST(ConsoleLists, PaymentMethodsKeepCashFirstAndSortTheRest) {
    // Four methods not linked to vouchers (register "133" = 04), then linked ones.
    const PaymentMethods m = Methods({"Dinheiro", "Vale", "Cheque", "", "Visa", "Amex",
                                      "\x01"
                                      "Bad",
                                      "   Mastercard"},
                                     4);
    const ConsoleTables t = BuildConsoleTables({}, m, {}, {}, "32");
    // "Dinheiro" stays first although "Cheque" sorts before it. Slot 3 has an empty name and gets
    // no entry, so four unlinked slots give three lines, and the remaining names keep the codes of
    // their slots.
    EXPECT_EQ(Texts(t.otherMethods),
              (std::vector<std::string>{"Dinheiro=01", "Cheque=03", "Vale=02"}));
    // A name starting with fewer than five blanks is offered; a control character is not.
    EXPECT_EQ(Texts(t.linkedMethods),
              (std::vector<std::string>{"   Mastercard=08", "Amex=06", "Visa=05"}));
}

TEST(ConsoleLists, TotalizersFromThreeAndReportsKeepTheFirst) {
    const NameTable totalizers = Names({"Sangria", "Suprimento", "Recarga", "Agua", "Luz"});
    const NameTable reports = Names({"Geral", "Caixa", "Abertura"});
    const ConsoleTables t = BuildConsoleTables({}, {}, totalizers, reports, "32");
    // The first two totalizers, "Sangria" and "Suprimento", are left out. The others are sorted by
    // name but keep their table numbers, so "Recarga" is last and still 03.
    EXPECT_EQ(Texts(t.nonFiscal), (std::vector<std::string>{"Agua=04", "Luz=05", "Recarga=03"}));
    // Unlike the totalizers, the reports include slot 0 and pin it to the top; the sort starts
    // with the second one.
    EXPECT_EQ(Texts(t.reports), (std::vector<std::string>{"Geral=01", "Abertura=03", "Caixa=02"}));
}

TEST(ConsoleLists, AccentedNamesSortByTheirWireBytes) {
    // 'É' (0xC9) sorts after 'Z' (0x5A) on the wire.
    const NameTable reports = Names({"Geral", "Érica", "Zona", "Abc"});
    const ConsoleTables t = BuildConsoleTables({}, {}, {}, reports, "32");
    // The sort works on wire bytes, but the label handed back still equals the accented literal
    // written here.
    EXPECT_EQ(Texts(t.reports),
              (std::vector<std::string>{"Geral=01", "Abc=04", "Zona=03", "Érica=02"}));
}

TEST(ConsoleLists, MasksFollowTheDecimals) {
    struct Case {
        char digit;
        const char* cancel;
        const char* quantity;
    };
    // The two masks differ only for '5', where cancelling falls back to two decimals while selling
    // gets five. An unknown digit such as 'x' gives the two-decimal mask in both.
    for (const Case& c :
         {Case{'5', "00.000,00;0;_", "00,00000;0;_"}, Case{'4', "000,0000;0;_", "000,0000;0;_"},
          Case{'3', "0.000,000;0;_", "0.000,000;0;_"}, Case{'2', "00.000,00;0;_", "00.000,00;0;_"},
          Case{'x', "00.000,00;0;_", "00.000,00;0;_"}}) {
        EXPECT_EQ(CancelQuantityMask(c.digit), c.cancel) << c.digit;
        EXPECT_EQ(QuantityMask(c.digit), c.quantity) << c.digit;
    }
    // Both unit value masks hold eight digits, so a third decimal costs one integer position: 5+3
    // against 6+2.
    EXPECT_EQ(UnitValueMask('3'), "00.000,000;0;_");
    EXPECT_EQ(UnitValueMask('2'), "000.000,00;0;_");
}

TEST(ConsoleLists, PromotionalBitmapAndExtendedControlsByModel) {
    struct Case {
        int model;
        int firmware;
        bool promo;
        bool calculation;
    };
    // The pairs around the firmware limit matter most: the TR10 gains the bitmap between 10300 and
    // 10400. The TR10USB and TR30L rows show that the bitmap can be available while the
    // calculation control is not.
    for (const Case& c :
         {Case{ModelTR10, 10300, false, false}, Case{ModelTR10, 10400, true, true},
          Case{ModelTR20T, 10200, false, false}, Case{ModelTR10USB, 10000, true, false},
          Case{ModelTR30L, 10400, true, false}, Case{ModelTR30M, 10000, true, true},
          Case{ModelVEGA2, 10000, true, true}}) {
        EXPECT_EQ(PromoBitmapAvailable(c.model, c.firmware), c.promo) << c.model;
        const ExtendedItemControls with = ExtendedItemControlsFor(true, c.model, c.firmware);
        // The inmetro and decimals controls follow the same model and firmware rule as the
        // promotional bitmap, hence the shared expectation.
        EXPECT_EQ(with.inmetro, c.promo) << c.model;
        EXPECT_EQ(with.decimals, c.promo) << c.model;
        EXPECT_EQ(with.calculation, c.calculation) << c.model;
        // With the first argument false, the three controls stay off even for a model that
        // supports them.
        const ExtendedItemControls without = ExtendedItemControlsFor(false, c.model, c.firmware);
        EXPECT_FALSE(without.inmetro || without.decimals || without.calculation);
    }
}

}  // namespace
}  // namespace orbidex
