// orbidexctl sensors [--watch] and orbidexctl drawer: the sensor screen's test on the command
// line, sharing its polling worker.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "commands/registers.h"
#include "fiscal/sensors.h"
#include "platform/clock.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

// Written by the interrupt handler and polled by the wait loop in RunSensors, so it must be
// atomic. It stays true after an interrupt until the next watch resets it.
std::atomic<bool> gInterrupted{false};

void OnInterrupt() {
    gInterrupted = true;
}

std::string Line(size_t index, bool lit) {
    return std::string(kSensors[index].label) + ": " + (lit ? "sim" : "não");
}

std::string TimeNow() {
    std::time_t now = std::time(nullptr);
    const std::tm local = LocalTime(now);
    // The time takes eight characters and a terminating null, so 16 bytes always hold it.
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

struct SensorsOptions {
    bool watch = false;
    PrinterChoice printer;
};

int RunSensors(const SensorsOptions& o) {
    const bool watch = o.watch;
    // Refused before the session is created, so a wrong pair of options costs no connection to the
    // printer.
    if (watch && JsonMode()) return UsageError("--json lê os sensores uma vez; sem --watch");
    PrinterSession session(o.printer);
    if (int status = session.Connect()) return status;
    // Read after Connect() has succeeded and kept for the whole run, so the list of sensors shown
    // cannot change halfway through a watch.
    const int model = App().PrinterModel;

    if (!watch) {
        uint8_t nibbles[kStatusNibbles];
        std::string failure;
        if (!QueryStatus(nibbles, WaitNormal, &failure))
            return FailWith("pedido de status", failure);
        const auto lit = SensorStates(nibbles);
        nlohmann::json sensors = nlohmann::json::array();
        for (size_t i = 0; i < kSensorCount; ++i) {
            // The index i is the same in kSensors, in the lit states and in SensorPresent, so a
            // sensor the model lacks is skipped without renumbering the others.
            if (!SensorPresent(i, model)) continue;
            if (JsonMode())
                sensors.push_back(
                    {{"name", kSensors[i].led}, {"label", kSensors[i].label}, {"on", lit[i]}});
            else
                std::printf("%s\n", Line(i, lit[i]).c_str());
        }
        if (JsonMode()) JsonDocument()["sensors"] = sensors;
        return 0;
    }

    // Sensor lines go to stdout; whether the printer answers is said on stderr, with the time,
    // once when it falls silent and once when it answers again, so no failure reads as a value.
    std::mutex mutex;
    // Both hooks change this state under the mutex. The checks after the watch read it without the
    // lock, so they must stay below Stop().
    SensorPolls polls(model);
    std::string silentSince;
    SensorWatch::Hooks hooks;
    hooks.polled = [&](const std::array<uint8_t, 14>& nibbles) {
        std::lock_guard lock(mutex);
        const SensorPolls::Answer answer = polls.Answered(nibbles);
        // The notice that the printer answers again is flushed to stderr before the new values are
        // printed, so on a terminal it precedes the readings it announces.
        if (answer.again) {
            std::fprintf(stderr, "%s %s\n", TimeNow().c_str(), kSensorsAnswerAgainText);
            std::fflush(stderr);
        }
        // The first answer prints its lines bare, as the single reading does. Later answers put
        // the time in front, for example "14:03:09 Gaveta: sim".
        for (size_t i : answer.shown) {
            if (answer.first)
                std::printf("%s\n", Line(i, answer.lit[i]).c_str());
            else
                std::printf("%s %s\n", TimeNow().c_str(), Line(i, answer.lit[i]).c_str());
        }
        std::fflush(stdout);
    };
    hooks.silent = [&] {
        std::lock_guard lock(mutex);
        // Unanswered() returns true when this silence still has to be announced. Later failed
        // polls return here, so silentSince keeps the time the silence was announced and not that
        // of the latest poll.
        if (!polls.Unanswered()) return;
        silentSince = TimeNow();
        std::fprintf(stderr, "%s %s\n", silentSince.c_str(), kSensorsSilentText);
        std::fflush(stderr);
    };
    // Cleared before the handler is installed. In the other order an interrupt arriving between
    // the two lines would be wiped out and the loop below would go on waiting.
    gInterrupted = false;
    SetInterruptHandler(OnInterrupt);
    // The hooks hold references to mutex, polls and silentSince. Those are declared earlier and so
    // destroyed later than the watch; keep that order when moving declarations.
    SensorWatch sensorWatch(model, '0', std::move(hooks));
    sensorWatch.Start();
    while (!gInterrupted) SleepMs(100);
    // The handler stays installed until the watch has stopped, so another Ctrl-C in the meantime
    // just sets the flag again.
    sensorWatch.Stop();
    RestoreInterruptHandler();
    // Ended while the printer was silent (or before it ever answered): not a success.
    if (polls.Silent()) return Fail("interrompido; a impressora não responde desde " + silentSince);
    // Reached when no silence is pending but no reading ever came either, as when Ctrl-C is
    // pressed during the first poll.
    if (!polls.EverAnswered()) return Fail("interrompido antes da primeira leitura dos sensores");
    return 0;
}

// Connects, sends one command and prints the confirmation only when OpenDrawer reports success;
// otherwise the failure text becomes the exit message.
int RunDrawer(const PrinterChoice& printer) {
    PrinterSession session(printer);
    if (int status = session.Connect()) return status;
    std::string failure;
    if (!OpenDrawer(&failure)) return FailWith("comando da gaveta", failure);
    std::printf("Gaveta acionada.\n");
    return 0;
}

CliRegistrar sensorsReg({
    .name = "sensors",
    .summary = "mostra os sensores da impressora (uma vez ou ao vivo)",
    .about = "Mostra cada sensor que o modelo conectado tem, um por linha, com o nome da tela de\n"
             "sensores, \": \" e \"sim\" ou \"não\" (por exemplo \"Gaveta: sim\").",
    .json = true,
    .declare = [](CLI::App& app) -> CommandRun {
        // The parser fills this object after declare has returned, and the returned closure reads
        // it later. Shared ownership keeps it alive for both.
        auto o = std::make_shared<SensorsOptions>();
        app.add_flag("--watch", o->watch,
                     "acompanha ao vivo até Ctrl-C: depois da primeira leitura, uma linha por "
                     "mudança, com a hora. Na saída de erro, com a hora, \"A impressora não "
                     "responde.\" quando ela para de responder (a leitura continua) e \"A "
                     "impressora responde de novo.\" quando volta; interrompido com a impressora "
                     "sem responder, termina com status 1. Não vale com --json");
        AddPrinterOptions(app, o->printer);
        return [o] { return RunSensors(*o); };
    }});

CliRegistrar drawerReg({
    .name = "drawer",
    .summary = "aciona a gaveta de dinheiro",
    .about = "Aciona a gaveta de dinheiro.",
    .declare = [](CLI::App& app) -> CommandRun {
        auto printer = std::make_shared<PrinterChoice>();
        AddPrinterOptions(app, *printer);
        return [printer] { return RunDrawer(*printer); };
    }});

}  // namespace
}  // namespace orbidex::cli
