/*
 * Reads what the printer holds about its owner and MFD, and puts the result into words. The status
 * request comes first; if it gets no answer, no register is read. After that a failed read does
 * not end the reading: its reason takes the place of the value and is also listed in the failures.
 */
#include "registration/owner_reading.h"

#include "commands/register_text.h"
#include "commands/registers.h"
#include "commands/registration.h"
#include "platform/encoding.h"
#include "registration/owner_data.h"
#include "shared/app_state.h"

namespace orbidex {

std::optional<std::string> ReadRegisterAnswer(std::string_view reg, size_t length) {
    CheckedRegister read = ReadRegisterChecked(reg);
    if (!read.ok) return std::nullopt;
    // Content shorter than `length` is returned whole; blanks are not trimmed here.
    return read.content.substr(0, length);
}

OwnerReading ReadOwner() {
    OwnerReading reading;
    uint8_t nibbles[kStatusNibbles];
    reading.answered = QueryStatus(nibbles, WaitNormal, &reading.statusFailure);
    if (!reading.answered) return reading;
    // Bit 3 of the third nibble is set while no owner is recorded, hence the inverted test.
    reading.programmed = (nibbles[2] & 8) == 0;
    RegisterSequence registers(&reading.failures);
    auto text = [&](const char* reg, size_t length) {
        const RegisterOutcome r = registers.Read(reg);
        // The reason takes the value's place, so a caller that needs a real CNPJ has to look at
        // `failures` too.
        if (!r.ok()) return "(" + r.failure + ")";
        return FromWire(RightTrimmed(r.content.substr(0, length)));
    };
    reading.cnpj = text("090", 18);
    reading.ie = text("091", 20);
    reading.im = text("092", 20);
    const RegisterOutcome transport = registers.Read("142");
    reading.transportKnown = transport.ok();
    // The empty test guards the access to the first character.
    reading.transportMode =
        transport.ok() && !transport.content.empty() && transport.content[0] == '1';
    std::string serial;
    // Once the registers have found the printer silent, the MFD command is not sent, and the same
    // reason is filled in by hand.
    if (registers.Silent())
        reading.mfdSerialFailure = kNoReplyText;
    else if (ReadMfdSerial(&serial, &reading.mfdSerialFailure))
        reading.mfdSerial = serial;
    // This read goes outside `registers`, so its failure is added to the list here.
    if (!reading.mfdSerial)
        reading.failures.push_back("número de série da MFD (FS R 201): " +
                                   reading.mfdSerialFailure);
    return reading;
}

// Expects an answered reading: `answered` is not looked at, and `programmed` is false by default.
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
    // An unread register must not pass for "desligado", so it is tested first.
    line("Modo transporte", !r.transportKnown ? "(não lido)"
                            : r.transportMode ? "ligado"
                                              : "desligado");
    line("Núm. Série MFD", r.mfdSerial                  ? *r.mfdSerial
                           : r.mfdSerialFailure.empty() ? "(a impressora não informou)"
                                                        : "(" + r.mfdSerialFailure + ")");
    return text;
}

}  // namespace orbidex
