/*
 * Runs one command on every printer by starting this same program again as child processes, in two
 * rounds. The first round runs a detect on each port and reads its JSON; the second runs the
 * command on each port that answered, with the port and speed found. RunSideBySide starts each
 * round and WaitAll polls it to its end, collecting status, time and output in Child records that
 * keep the order of their argument lists. The interrupt handler only sets gInterrupted, which both
 * functions and the steps between the rounds look at.
 */
#include "cli/all_printers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "cli/json_output.h"
#include "link/port.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/port_map.h"
#include "platform/process.h"
#include "shared/app_state.h"

namespace orbidex::cli {

// Zero is skipped on the way round, because --ecf-from refuses it as well.
int NextEcfNumber(int number) {
    return number >= 999 ? 1 : number + 1;
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set by the interrupt handler and polled by the waiting loop, hence atomic. It stays set until
// the next RunOnAllPrinters clears it.
std::atomic<bool> gInterrupted{false};

void OnInterrupt() {
    gInterrupted = true;
}

// One orbidexctl child and what it wrote.
struct Child {
    ChildProcess process;
    std::string out, err;
    // Stays -1 for a child that was never started because an interrupt came first; like every
    // status but 0, that counts as a failure.
    int status = -1;  // exit status, 128 + signal when killed
    Clock::time_point start;
    double seconds = 0;
};

// The children run the same executable as the parent; the bare program name is used only when the
// running path is not known.
std::string SelfPath() {
    const std::string self = RunningExecutablePath();
    return self.empty() ? std::string("orbidexctl") : self;
}

// Starts `self args...` with its output collected. False when it could not be started.
bool Spawn(Child& child, const std::vector<std::string>& args) {
    child.start = Clock::now();
    std::string why;
    if (child.process.Start(SelfPath(), args, &why)) return true;
    // Stored where a child's own messages go, so that Reason reports a failed start like any other
    // failure.
    child.err = "não foi possível iniciar: " + why;
    return false;
}

// Waits for every started child; Ctrl-C (or SIGTERM) is passed on to each one still running,
// and they are still waited for.
void WaitAll(std::vector<Child>& children) {
    // Makes the interrupt go out once and not on every turn of the loop.
    bool forwarded = false;
    for (;;) {
        if (gInterrupted && !forwarded) {
            for (Child& c : children) c.process.Interrupt();
            forwarded = true;
        }
        bool running = false;
        for (Child& c : children) {
            // Passes over children already collected and those that never started.
            if (!c.process.Running()) continue;
            // Wait(0) does not block, so one slow printer does not delay collecting the others.
            if (std::optional<int> status = c.process.Wait(0)) {
                c.status = *status;
                c.seconds = std::chrono::duration<double>(Clock::now() - c.start).count();
                c.out = c.process.Output();
                c.err = c.process.Errors();
            } else {
                running = true;
            }
        }
        if (!running) break;
        // The pause keeps the loop from using a whole processor; it also makes the measured times
        // coarse by about 5 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs one child per argument list, side by side.
void RunSideBySide(std::vector<Child>& children,
                   const std::vector<std::vector<std::string>>& args) {
    // Sized once before anything starts, so no Child is moved while its process runs, and
    // children[i] belongs to args[i].
    children = std::vector<Child>(args.size());
    // An interrupt stops further launches, but those already started are still waited for below.
    for (size_t i = 0; i < args.size() && !gInterrupted; ++i)
        if (!Spawn(children[i], args[i])) children[i].status = kExitFailed;
    WaitAll(children);
}

// Gives null for text that is not JSON, including empty output, instead of throwing; the callers
// test for that.
nlohmann::json ParsedDocument(const std::string& text) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    return doc.is_discarded() ? nlohmann::json() : doc;
}

struct Found {
    std::string port;
    int speed = 0;
    std::string serial;
    std::string model;
};

// The ends are inclusive: " A1 \r\n" gives begin 1 and end 2, so two characters are kept. Blank
// text has neither end and gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(" \t\r\n");
    const size_t begin = text.find_first_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// The last line a failed child wrote on stderr: why it failed.
std::string Reason(const Child& c) {
    // Trimmed first, or the final newline would make the last line empty. "aviso\norbidexctl: sem
    // papel\n" becomes "sem papel": the prefix dropped is 12 characters long.
    std::string text = Trimmed(c.err);
    const size_t nl = text.find_last_of('\n');
    if (nl != std::string::npos) text = text.substr(nl + 1);
    if (text.rfind("orbidexctl: ", 0) == 0) text = text.substr(12);
    return text;
}

}  // namespace

int RunOnAllPrinters(const std::string& command, std::vector<std::string> args) {
    // The command's declaration has checked the arguments; what follows is --all's own.
    if (std::find(args.begin(), args.end(), "--port") != args.end())
        return UsageError("--all usa todas as portas; não informe --port");
    // --speed limits the search; the printers' own speeds are passed on as found.
    std::string speed;
    // The option and its value are both taken out, because each child gets its own --speed later.
    // The loop must end after the erase, as the positions have shifted.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--speed") continue;
        if (i + 1 >= args.size()) return UsageError("--speed pede um valor");
        speed = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    int ecfFrom = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--ecf")
            return UsageError("--ecf daria o mesmo número a todas; use --ecf-from NNN com --all");
        if (args[i] != "--ecf-from") continue;
        if (command != "program") return UsageError("--ecf-from é uma opção de program");
        // A missing value becomes an empty one and is refused by the same test. The length and
        // digit checks come before stoi, so it cannot throw: "007" gives 7, while "000" and "1000"
        // are refused.
        const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
        if (value.empty() || value.size() > 3 ||
            value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) == 0)
            return UsageError("--ecf-from aceita de 1 a 3 dígitos (001 a 999)");
        ecfFrom = std::stoi(value);
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    fs::path outDir;
    if (command == "c2k") {
        // "from-printer PASTA": every printer's NS<série>.c2k in one folder.
        if (args.size() != 2) return UsageError("--all: use orbidexctl c2k from-printer PASTA --all");
        outDir = Utf8Path(args[1]);
        // The error code is not looked at: what matters is whether the folder is there afterwards.
        // It is made here once, before the children that share it start.
        std::error_code ec;
        fs::create_directories(outDir, ec);
        if (!fs::is_directory(outDir))
            return Fail("a pasta " + args[1] + " não existe e não pôde ser criada");
    }

    gInterrupted = false;
    SetInterruptHandler(OnInterrupt);
    // Puts the handler back on every way out, including the early returns below.
    struct Restore {
        ~Restore() { RestoreInterruptHandler(); }
    } restore;

    // Find: one detect per port, side by side.
    std::vector<std::string> busy;
    ListPorts(&busy);
    // A copy, so that ports[i] and finders[i] keep matching whatever happens to the shared list.
    const std::vector<std::string> ports = App().PortList;
    if (ports.empty())
        return Fail("nenhuma porta serial encontrada (" + NoPortsHint() + ")");
    std::vector<std::vector<std::string>> findArgs;
    for (const std::string& port : ports) {
        std::vector<std::string> a = {"detect", "--json", "--port", port};
        if (!speed.empty()) a.insert(a.end(), {"--speed", speed});
        findArgs.push_back(a);
    }
    std::vector<Child> finders;
    RunSideBySide(finders, findArgs);
    // Up to here only detect has run, so stopping leaves the command itself unstarted on every
    // printer.
    if (gInterrupted) return Fail("interrompido");
    std::vector<Found> found;
    std::vector<std::string> empty;  // ports where nothing answered, named in the summary
    for (size_t i = 0; i < ports.size(); ++i) {
        const nlohmann::json doc = ParsedDocument(finders[i].out);
        // The document decides, not the exit status. A port without a printer is just noted, but a
        // usage error, such as a speed that detect refuses, ends the whole run with that child's
        // reason.
        if (!doc.is_object() || !doc.contains("printer")) {
            if (finders[i].status == kExitUsage) return Fail(Reason(finders[i]));
            empty.push_back(ports[i]);
            continue;
        }
        const nlohmann::json& p = doc["printer"];
        Found f;
        f.port = ports[i];
        f.speed = p.value("speed", 0);
        // A serial that is not a string, such as null, is kept empty and shown as "?" in the block
        // heading.
        f.serial = p["serial"].is_string() ? Trimmed(p["serial"].get<std::string>()) : "";
        f.model = p.value("model", "");
        found.push_back(f);
    }
    if (found.empty()) {
        std::string list;
        for (const auto& p : ports) list += (list.empty() ? "" : ", ") + p;
        return Fail("nenhuma impressora encontrada em " + list);
    }

    // Run: the command on each printer, side by side.
    std::vector<std::vector<std::string>> runArgs;
    std::vector<std::string> ecfNumbers;
    // Zero means no numbering was asked for. Numbers follow the port order: --ecf-from 998 with
    // three printers gives 998, 999 and 001.
    int ecf = ecfFrom;
    for (const Found& f : found) {
        std::vector<std::string> a = {command};
        a.insert(a.end(), args.begin(), args.end());
        if (ecfFrom) {
            char number[8];
            std::snprintf(number, sizeof number, "%03d", ecf);
            ecfNumbers.push_back(number);
            a.insert(a.end(), {"--ecf", number});
            ecf = NextEcfNumber(ecf);
        }
        a.insert(a.end(), {"--port", f.port, "--speed", std::to_string(f.speed)});
        // program and c2k from-printer write no document: their text goes in "output".
        if (JsonMode() && command != "program" && command != "c2k") a.push_back("--json");
        runArgs.push_back(a);
    }
    std::vector<Child> runs;
    RunSideBySide(runs, runArgs);

    // Each comparison adds 0 or 1; children that were killed or never started count too.
    size_t failed = 0;
    for (const Child& c : runs) failed += c.status != 0;
    if (JsonMode()) {
        nlohmann::json printers = nlohmann::json::array();
        for (size_t i = 0; i < found.size(); ++i) {
            const Child& c = runs[i];
            nlohmann::json item = {{"port", found[i].port},     {"speed", found[i].speed},
                                   {"serial", found[i].serial}, {"model", found[i].model},
                                   {"ok", c.status == 0},       {"exit_code", c.status},
                                   {"seconds", c.seconds},      {"result", ParsedDocument(c.out)},
                                   {"messages", c.err}};
            // Output that is no JSON document is passed on as plain text, so nothing the child
            // wrote is lost.
            if (item["result"].is_null()) item["output"] = c.out;
            if (c.status != 0) item["message"] = Reason(c);
            if (ecfFrom) item["ecf_number"] = ecfNumbers[i];
            printers.push_back(item);
        }
        JsonDocument()["command"] = command;
        JsonDocument()["printers"] = printers;
        JsonDocument()["ports_without_printer"] = empty;
        // An interrupt makes the whole run not ok even if every child had ended with 0, in step
        // with the return value below.
        JsonDocument()["ok"] = failed == 0 && !gInterrupted;
    } else {
        for (size_t i = 0; i < found.size(); ++i) {
            const Child& c = runs[i];
            // Printed only after all children have ended, so the text of one printer never mixes
            // with another's.
            std::printf("=== %s  NS %s  %s ===\n", found[i].port.c_str(),
                        found[i].serial.empty() ? "?" : found[i].serial.c_str(),
                        found[i].model.c_str());
            std::fwrite(c.out.data(), 1, c.out.size(), stdout);
            std::fwrite(c.err.data(), 1, c.err.size(), stdout);
            if (!c.out.empty() || !c.err.empty()) std::printf("\n");
        }
        // The starting widths are no narrower than the captions, so the header lines up even when
        // all the values are short.
        size_t serialWidth = 7, modelWidth = 6, portWidth = 5;
        for (const Found& f : found) {
            serialWidth = std::max(serialWidth, f.serial.size());
            modelWidth = std::max(modelWidth, TextColumns(f.model));
            portWidth = std::max(portWidth, f.port.size());
        }
        std::printf("%s  %s  %s  %6s  %s\n", PadColumns("porta", portWidth).c_str(),
                    PadColumns("série", serialWidth).c_str(),
                    PadColumns("modelo", modelWidth).c_str(), "tempo", "resultado");
        for (size_t i = 0; i < found.size(); ++i) {
            const Child& c = runs[i];
            std::string result = c.status == 0 ? "ok" : "falhou: " + Reason(c);
            // A status above 128 means death by a signal, for example 130 for signal 2, and
            // replaces the failure text.
            if (c.status > 128) result = "interrompido";
            if (ecfFrom) result = "ECF " + ecfNumbers[i] + ", " + result;
            // The time takes 5 places and its "s" one more, matching the 6 of its caption.
            std::printf("%s  %s  %s  %5.1fs  %s\n", PadColumns(found[i].port, portWidth).c_str(),
                        PadColumns(found[i].serial, serialWidth).c_str(),
                        PadColumns(found[i].model, modelWidth).c_str(), c.seconds, result.c_str());
        }
        if (!empty.empty()) {
            std::string list;
            for (const auto& p : empty) list += (list.empty() ? "" : ", ") + p;
            std::printf("sem impressora: %s\n", list.c_str());
        }
        std::fflush(stdout);
    }
    // Comes before the failure count, since interrupted children would otherwise be reported as
    // printers that failed.
    if (gInterrupted) return Fail("interrompido");
    if (failed)
        return Fail(std::to_string(failed) + " de " + std::to_string(found.size()) +
                    " impressoras falharam");
    return kExitOk;
}

}  // namespace orbidex::cli
