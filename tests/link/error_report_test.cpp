/*
 * Pins the Portuguese error texts from catalogue to dialog. The catalogue is checked as a table,
 * then CheckReply has to turn raw replies into a result and at most one error dialog, and
 * RequirePrinter is tried before and after the shared connected flag is set. The fixture's dialogs
 * object records what was shown, and its list grows until cleared.
 */
#include <cstring>
#include <set>

#include "link/error_report.h"
#include "support/link_fixture.h"

using namespace orbidex;
using namespace orbidex::test;

TEST(ErrorCatalogue, StoredOrderAndUniqueCodes) {
    ASSERT_EQ(ErrorCatalogue.size(), 194u);
    EXPECT_STREQ(ErrorCatalogue[0], "999 Erro de comunicação");
    EXPECT_STREQ(ErrorCatalogue[1], "001 ECF com falha mecânica");
    EXPECT_STREQ(ErrorCatalogue[188], "188 Parâmetro fora dos limites");
    EXPECT_STREQ(ErrorCatalogue[193], "305 Operação disponível apenas em CF genérico ( não CFBP )");
    std::set<std::string> codes;
    for (const char* e : ErrorCatalogue) {
        codes.insert(std::string(e, 3));
        EXPECT_EQ(e[3], ' ') << e;
    }
    EXPECT_EQ(codes.size(), 194u);
    // Entries 1 to 188 sit at the index equal to their code, so index 14 holds 014; later ones do
    // not, as index 193 holds 305.
    for (int i = 1; i <= 188; ++i) {
        char code[12];
        std::snprintf(code, sizeof code, "%03d", i);
        EXPECT_EQ(std::string(ErrorCatalogue[i], 3), code);
    }
    EXPECT_EQ(ErrorDescription("184"), "Parâmetro só pode ser \"A\" ou \"T\"");
    EXPECT_EQ(ErrorDescription("176"),
              "Impressão do verso do cheque somente\r\napós a impressão da frente");
}

TEST_F(LinkTest, CheckReplyTexts) {
    struct Case {
        size_t length;
        std::string reply;  // bytes 0-8
        bool showCommand;
        bool result;
        std::string shown;  // empty: nothing shown
    } cases[] = {
        {0, ":00000  \x01", true, false, "ERRO DE COMUNICAÇÃO!"},
        {9, ":00000  \x01", true, true, ""},
        {9, ":00014  \xD5", true, false,
         "Erro ao executar comando <213>\r\n\nERRO: 014\r\n\nComando não suportado"},
        {9, "999999\0\0\0", false, false, "ERRO: 999\r\n\nErro de comunicação"},
        {9, ":00189  \x05", true, false,
         "Erro ao executar comando <  5>\r\n\nERRO: 189\r\n\nErro desconhecido"},
        {9, ":00300  \xC8", false, false, "ERRO: 300\r\n\nErro desconhecido"},
        {9, ":00301  \xC8", false, false, "ERRO: 301\r\n\nCFBP não habilitado"},
        {9, ":00013  \xC8", false, false,
         "ERRO: 013\r\n\nFaltam parâmetros de inicialização na MF\r\n(Decimais Qtde/Valor, "
         "Símbolo da Moeda)"},
    };
    for (const auto& c : cases) {
        dialogs.Clear();
        // Zero filling supplies the bytes a case leaves out: the 999999 literal ends at its first
        // NUL when it becomes a std::string, so six characters are copied.
        uint8_t reply[kResponseBufferSize] = {};
        std::memcpy(reply, c.reply.data(), c.reply.size());
        // The error digits are bytes 3 to 5 and the command is byte 8, so 0xD5 shows as 213.
        // Length 0 fails although its digits read 000.
        EXPECT_EQ(CheckReply(c.length, reply, c.showCommand), c.result) << c.shown;
        auto shown = dialogs.Messages();
        if (c.shown.empty()) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Erro");
        EXPECT_EQ(shown[0].icon, DialogIcon::Error);
        EXPECT_EQ(shown[0].text, c.shown);
    }
}

TEST_F(LinkTest, RequirePrinterGuard) {
    EXPECT_FALSE(RequirePrinter());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Erro");
    EXPECT_EQ(dialogs.Messages()[0].text, "Não existe impressora!");
    App().connected = true;
    EXPECT_TRUE(RequirePrinter());
    EXPECT_EQ(dialogs.Messages().size(), 1u);
}
