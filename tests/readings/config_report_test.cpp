// The configuration management report's blocks and the MFD registration records.
#include <gtest/gtest.h>

#include "shared/printer_model.h"
#include "platform/encoding.h"
#include "readings/config_report.h"

namespace orbidex {
namespace {

// Register 119 holds "1" because its meaning is inverted: there a set bit 0 means off. The
// registers from 139 on are not switches but values for the numbers block, so they keep realistic
// contents.
RegisterContents AllOff() {
    return {{"108", "0"},  {"111", "0"},  {"112", "0"},  {"113", "0"},
            {"119", "1"},  {"110", "0"},  {"109", "0"},  {"114", "0"},
            {"115", "0"},  {"142", "0"},  {"139", "23"}, {"133", "04"},
            {"122", "05"}, {"123", "03"}, {"095", "R$"}, {"998", "15/04/2012 10:00:00"}};
}

// The label and its answer are converted together, so the accented letters of both become single
// bytes as in the report.
std::string Line(const char* label, bool on) {
    return ToWire(std::string(label) + (on ? "SIM\n" : "NÃO\n"));
}

TEST(ConfigReport, SettingsBlockByteForByte) {
    RegisterContents r = AllOff();
    r["108"] = "1";  // bit 0 set
    // A 3 also has bit 0 set, so the line must read SIM although the content is not exactly 1.
    r["112"] = "3";
    r["119"] = "0";  // early header: on when bit 0 clear
    r["142"] = "1";
    std::string expected = ToWire("          PARÂMETROS DE CONFIGURAÇÃO\n");
    expected += Line("Horário de Verão:                       ", true);
    expected += Line("Zeros não significativos na Quantidade: ", false);
    expected += Line("Zeros não significativos no V.Unitário: ", true);
    expected += Line("Guilhotina Elétrica Habilitada:         ", false);
    expected += Line("Impressão antecipada de clichê:         ", true);
    expected += Line("Descrição de item em 1 linha:           ", false);
    expected += Line("Desconto em ISS:                        ", false);
    expected += Line("Cupom Adicional:                        ", false);
    expected += Line("Mensagem em rodapé de CNF               ", false);
    expected += Line("Modo Transporte:                        ", true);
    expected += "\n";
    EXPECT_EQ(ConfigReportSettingsBlock(r, ModelTR30M), expected);
    // One byte per character on the wire.
    EXPECT_NE(expected.find("PAR\xC2METROS DE CONFIGURA\xC7\xC3O\n"), std::string::npos);
}

// The same content means different things by model: 3 is on for the TR10USB but off for the TR30M,
// while 2 is off for the TR10 but on for the TR30M. A plain bit 0 test would therefore be wrong
// for the TR30M.
TEST(ConfigReport, GuillotineFollowsTheModel) {
    struct Case {
        int model;
        const char* content;
        bool on;
    } cases[] = {
        {ModelTR10, "1", true},   {ModelTR10, "2", false}, {ModelTR10USB, "3", true},
        {ModelTR30M, "1", true},  {ModelTR30M, "2", true}, {ModelTR30M, "3", false},
        {ModelVEGA1, "0", false},
    };
    for (const Case& c : cases) {
        RegisterContents r = AllOff();
        r["113"] = c.content;
        std::string block = ConfigReportSettingsBlock(r, c.model);
        EXPECT_NE(block.find(Line("Guilhotina Elétrica Habilitada:         ", c.on)),
                  std::string::npos)
            << "model " << c.model << " content " << c.content;
    }
}

// Register 139 packs two settings into "23": the 2 is the decimals for the quantity and the 3
// those for the unit price. Register 133 holds 04, yet no 04 appears in the text.
TEST(ConfigReport, NumbersBlockByteForByte) {
    std::string expected = ToWire(
        "Decimais para Valor Unitário:             3\n"
        "Decimais para Quantidade:                 2\n"
        "Primeiro meio de pagamento vinculável:   05\n"
        "Separação entre documentos:              05\n"
        "Linha de acionamento da guilhotina:      03\n"
        "Símbolo da Moeda:                        R$\n\n"
        "Data SB: 15/04/2012 10:00:00\n");
    EXPECT_EQ(ConfigReportNumbersBlock(AllOff()), expected);
}

// Builds one 32-byte record: 20 for the serial padded with spaces, 1 for the user, 6 for date and
// time, and 5 zero bytes to fill up.
std::string Record(const std::string& serial, uint8_t user, const uint8_t when[6]) {
    std::string r = serial;
    r.resize(20, ' ');
    r += static_cast<char>(user);
    for (int i = 0; i < 6; ++i) r += static_cast<char>(when[i]);
    r += std::string(5, '\0');
    return r;
}

TEST(ConfigReport, RegistrationRecords) {
    // Each byte holds two decimal digits, in the order day, month, year, hour, minute, second. The
    // hour 0x93 reads as 13 because its top bit is not part of the hour: 0x93 without 0x80 is
    // 0x13.
    const uint8_t when[6] = {0x07, 0x11, 0x10, 0x93, 0x05, 0x00};
    const uint8_t later[6] = {0x31, 0x12, 0x25, 0x23, 0x59, 0x58};
    // Nine bytes come before the first record: six of text, two more digits and one binary byte.
    // The parser has to skip them.
    std::string reply = std::string(":00000") + "00" + static_cast<char>(201);
    reply += Record("MFD0000000001", 1, when) + Record("MFD0000000002", 12, later);
    // A record made of 0xFF bytes ends the list, so the valid one behind it must not be returned.
    std::string ended = reply + std::string(32, '\xFF') + Record("NOT SHOWN", 3, when);
    auto records =
        ParseMfdRegistrations(reinterpret_cast<const uint8_t*>(ended.data()), ended.size());
    ASSERT_EQ(records.size(), 2u);
    // The serial keeps its padding to 20 characters, and the report block relies on it to line up
    // the user column.
    EXPECT_EQ(records[0].serial, "MFD0000000001       ");
    EXPECT_EQ(MfdRegistrationDateTime(records[0]), "07/11/2010 13:05:00");
    EXPECT_EQ(ConfigReportRegistrationBlock(records[1]),
              ToWire("\nMFD: MFD0000000002          Usuário: 12\nData: 31/12/2025 23:59:58\n\n"));

    // A record cut short by the end of the reply is not taken.
    std::string cut = reply.substr(0, reply.size() - 1);
    EXPECT_EQ(
        ParseMfdRegistrations(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()).size(), 1u);
    EXPECT_TRUE(ParseMfdRegistrations(nullptr, 0).empty());
}

}  // namespace
}  // namespace orbidex
