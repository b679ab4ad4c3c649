/*
 * Reads the printer's settings and detail-tape registrations and prints them as a management
 * report. The block builders and the record parser work only on data passed to them, so their
 * output can be checked without a printer. RunConfigurationReport does the printer work: it opens
 * the report, fills one map of register contents, parses the registration reply, sends the blocks
 * in order and closes the report. Printed text is in the printer's encoding, so literals with
 * accents pass through ToWire while register bytes are appended as they came.
 */
#include "readings/config_report.h"

#include <cstdio>
#include <cstdlib>

#include "commands/registers.h"
#include "commands/vouchers.h"
#include "platform/encoding.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Only bytes 0 to 26 of each record are used; the other five are skipped by the stride.
constexpr size_t kRecordSize = 32;
// The reply header takes nine bytes: ":", five digits, two digits and one code byte.
constexpr size_t kFirstRecord = 9;

// Returns exactly `length` characters, cutting or padding with blanks, so callers may index the
// result without a size check even when the register is absent from the map.
std::string Content(const RegisterContents& registers, const std::string& reg, size_t length) {
    auto it = registers.find(reg);
    std::string text = it == registers.end() ? std::string() : it->second;
    text.resize(length, ' ');
    return text;
}

// Works on the character code: '1' (0x31) is on, '0' (0x30) is off. A missing register becomes a
// blank (0x20) and so also reads as off.
bool Bit0(const RegisterContents& registers, const std::string& reg) {
    return (static_cast<uint8_t>(Content(registers, reg, 1)[0]) & 1) != 0;
}

std::string Hex2(uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

}  // namespace

const std::vector<std::string> kConfigReportRegisters = {"108", "111", "112", "113", "113", "119",
                                                         "110", "109", "114", "115", "142", "139",
                                                         "133", "122", "123", "095", "998"};

std::string ConfigReportSettingsBlock(const RegisterContents& registers, int model) {
    // Models with partial cut have two "on" values, '1' and '2'. The bit test alone would report
    // '2' (0x32) as off, so the model decides which rule applies.
    char guillotine = Content(registers, "113", 1)[0];
    bool guillotineOn = !ModelRow(model).partialCut ? (static_cast<uint8_t>(guillotine) & 1) != 0
                                                    : guillotine == '1' || guillotine == '2';
    // Register "119" is the one shown inverted: bit 0 set prints "NÃO", and a missing register
    // prints "SIM".
    const struct {
        const char* label;
        bool on;
    } lines[] = {
        {"Horário de Verão:                       ", Bit0(registers, "108")},
        {"Zeros não significativos na Quantidade: ", Bit0(registers, "111")},
        {"Zeros não significativos no V.Unitário: ", Bit0(registers, "112")},
        {"Guilhotina Elétrica Habilitada:         ", guillotineOn},
        {"Impressão antecipada de clichê:         ", !Bit0(registers, "119")},
        {"Descrição de item em 1 linha:           ", Bit0(registers, "110")},
        {"Desconto em ISS:                        ", Bit0(registers, "109")},
        {"Cupom Adicional:                        ", Bit0(registers, "114")},
        {"Mensagem em rodapé de CNF               ", Bit0(registers, "115")},
        {"Modo Transporte:                        ", Bit0(registers, "142")},
    };
    std::string text = "          PARÂMETROS DE CONFIGURAÇÃO\n";
    for (const auto& line : lines) text += std::string(line.label) + (line.on ? "SIM\n" : "NÃO\n");
    text += "\n";
    return ToWire(text);
}

std::string ConfigReportNumbersBlock(const RegisterContents& registers) {
    // One register holds both counts: the first character is for quantity, the second for unit
    // price. "23" prints 3 for the unit price and 2 for the quantity.
    std::string decimals = Content(registers, "139", 2);
    // The register holds the number before the first linked payment: "05" prints "06". Blanks
    // convert to 0, so a missing register prints "01".
    int firstLinked = std::atoi(Content(registers, "133", 2).c_str()) + 1;
    char linked[16];
    std::snprintf(linked, sizeof linked, "%02d", firstLinked);
    std::string text;
    text += ToWire("Decimais para Valor Unitário:             ") + decimals[1] + "\n";
    text += ToWire("Decimais para Quantidade:                 ") + decimals[0] + "\n";
    text += ToWire("Primeiro meio de pagamento vinculável:   ") + linked + "\n";
    text +=
        ToWire("Separação entre documentos:              ") + Content(registers, "122", 2) + "\n";
    text +=
        ToWire("Linha de acionamento da guilhotina:      ") + Content(registers, "123", 2) + "\n";
    text +=
        ToWire("Símbolo da Moeda:                        ") + Content(registers, "095", 2) + "\n\n";
    text += "Data SB: " + Content(registers, "998", 19) + "\n";
    return text;
}

// A partial record at the end is dropped: a length of 41 gives one record (9 + 32), 72 still one,
// 73 two.
std::vector<MfdRegistration> ParseMfdRegistrations(const uint8_t* reply, size_t length) {
    std::vector<MfdRegistration> records;
    for (size_t at = kFirstRecord; at + kRecordSize <= length; at += kRecordSize) {
        const uint8_t* r = reply + at;
        // The first unused slot ends the list; whatever follows it is not looked at.
        if (r[0] == 0xFF) break;
        MfdRegistration record;
        record.serial.assign(reinterpret_cast<const char*>(r), 20);
        record.user = r[20];
        record.day = r[21];
        record.month = r[22];
        record.year = r[23];
        record.hour = r[24] & 0x7F;
        record.minute = r[25];
        record.second = r[26];
        records.push_back(record);
    }
    return records;
}

// The fields are BCD, so hexadecimal formatting gives the decimal digits: 0x13 prints "13".
// Decimal formatting would print "19".
std::string MfdRegistrationDateTime(const MfdRegistration& r) {
    return Hex2(r.day) + "/" + Hex2(r.month) + "/20" + Hex2(r.year) + " " + Hex2(r.hour) + ":" +
           Hex2(r.minute) + ":" + Hex2(r.second);
}

std::string ConfigReportRegistrationBlock(const MfdRegistration& record) {
    char user[16];
    // Unlike the date bytes, the user number is plain binary: 0x10 prints "16".
    std::snprintf(user, sizeof user, "%02d", record.user);
    return "\nMFD: " + record.serial + ToWire("   Usuário: ") + user +
           "\nData: " + MfdRegistrationDateTime(record) + "\n\n";
}

bool RunConfigurationReport() {
    if (!OpenManagementReport(1, false)) return false;
    RegisterContents registers;
    for (const std::string& reg : kConfigReportRegisters) {
        // "113" is read twice; the second answer stands.
        registers[reg] = ReadRegisterText(reg, 20, WaitNormal);
    }
    uint8_t area[kResponseBufferSize];
    // With no records in the reply the first two blocks are still printed.
    uint16_t length = ReadBlock("0010002", 2000, area, WaitNormal);
    std::vector<MfdRegistration> records = ParseMfdRegistrations(area, length);

    ManagementReportText(ConfigReportSettingsBlock(registers, App().PrinterModel.load()));
    ManagementReportText(ConfigReportNumbersBlock(registers));
    for (const MfdRegistration& record : records) {
        ManagementReportText(ConfigReportRegistrationBlock(record));
    }
    // The result is kept before waiting for the printer, since it is what the caller gets; the
    // outcome of the text blocks does not change it.
    bool closed = CloseManagementReport();
    WaitIdle();
    return closed;
}

}  // namespace orbidex
