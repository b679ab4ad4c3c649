#pragma once
// The error catalogue and the reporting every command builder uses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orbidex {

// 194 entries, "NNN description" (UTF-8), in stored order: 999, 001..188, 301..305.
extern const std::array<const char*, 194> ErrorCatalogue;

// Description for a three-digit code, or "Erro desconhecido".
std::string ErrorDescription(std::string_view code);

// The text CheckReply shows for a failed reply (length != 0, code != "000").
std::string ErrorMessage(const uint8_t* reply, bool showCommand);

// True when length != 0 and reply bytes 3-5 are "000"; otherwise shows the error in a box
// titled "Erro" and returns false.
// A note, when given, follows the error's description in the box.
bool CheckReply(size_t length, const uint8_t* reply, bool showCommand,
                std::string_view note = {});

// What the last CheckReply decided, numbered so that a screen can tell whether a reply was
// checked since it looked: accepted, or the error text it showed (on one line).
struct CheckedReply {
    uint64_t number = 0;  // 0: none yet
    bool ok = false;
    std::string error;
};
CheckedReply LastCheckedReply();

// Reply bytes 2 and 3 as the "Código de Erro (Modo n): " messages show them: converted from
// the wire's encoding, a control byte as <NN> in hexadecimal; "sem resposta" without a reply.
std::string ModeErrorCode(const uint8_t* reply, size_t length);

// The connection watch's word on the printer it found: it stopped answering (it is being looked
// for) or it answers. The watch sets it; ending the watch clears it.
void SetPrinterLost(bool lost);
bool PrinterLost();
// True when a printer is connected and answers the connection watch.
bool PrinterAnswering();
// How a screen's action looks for a printer when none answers (the window installs the
// detection thread's look); it returns whether one answers afterwards.
void SetPrinterFinder(std::function<bool()> finder);
// True when a printer answers, or the finder found one now.
bool LookForPrinter();

// The guard of every screen action that needs a printer: looks for one when none answers, and
// returns false (after showing NoPrinterText()) when still none does.
bool RequirePrinter();
// "Não existe impressora!", a line saying so when the printer found stopped answering, and
// when the last port scan left ports out because another program
// holds them, a line naming them ("Porta ocupada por outro programa: COM2 (/dev/ttyUSB0).").
std::string NoPrinterText();

}  // namespace orbidex
