// The data editor's contents: clear buttons, key and field rules, text checks and the mapping
// to and from ConfigRecord.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/encoding.h"
#include "programming/config_record.h"
#include "programming/editor_record.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Takes the same two steps as a save, from editor contents to record to bytes. The model matters
// because it decides the label and the cut byte.
std::string Bytes(int model, const EditorContents& c) {
    return EncodeConfigRecord(RecordFromEditor(c, model));
}

TEST(EditorRecord, AFreshEditorSavesTheFreshRecordOfItsModel) {
    struct Case {
        int model;
        const char* label;
        const char* lines;
        char cut;
    };
    for (const Case& k :
         {Case{ModelTR10, "TR-10/20  ", "05", '0'}, Case{ModelTR10USB, "TR-10/20  ", "05", '0'},
          Case{ModelTR30L, "TR-30     ", "06", '2'}, Case{ModelVEGA3, "VEGA 3    ", "06", '2'},
          Case{ModelVEGA2, "VEGA 1/2  ", "06", '2'}}) {
        SCOPED_TRACE(k.model);
        const std::string bytes = Bytes(k.model, FreshEditorContents(k.model));
        ASSERT_EQ(bytes.size(), kConfigRecordSize);
        // The editor and the record each have their own starting values; this comparison keeps the
        // two from drifting apart. The offsets below then show which block differs when it fails.
        EXPECT_EQ(bytes, EncodeConfigRecord(FreshConfigRecord(k.model)));
        EXPECT_EQ(bytes.substr(0, 15), std::string("02.00") + k.label);
        EXPECT_EQ(bytes.substr(16, 6), "N////;");
        EXPECT_EQ(bytes.substr(113, 17), "NDinheiro       ;");
        EXPECT_EQ(bytes.substr(130, 17), "V               ;");
        EXPECT_EQ(bytes.substr(454, 16), "Gerencial X    ;");
        EXPECT_EQ(bytes.substr(775, 32), "Sangria        ;Suprimento     ;");
        EXPECT_EQ(bytes.substr(1096, 84), std::string(84, ' '));
        EXPECT_EQ(bytes.substr(1181, 25), "Real" + std::string(21, ' '));
        // Read from left to right: five flags off, separation "01", guillotine off, then the
        // model's line count and cut byte. For the TR-30 that gives "00000010062".
        EXPECT_EQ(bytes.substr(1287, 11), std::string("0000001") + "0" + k.lines + k.cut);
        EXPECT_EQ(bytes.substr(1298, 19), std::string(19, '0'));
        EXPECT_EQ(bytes.substr(1318, 260), std::string(260, ' '));
        EXPECT_EQ(bytes.substr(1578), ":001");
    }
}

// The editor holds UTF-8 while the file holds one byte per character, so "Cartão" takes 6 bytes of
// its 15-byte cell and is padded with 9 blanks. Padding before the conversion would count "ã"
// twice and shift the cells that follow.
TEST(EditorRecord, SavedFieldsLandAtTheirOffsetsInWindows1252) {
    EditorContents c = FreshEditorContents(ModelTR30M);
    c.taxRates[0] = {"18,00%", "    N"};
    c.taxRates[2] = {" 7,5 %", "    S"};  // blanks in the digit positions become zeros
    c.payments[1] = {"Cartão", "    V"};
    c.payments[2] = {"Cheque", "    N"};
    c.reports[1] = "Conferência";
    c.vouchers[2] = "Troco";
    c.applicationName = "PDV Ação";
    c.storeId = "L1";
    c.issDiscount = true;
    c.headerInAdvance = true;
    c.separation = "03";
    c.guillotine = true;
    c.guillotineLines = "08";
    c.partialCut = false;
    c.companyName = "Razão <N>Ltda</N>";
    c.tradeName = "Loja";
    c.address = "Rua A, 1\r\nCentro";
    const std::string b = Bytes(ModelTR30M, c);
    ASSERT_EQ(b.size(), kConfigRecordSize);
    EXPECT_EQ(b.substr(16, 6), "N1800;");
    EXPECT_EQ(b.substr(28, 6), "S0750;");
    EXPECT_EQ(b.substr(130, 17), "VCart\xE3o         ;");
    EXPECT_EQ(b.substr(147, 17), "NCheque         ;");
    EXPECT_EQ(b.substr(470, 16), "Confer\xEAncia    ;");
    EXPECT_EQ(b.substr(807, 16), "Troco          ;");
    EXPECT_EQ(b.substr(1096, 9), "PDV A\xE7\xE3o ");
    EXPECT_EQ(b.substr(1282, 4), "L1  ");
    // The first flag is the ISS discount and the fifth the header in advance, hence "10001". Then
    // come separation "03", guillotine "1", lines "08" and cut "1", the value for a total cut
    // where a partial one is "2".
    EXPECT_EQ(b.substr(1287, 11), "10001031081");
    EXPECT_EQ(b.substr(1318, 18), "Raz\xE3o <N>Ltda</N> ");
    EXPECT_EQ(b.substr(1438, 17), "Rua A, 1\r\nCentro ");
    // The TR-10/20 group has one cut only.
    EXPECT_EQ(Bytes(ModelTR10, c)[1297], '0');
}

// An import overwrites what the file format has room for and leaves the rest of the editor alone.
// The expected contents therefore start from the saved ones, get the blanks that a fixed-width
// cell adds, and finally take over the fields that only the target editor had.
TEST(EditorRecord, ImportGivesBackWhatWasSavedAndKeepsWhatTheFileDoesNotHold) {
    EditorContents saved = FreshEditorContents(ModelTR30M);
    saved.taxRates[4] = {"05,00%", "    S"};
    saved.payments[3] = {"Ticket", "    V"};
    // With rows 1 to 3 marked "N", the first "V" is on row 4, and the import must work out "04"
    // from that because the file does not store the number itself.
    for (int i = 0; i < 3; ++i) saved.payments[i].bound = "    N";
    saved.reports[2] = "Vendas  ";  // trailing blanks come back as stored
    saved.vouchers[19] = "Último";
    saved.applicationName = "Caixa";
    saved.storeId = "AB12";
    saved.oneLineDescription = true;
    saved.valueThirdZero = true;
    saved.companyName = "Empresa";
    saved.address = "Linha 1\r\nLinha 2";
    ConfigRecord decoded;
    ASSERT_TRUE(DecodeConfigRecord(Bytes(ModelTR30M, saved), decoded));

    EditorContents editor = FreshEditorContents(ModelTR30M);
    // These settings have no place in the file, so they get values unlike the defaults; an import
    // that reset the whole editor would lose them and fail the comparison.
    editor.daylightSaving = true;
    editor.valueDecimals = "3";
    editor.currencySymbol = "  ";
    editor.operatorName = "Ana";
    editor.truncation = true;
    editor.emulation = '3';
    editor.taxRates[9] = {"12,00%", "    S"};  // replaced by the file
    ImportIntoEditor(decoded, ModelTR30M, true, editor);

    EditorContents expected = saved;
    // Report and voucher names come back with the full 15 characters of their cell, and an unused
    // one as 15 blanks. The application and header texts are trimmed, and a payment row with a
    // blank description stays empty.
    expected.reports[2] = "Vendas         ";
    expected.reports[0] = "Gerencial X    ";
    expected.vouchers = {"Sangria        ", "Suprimento     "};
    for (int i = 2; i < 20; ++i) expected.vouchers[i] = std::string(15, ' ');
    for (int i = 3; i < 20; ++i) expected.reports[i] = std::string(15, ' ');
    expected.reports[1] = std::string(15, ' ');
    // Has to follow the loop above, which blanks this last row together with the others.
    expected.vouchers[19] = "Último         ";
    expected.payments[0].description = "Dinheiro       ";
    expected.payments[3].description = "Ticket         ";
    expected.firstBoundPayment = "04";
    expected.daylightSaving = true;
    expected.valueDecimals = "3";
    expected.currencySymbol = "  ";
    expected.operatorName = "Ana";
    expected.truncation = true;
    expected.emulation = '3';
    EXPECT_EQ(editor, expected);
}

TEST(EditorRecord, ImportRulesForPaymentsAndCuts) {
    ConfigRecord r = FreshConfigRecord(ModelTR10);
    r.payments[1] = {'N', "          x    "};  // first ten characters blank: row left as cleared
    for (auto& p : r.payments) p.bound = 'N';
    // Going through the bytes pads each text to its cell width, so "Dinheiro" reaches the import
    // as 15 characters, just as it would from a file.
    ASSERT_TRUE(DecodeConfigRecord(EncodeConfigRecord(r), r));  // fields as a file holds them
    EditorContents c = FreshEditorContents(ModelTR30L);
    c.payments[0].description = "Caixa";
    c.partialCut = true;
    ImportIntoEditor(r, ModelTR30L, true, c);
    EXPECT_EQ(c.payments[0].description, "Dinheiro       ");
    EXPECT_EQ(c.payments[1].description, "");
    // Only the description is skipped for a blank row; its "N" is still taken from the file, where
    // a fresh editor would have "V".
    EXPECT_EQ(c.payments[1].bound, "    N");
    EXPECT_EQ(c.firstBoundPayment, "02");  // no row marked "V": as "Limpar Telas" left it
    EXPECT_FALSE(c.partialCut);            // cut byte "0" from a TR-10 file: "Corte Total"

    EditorContents tr10 = FreshEditorContents(ModelTR10);
    tr10.partialCut = true;
    ImportIntoEditor(r, ModelTR10, true, tr10);
    EXPECT_TRUE(tr10.partialCut);  // the TR-10/20 group ignores the cut byte
}

TEST(EditorRecord, ClearButtons) {
    EditorContents c = FreshEditorContents(ModelTR30M);
    c.taxRates[2] = {"01,00%", "    S"};
    c.payments[0].description = "Caixa";
    c.payments[5] = {"X", "    N"};
    c.firstBoundPayment = "09";
    c.reports[0] = "R1";
    c.reports[1] = "R2";
    c.vouchers[1] = "V2";
    c.vouchers[2] = "V3";
    c.companyName = "E";
    // The names the printer starts with survive a clear: payment row 1, the first report and the
    // first two vouchers. The rows after them go back to empty.
    ClearAllPages(c, ModelTR30M, false);
    EXPECT_EQ(c.taxRates[2], EditorTaxRow{});
    EXPECT_EQ(c.payments[0].description, "Caixa");  // row 1 is not cleared
    EXPECT_EQ(c.payments[5], EditorPaymentRow{});
    EXPECT_EQ(c.firstBoundPayment, "02");
    EXPECT_EQ(c.reports[0], "R1");
    EXPECT_EQ(c.reports[1], "");
    EXPECT_EQ(c.vouchers[1], "V2");
    EXPECT_EQ(c.vouchers[2], "");
    EXPECT_EQ(c.storeId, "    ");
    EXPECT_EQ(c.companyName, "E");  // a training unit keeps its header
    // "Padrão" differs from a new editor.
    EXPECT_EQ(FreshEditorContents(ModelTR10).separation, "01");
    EXPECT_EQ(c.separation, "02");
    EXPECT_TRUE(c.issDiscount && c.oneLineDescription);
    // The line count follows the model passed in, not the one the contents were created for, so
    // contents made for a TR-30M now get "05".
    DefaultConfig2(c, ModelTR20T);
    EXPECT_EQ(c.guillotineLines, "05");
}

TEST(EditorRules, GridKeys) {
    // Letters are accepted in either case and a blank switches between the two kinds. Any other
    // key gives nullopt, which differs from a valid key that leaves the cell as it was.
    EXPECT_EQ(TaxKindKey("    N", 's'), "    S");
    EXPECT_EQ(TaxKindKey("    S", ' '), "    N");
    EXPECT_EQ(TaxKindKey("    N", ' '), "    S");
    EXPECT_EQ(TaxKindKey("    S", 'n'), "    N");
    EXPECT_EQ(TaxKindKey("    S", '5'), std::nullopt);

    auto bound = [](const EditorContents& c) {
        std::string flags;
        // A bound cell is four blanks and a letter, so index 4 holds the flag.
        for (const auto& p : c.payments) flags += p.bound[4];
        return flags + " " + c.firstBoundPayment;
    };
    struct Case {
        int row;
        char key;
        const char* result;
    };
    // Bound rows always form one unbroken run down to row 20. "V" on row 5 starts the run there
    // and "N" on row 7 starts it on row 8, so the other rows change too. "N" on row 20 leaves that
    // row bound, because the run may not become empty. A blank on row 3 turns its "V" into "N" and
    // gives "04".
    for (const Case& k :
         {Case{5, 'v', "NNNNVVVVVVVVVVVVVVVV 05"}, Case{20, 'N', "NNNNNNNNNNNNNNNNNNNV 20"},
          Case{7, 'N', "NNNNNNNVVVVVVVVVVVVV 08"}, Case{2, 'V', "NVVVVVVVVVVVVVVVVVVV 02"},
          Case{3, ' ', "NNNVVVVVVVVVVVVVVVVV 04"}}) {
        SCOPED_TRACE(k.row);
        EditorContents c = FreshEditorContents(ModelTR30M);
        EXPECT_TRUE(PaymentBoundKey(c, k.row, k.key));
        EXPECT_EQ(bound(c), k.result);
    }
    EditorContents c = FreshEditorContents(ModelTR30M);
    EXPECT_FALSE(PaymentBoundKey(c, 1, 'V'));  // "Dinheiro" never changes
    EXPECT_FALSE(PaymentBoundKey(c, 4, 'x'));
    EXPECT_EQ(bound(c), "NVVVVVVVVVVVVVVVVVVV 02");
}

TEST(EditorRules, FieldFallBacksAndModels) {
    // A value outside the accepted range is replaced by the field's default instead of being moved
    // to the nearest limit: promo number "6" becomes "1", not "5".
    EXPECT_EQ(QuantityDecimalsRule("5"), "3");
    EXPECT_EQ(QuantityDecimalsRule("4"), "4");
    EXPECT_EQ(ValueDecimalsRule("4"), "2");
    EXPECT_EQ(ValueDecimalsRule("3"), "3");
    EXPECT_EQ(PromoNumberRule("6"), "1");
    EXPECT_EQ(PromoNumberRule("5"), "5");
    EXPECT_EQ(PromoNumberRule(""), "1");
    // The minimum depends on the model: "05" is too few for a TR-30M but enough for a TR-10.
    // Blanks count as below the minimum.
    EXPECT_TRUE(GuillotineLinesBelowMinimum("05", ModelTR30M));
    EXPECT_FALSE(GuillotineLinesBelowMinimum("05", ModelTR10));
    EXPECT_TRUE(GuillotineLinesBelowMinimum("  ", ModelTR10));
    EXPECT_FALSE(GuillotineLinesBelowMinimum("12", ModelVEGA1));
    EXPECT_TRUE(PromotionalBitmapAvailable(ModelTR10USB, 0));
    EXPECT_FALSE(PromotionalBitmapAvailable(ModelTR20T, 10300));
    EXPECT_TRUE(PromotionalBitmapAvailable(ModelTR20T, 10400));
    EXPECT_TRUE(CalculationPanelVisible(ModelTR30L));
    EXPECT_FALSE(CalculationPanelVisible(ModelTR30H));
}

TEST(EditorRules, TextsThePrinterCannotTakeAreRefusedByName) {
    // The limit is the printer's character set, not ASCII: accented letters and the euro sign
    // exist in Windows-1252, while the CJK character does not.
    EXPECT_EQ(CheckFieldText("Descrição", "Cartão Crédito €"), std::nullopt);
    EXPECT_EQ(
        CheckFieldText("Descrição", "Cart\xC3\xA3o \xE4\xB8\xAD"),  // a CJK character
        "O campo \"Descrição\" contém um caractere que a impressora não aceita: \"\xE4\xB8\xAD\".");
    // 0xFF ("ÿ") ends a header part on the printer.
    EXPECT_NE(CheckFieldText("Razão Social", "Caf\xC3\xBF", true), std::nullopt);
    EXPECT_EQ(CheckFieldText("Descrição", "Caf\xC3\xBF", false), std::nullopt);

    EditorContents c = FreshEditorContents(ModelTR30M);
    EXPECT_EQ(CheckSavedTexts(c), std::nullopt);
    c.reports[4] = "Relat\xF0\x9F\x98\x80";  // an emoji
    ASSERT_TRUE(CheckSavedTexts(c).has_value());
    EXPECT_NE(CheckSavedTexts(c)->find("Relatório Gerencial (linha 5)"), std::string::npos);
}

TEST(EditorRecord, ReadingAFileRefusesShortAndUnreadableOnes) {
    const std::string dir = ::testing::TempDir() + "editor_files/";
    ::mkdir(dir.c_str(), 0755);
    auto write = [&](const std::string& name, const std::string& bytes) {
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // on file before the path is returned to the reader.
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    };
    ConfigRecord r = FreshConfigRecord(ModelVEGA3);
    r.storeId = "ABCD";
    const std::string good = EncodeConfigRecord(r);
    ConfigRecord read;
    std::string message;

    EXPECT_TRUE(
        ReadEditorConfigFile(write("longer.c2k", good + std::string(5000, 'x')), read, message));
    EXPECT_EQ(read.storeId, "ABCD");

    const std::string shortFile = write("short.c2k", good.substr(0, 1581));
    EXPECT_FALSE(ReadEditorConfigFile(shortFile, read, message));
    EXPECT_EQ(message, "Arquivo de configuração inválido!\r\n" + shortFile +
                           ": 1581 bytes (1582 esperados)");
    EXPECT_FALSE(ReadEditorConfigFile(dir + "missing.c2k", read, message));
    // Only the start of the message is compared, since the text after the path depends on the
    // cause of the failure.
    EXPECT_EQ(message.rfind("Erro ao ler arquivo!\r\n" + dir + "missing.c2k: ", 0), 0u);
    EXPECT_FALSE(ReadEditorConfigFile(dir, read, message));
    EXPECT_NE(message.find("é uma pasta, não um arquivo"), std::string::npos) << message;
    EXPECT_EQ(read.storeId, "ABCD");  // untouched by the refusals
}

}  // namespace
}  // namespace orbidex
