#pragma once
// The printer connection every orbidexctl command that talks to a printer shares: it detects
// the printer exactly as the desktop window does, or, with "--port COMn" and/or "--speed N",
// tries only that port and/or speed.
//
//   declare: AddPrinterOptions(app, options->printer);
//   run:     PrinterSession session(options.printer);
//            ...  // check the command's own arguments
//            if (int status = session.Connect()) return status;
//            ...  // App().PrinterModel, App().Identity() and the open port are ready
#include <CLI/CLI.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "session/detection.h"

namespace orbidex::cli {

// "--port COMn" and "--speed N": where to look for the printer.
struct PrinterChoice {
    std::string port;
    int speed = 0;
};

// Declares --port and --speed on a command that talks to a printer.
void AddPrinterOptions(CLI::App& app, PrinterChoice& choice);

// The declaration of a command whose only options are --port and --speed.
std::function<std::function<int()>(CLI::App&)> PrinterOnly(int (*run)(const PrinterChoice&));

class PrinterSession {
  public:
    explicit PrinterSession(const PrinterChoice& choice) : port_(choice.port), speed_(choice.speed) {}
    ~PrinterSession();  // closes the port
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;

    // Finds and identifies the printer. 0, or the exit status after printing why. An identity
    // read that failed fails the command unless `incompleteIdentityOk` (then see notes()).
    int Connect(bool incompleteIdentityOk = false);
    const DetectionNotes& notes() const { return notes_; }
    // After a failed Connect(): the ports left out because another program holds them.
    const std::vector<std::string>& busyPorts() const { return busy_; }
    // "porta ocupada por outro programa: COM2 (/dev/...)".
    std::string BusyText() const;

  private:
    std::vector<std::string> busy_;
    std::string port_;
    int speed_ = 0;
    DetectionNotes notes_;
};

// Reports a read or command that failed and returns kExitFailed: `what` failed, and why in
// the printer's words: "sem resposta" for silence only, otherwise its error code and text
// (`failure` as ReplyFailure gives it).
int FailWith(const std::string& what, const std::string& failure);

// The connected printer's identity for a JSON document: port, speed, model, serial, firmware,
// ECF number, port type; a field whose read failed (in `notes`) is null.
nlohmann::json PrinterJson(const DetectionNotes& notes);

// Bytes as hexadecimal pairs separated by blanks ("1C 52 C8").
std::string HexText(const unsigned char* bytes, size_t count);

// Sends `frame` under the link lock and gathers the reply: the first chunk with the normal
// wait, then any further chunks that follow at once. Empty on time-out.
std::vector<unsigned char> Exchange(const std::vector<unsigned char>& frame);

}  // namespace orbidex::cli
