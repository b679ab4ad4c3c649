/*
 * Prints the printer's status screen on the command line, as text or as JSON. RunStatus connects,
 * takes the whole screen in one ReadStatusScreen call, leaves out the lights this model does not
 * show and writes the rest. The reading carries a list of failed registers, and that list decides
 * which values are shown as unknown and whether the command succeeds. A partial reading is
 * therefore still printed, but ends with a failure status.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "session/status_screen.h"
#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

struct StatusOptions {
    bool preSale = false;
    PrinterChoice printer;
};

int RunStatus(const StatusOptions& o) {
    const bool preSale = o.preSale;
    PrinterSession session(o.printer);
    if (int status = session.Connect()) return status;

    const StatusReading reading = ReadStatusScreen();
    // Without the status reply there are no lights to show, so the command ends here. Single
    // registers that failed do not clear ok; they are listed in reading.failures and handled
    // below.
    if (!reading.ok) return FailWith("pedido de status", reading.statusFailure);
    const StatusVisibility visible = StatusScreenVisibility(App().PrinterModel, preSale);
    nlohmann::json lights = nlohmann::json::array();
    for (size_t i = 0; i < kStatusLightCount; ++i) {
        // These three lights depend on the model, and the last also on --pre-sale. A hidden light
        // is left out altogether, in JSON too, rather than shown as off.
        if (i == kCabinetLight && !visible.cabinet) continue;
        if (i == kBatteryLight && !visible.battery) continue;
        if (i == kPreSaleLight && !visible.preSale) continue;
        // A light whose register was not read is unknown, not off.
        const char* reg = kStatusLights[i].source == LightSource::Register142   ? "142"
                          : kStatusLights[i].source == LightSource::Register179 ? "179"
                                                                                : nullptr;
        // A failure belongs to this light when its text starts with the register, as in
        // "registrador 142:". rfind with position 0 tests the start of the text only. Lights from
        // any other source have a null reg, which the && keeps out of the string concatenation.
        bool unknown = false;
        for (const std::string& failure : reading.failures)
            unknown |= reg && failure.rfind(std::string("registrador ") + reg + ":", 0) == 0;
        if (JsonMode()) {
            // An unknown light gets null for "lit", so a script can tell it from false.
            lights.push_back(
                {{"name", kStatusLights[i].name},
                 {"label", kStatusLights[i].label},
                 {"lit", unknown ? nlohmann::json() : nlohmann::json(reading.lights[i])}});
            continue;
        }
        std::printf("[%s] %s\n",
                    unknown             ? "?"
                    : reading.lights[i] ? "x"
                                        : " ",
                    kStatusLights[i].label);
    }
    if (JsonMode()) {
        // A field whose read failed holds the failure, not a value: null.
        auto value = [&](const char* reg, const std::string& text) -> nlohmann::json {
            // The same prefix test as for the lights, so the failure texts must keep the form
            // "registrador NNN:" for both to work.
            for (const std::string& failure : reading.failures)
                if (failure.rfind(std::string("registrador ") + reg + ":", 0) == 0) return nullptr;
            return text;
        };
        nlohmann::json& doc = JsonDocument();
        // The document is filled even when registers failed; read_failures then says why some
        // fields are null.
        doc["lights"] = lights;
        doc["cnpj"] = value("090", reading.cnpj);
        doc["ie"] = value("091", reading.ie);
        doc["im"] = value("092", reading.im);
        doc["last_coo"] = value("026", reading.lastCoo);
        doc["last_fiscal_memory_date"] = value("075", reading.lastRecordDate);
        doc["read_failures"] = reading.failures;
    } else {
        std::printf("\nCNPJ: %s\nIE: %s\nIM: %s\nValor último COO: %s\n", reading.cnpj.c_str(),
                    reading.ie.c_str(), reading.im.c_str(), reading.lastCoo.c_str());
        std::printf("Data do último registro na MF: %s\n", reading.lastRecordDate.c_str());
    }
    // Puts the screen's text out before the failures are reported below.
    std::fflush(stdout);
    // Every read the screen needs: one that failed fails the command.
    for (const std::string& failure : reading.failures) Fail("leitura incompleta: " + failure);
    // One failed register is enough for the failure status, although all that could be read has
    // been shown.
    return reading.failures.empty() ? kExitOk : kExitFailed;
}

CliRegistrar reg({
    .name = "status",
    .summary = "mostra os indicadores e campos de status da impressora",
    .about = "Mostra a tela de status: cada indicador que a tela mostra para este modelo, marcado\n"
             "[x] quando aceso, depois CNPJ, IE, IM, último COO e data do último registro na\n"
             "memória fiscal.",
    .json = true,
    .all = true,
    .oldSpellings = {{"-MB", "--pre-sale"}},
    .declare = [](CLI::App& app) -> CommandRun {
        auto o = std::make_shared<StatusOptions>();
        app.add_flag("--pre-sale", o->preSale,
                     "mostra também o indicador de pré-venda (modelos VEGA), como a chave da "
                     "janela");
        AddPrinterOptions(app, o->printer);
        return [o] { return RunStatus(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
