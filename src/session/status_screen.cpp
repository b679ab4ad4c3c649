/*
 * Builds the status screen's data from one status request and a series of register reads. The
 * request fills 14 nibbles, and StatusLights turns them, with the first characters of registers
 * 142 and 179, into one flag per row of kStatusLights. A failed request ends the reading at once,
 * while a failed register read does not stop the ones after it.
 */
#include "session/status_screen.h"

#include "commands/register_text.h"
#include "commands/registers.h"
#include "link/exchange.h"
#include "shared/printer_model.h"

namespace orbidex {

// The last two values are an index into the 14 nibbles and a bit mask within that nibble. Led09 is
// {3, 4}: nibbles[3] == 6 has bit 4 set, so it lights. Register rows leave both at 0, unused.
// StatusLights returns its flags in this row order, so moving a row moves its flag too.
const std::array<StatusLight, kStatusLightCount> kStatusLights = {{
    {"Led01", "Em MIT", LightSource::Nibble, 0, 8},
    {"Led02", "MF ausente", LightSource::Nibble, 0, 2},
    {"Led03", "MFD ausente", LightSource::Nibble, 0, 1},
    {"Led04", "MF esgotada / erro", LightSource::Nibble, 1, 8},
    {"Led05", "MFD esgotada / erro", LightSource::Nibble, 1, 4},
    {"Led06", "MFD não iniciada", LightSource::Nibble, 1, 1},
    {"Led07", "Nenhum usuário prog.", LightSource::Nibble, 2, 8},
    {"Led08", "Em jornada fiscal", LightSource::Nibble, 2, 1},
    {"Led09", "RZ pendente", LightSource::Nibble, 3, 4},
    {"Led10", "Documento aberto", LightSource::Nibble, 6, 2},
    {"Led11", "ECF bloqueado", LightSource::Nibble, 8, 8},
    {"Led12", "Aguardando ajuste RTC", LightSource::Nibble, 8, 2},
    {"LedModoTranporte", "Modo Transporte habilitado", LightSource::Register142, 0, 0},
    {"Led14", "MT inconsistente", LightSource::Nibble, 12, 1},
    {"Led15", "MF desconexão", LightSource::Nibble, 12, 2},
    {"Led16", "MFD desconexão", LightSource::Nibble, 12, 4},
    {"Led17", "Erro RTC", LightSource::Nibble, 13, 2},
    {"Led18", "Clichê danificado", LightSource::Nibble, 13, 1},
    {"Led19", "Documento emitido após RZ", LightSource::Nibble, 2, 2},
    {"Led20", "Já emitiu RZ hoje", LightSource::Nibble, 3, 8},
    {"LedGabinete", "Gabinete violado", LightSource::Nibble, 10, 1},
    {"LedBateria", "Bateria esgotada", LightSource::Nibble, 9, 1},
    {"LedModoBuffering", "Modo pré-venda habilitado", LightSource::Register179, 0, 0},
}};

StatusVisibility StatusScreenVisibility(int model, bool mbSwitch) {
    StatusVisibility v{};
    const ModelInfo& m = ModelRow(model);
    v.cabinet = m.cabinetSensor;
    v.battery = m.battery;
    // The model must have the light and mbSwitch must be on; either one alone keeps it hidden.
    v.preSale = m.preSaleLight && mbSwitch;
    return v;
}

std::array<bool, kStatusLightCount> StatusLights(const uint8_t nibbles[14], char register142,
                                                 char register179) {
    std::array<bool, kStatusLightCount> lit{};
    for (size_t i = 0; i < kStatusLightCount; ++i) {
        const StatusLight& light = kStatusLights[i];
        switch (light.source) {
            case LightSource::Nibble:
                lit[i] = (nibbles[light.nibble] & light.bit) != 0;
                break;
            case LightSource::Register142:
                lit[i] = register142 == '1';
                // Compares with the character '1', not the number; anything else, including the
                // '\0' of an empty answer, leaves the light off.
                break;
            case LightSource::Register179:
                lit[i] = register179 == '1';
                break;
        }
    }
    return lit;
}

std::string FiscalMemoryDateText(const std::string& register075) {
    std::string d = register075.substr(0, 14);
    // Padding to 14 characters keeps every substr below in range when the register text is short.
    // "31122023235959" becomes "31/12/2023 23:59:59"; an empty text gives only blanks and
    // separators.
    d.resize(14, ' ');
    return d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4, 4) + " " + d.substr(8, 2) +
           ":" + d.substr(10, 2) + ":" + d.substr(12, 2);
}

const char* const kStatusNoAnswerText = "A impressora não respondeu ao pedido de status.";

StatusReading ReadStatusScreen() {
    StatusReading reading;
    uint8_t nibbles[14];
    {
        // The link lock covers just the status request and is released before the register reads
        // start.
        auto lock = LockLink();
        if (!QueryStatus(nibbles, WaitNormal, &reading.statusFailure)) return reading;
    }
    reading.ok = true;
    RegisterSequence registers(&reading.failures);
    auto first = [](const RegisterOutcome& r) {
        const std::string text = r.Text();
        return text.empty() ? '\0' : text[0];
    };
    const char r142 = first(registers.Read("142", 1));
    const char r179 = first(registers.Read("179", 1));
    reading.lights = StatusLights(nibbles, r142, r179);
    const RegisterOutcome r075 = registers.Read("075", 14);
    // A failed read shows its failure text here, since formatting it as a date would cut it to 14
    // characters and scatter separators through it.
    reading.lastRecordDate = r075.ok() ? FiscalMemoryDateText(r075.Text()) : r075.failure;
    reading.cnpj = registers.Read("090", 18).Shown();
    reading.ie = registers.Read("091", 20).Shown();
    reading.im = registers.Read("092", 20).Shown();
    reading.lastCoo = registers.Read("026", 6).Shown();
    return reading;
}

}  // namespace orbidex
