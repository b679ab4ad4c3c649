#pragma once
// Cheque printing on the TR-20T and VEGA 3: the field commands, the checks made before
// anything is sent, and ThreadCheque's sequence (wait for the cheque, print the front, wait
// for its removal, then the same for the back).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/frame_writer.h"
#include "commands/bank_table.h"
#include "fiscal/stop_signal.h"

namespace orbidex {

struct ChequeData {
    std::string bank;    // three digits
    std::string city;    // Windows-1252, at most 25
    std::string date;    // "ddmmyyyy"
    std::string payee;   // at most 65
    std::string amount;  // 12 digits, 2 implied decimals
    bool vertical = false;
    std::optional<std::string> frontText;  // at most 80
    std::optional<std::string> backText;   // lines each followed by CR LF; at most 120
};


// The refusal of the data, naming the field ("Valor", "Banco", "Favorecido"), or nullopt.
std::optional<std::string> CheckCheque(const ChequeData& cheque);

// A cheque text command (city, payee, front or back text): its ESC head, the text and 0xFF.
std::optional<Frame> ChequeTextFrame(Cmd command, std::string_view text);
std::optional<Frame> ChequeBankFrame(std::string_view bank);
std::optional<Frame> ChequeDateFrame(std::string_view date);
std::optional<Frame> ChequeAmountFrame(std::string_view amount, bool vertical);
extern const Frame kChequeCancelFrame;  // CAN

// Steps before the worker: bank, city, date, payee and the optional front text, each with
// its reply taken but not examined.
void SendChequeFields(const ChequeData& cheque);

struct ChequeTimings {
    int detectedPauseMs = 1500;  // "Cheque Detectado" until the print command
    int frontPrintMs = 3000;     // printing the front
    int backPrintMs = 2000;      // printing the back
    int removalLimitMs = 8000;   // from "Retire o Cheque" until CAN
    int cancelPauseMs = 5000;    // after CAN
};

enum class ChequeOutcome {
    Printed,         // front (and back when asked for) printed and removed
    Stopped,         // the operator cancelled or the screen went away
    NoAnswer,        // the amount command went unanswered
    RemovalTimedOut  // the cheque stayed in the slot; CAN sent
};

// Text shown for outcomes that need one (empty for Printed and Stopped).
std::string ChequeOutcomeText(ChequeOutcome outcome);

// ThreadCheque's sequence. `message` gets each instruction ("Posicione Cheque", ...) on the
// worker. A stop request ends the waits at their next check and the pauses at once; a stop
// while a printed cheque waits for removal sends CAN.
ChequeOutcome RunCheque(const ChequeData& cheque, const ChequeTimings& timings,
                        const std::function<void(const std::string&)>& message, StopSignal& stop);

}  // namespace orbidex
