#include "registration/owner_reading.h"

#include "shared/app_state.h"
#include "commands/registers.h"
#include "commands/registration.h"
#include "platform/encoding.h"
#include "registration/owner_data.h"

namespace orbidex {

std::optional<std::string> ReadRegisterAnswer(std::string_view reg, size_t length) {
    CheckedRegister read = ReadRegisterChecked(reg);
    if (!read.ok) return std::nullopt;
    return read.content.substr(0, length);
}

OwnerReading ReadOwner() {
    OwnerReading reading;
    uint8_t nibbles[kStatusNibbles];
    reading.answered = QueryStatus(nibbles);
    if (!reading.answered) return reading;
    reading.programmed = (nibbles[2] & 8) == 0;
    auto text = [](std::string_view reg, size_t length) {
        CheckedRegister read = ReadRegisterChecked(reg);
        if (!read.ok) return "(" + read.failure + ")";
        return FromWire(RightTrimmed(read.content.substr(0, length)));
    };
    reading.cnpj = text("090", 18);
    reading.ie = text("091", 20);
    reading.im = text("092", 20);
    reading.transportMode = (ReadRegisterAnswer("142", 1).value_or("0") + "0")[0] == '1';
    std::string serial;
    if (ReadMfdSerial(&serial)) reading.mfdSerial = serial;
    return reading;
}

std::string OwnerReadingText(const OwnerReading& r) {
    std::string text;
    auto line = [&](const char* label, const std::string& value) {
        text += std::string(label) + ": " + value + "\n";
    };
    line("Usuário gravado", r.programmed ? "sim" : "não");
    if (r.programmed) {
        line("CNPJ", r.cnpj);
        line("IE", r.ie.empty() ? "(em branco)" : r.ie);
        line("IM", r.im.empty() ? "(em branco)" : r.im);
    }
    line("Modo transporte", r.transportMode ? "ligado" : "desligado");
    line("Núm. Série MFD", r.mfdSerial ? *r.mfdSerial : "(a impressora não informou)");
    return text;
}

}  // namespace orbidex
