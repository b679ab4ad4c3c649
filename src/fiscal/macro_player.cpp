/*
 * Replays a recorded command text to the printer and keeps the numbers that later commands refer
 * to. Each pass reads the text anew: a line is decoded, rewritten, given its check byte if it
 * needs one and sent, and the reply decides between sending again, asking the caller and going on.
 * The numbers in accepted replies go into the shared AppState, where the next rewrite finds them,
 * so a replayed voucher names the latest document opened. A stop request cuts the pauses short and
 * is tested before each send.
 */
#include "fiscal/macro_player.h"

#include <cstring>

#include "commands/registers.h"
#include "fiscal/macro_file.h"
#include "link/command_table.h"
#include "link/error_report.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/clock.h"
#include "shared/app_state.h"

namespace orbidex {

const char* const kMacroIncompatibleText =
    "O arquivo especificado é incompatível\r\ncom a impressora em uso!\r\n";

std::string MacroLineTooLongText(size_t line) {
    return "Linha " + std::to_string(line) +
           " do arquivo de comandos inválida: o comando excede o buffer de comandos (" +
           std::to_string(kCommandBufferSize) + " bytes).";
}

std::string MacroLineEmptyText(size_t line) {
    return "Linha " + std::to_string(line) + " do arquivo de comandos vazia.";
}

// The flag is set under the mutex so that a waiter between its test and its sleep cannot miss the
// wake-up. Nothing here clears it again, so a later playback needs a new MacroStop.
void MacroStop::Request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_all();
}

bool MacroStop::Requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

// A negative `ms` counts as zero.
bool MacroStop::WaitFor(int ms) {
    std::unique_lock lock(mutex_);
    return WaitUntilMs(wake_, lock, TickMs() + static_cast<uint64_t>(ms < 0 ? 0 : ms),
                       [&] { return requested_; });
}

namespace {

// Counted per command: a frame answered "024" goes out at most four more times for that code, and
// the next "024" is reported as an error.
constexpr int kMaxPurgeRetries = 4;

// A private copy of the reply, so the player can read it after giving up the link lock, when the
// shared ResponseBuffer may change.
struct Exchange {
    uint16_t length = 0;
    uint8_t reply[kResponseBufferSize];
};

enum class SendResult { Reply, NoReply, Stopped };

// One send and its reply: WaitNormal, then up to three more short waits a second apart
// (without sending again).
SendResult SendOnce(const std::string& frame, Exchange& out, MacroStop& stop) {
    if (stop.Requested()) return SendResult::Stopped;
    auto lock = LockLink();
    AppState& app = App();
    std::memcpy(app.CommandBuffer, frame.data(), frame.size());
    SendFrame(app.CommandBuffer, frame.size());
    uint16_t n = ReceiveReply(app.ResponseBuffer, WaitNormal);
    for (int retry = 0; n == 0 && retry < 3; ++retry) {
        // Stopping here does not take the command back; the printer already has it.
        if (stop.WaitFor(1000)) return SendResult::Stopped;
        n = ReceiveReply(app.ResponseBuffer, WaitShort);
    }
    out.length = n;
    std::memcpy(out.reply, app.ResponseBuffer, sizeof out.reply);
    return n == 0 ? SendResult::NoReply : SendResult::Reply;
}

// The code is three characters at bytes 3 to 5; "000" means accepted.
std::string ErrorCode(const Exchange& e) {
    return std::string(reinterpret_cast<const char*>(e.reply + 3), 3);
}

// GS 6 until the printer is no longer busy (after an X reading).
SendResult WaitNotBusy(MacroStop& stop) {
    for (;;) {
        if (stop.WaitFor(50)) return SendResult::Stopped;
        uint8_t nibbles[kStatusNibbles];
        if (!QueryStatus(nibbles, WaitNormal)) {
            // One unanswered query is forgiven: after a second it is asked once more, and only
            // then is the printer taken as silent.
            if (stop.WaitFor(1000)) return SendResult::Stopped;
            if (!QueryStatus(nibbles, WaitNormal)) return SendResult::NoReply;
        }
        // The lowest bit of nibble 5 is the busy flag; clear means idle.
        if ((nibbles[5] & 1) == 0) return SendResult::Reply;
    }
}

// Leaving the scope sets the flag to true whatever it was before, on early returns too.
struct ViewerOff {
    ViewerOff() { App().ViewerEnabled = false; }
    ~ViewerOff() { App().ViewerEnabled = true; }
};

}  // namespace

MacroEnd PlayMacro(std::string_view file, const MacroPlayOptions& options, MacroStop& stop,
                   MacroPlayerEvents& events) {
    if (!MacroHeaderAccepted(file)) return MacroEnd::Incompatible;
    // Declared after the header check, so a refused file leaves ViewerEnabled alone, while every
    // return below sets it to true.
    struct ViewerOn {
        ~ViewerOn() { App().ViewerEnabled = true; }
    } viewerOn;
    AppState& app = App();
    const int passes = options.passes < 1 ? 1 : options.passes;
    std::string frame;
    Exchange exchange;
    for (int pass = 0; pass < passes; ++pass) {
        events.PassStarted(pass + 1, passes);
        MacroReader reader(file);
        for (;;) {
            // One byte is kept free for the check byte.
            MacroReader::Line line = reader.NextBounded(frame, kCommandBufferSize - 1);
            if (line == MacroReader::Line::End) break;
            if (stop.Requested()) return MacroEnd::Stopped;
            if (line == MacroReader::Line::TooLong || frame.empty()) {
                const size_t at = reader.LineNumber();
                const std::string why = frame.empty() && line != MacroReader::Line::TooLong
                                            ? MacroLineEmptyText(at)
                                            : MacroLineTooLongText(at);
                if (!events.ContinueAfterError(at, why)) return MacroEnd::Declined;
                // Goes on with the next line of the file; the inner loop's `continue` sends the
                // same frame again.
                continue;
            }
            {
                auto lock = LockLink();
                // Done in every pass on a freshly decoded frame, so a second pass picks up the
                // numbers the first one left and decimals are never shifted twice.
                RewriteMacroFrame(frame, reader.RecordedDecimals(), options.currentDecimals,
                                  app.LastDocumentCoo, app.LastVoucherCoo);
            }
            // Must follow the rewrite, or the check byte would cover the old fields. The empty
            // frame was turned away above, so frame[0] exists.
            if (static_cast<uint8_t>(frame[0]) == FS) {
                frame += static_cast<char>(
                    CheckByte(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
            }

            int purges = 0;
            SendResult sent;
            for (;;) {
                sent = SendOnce(frame, exchange, stop);
                if (sent != SendResult::Reply) break;
                const std::string code = ErrorCode(exchange);
                // This code has no retry limit; a different reply, silence or a stop ends it.
                if (code == "140") {
                    // The printer is busy with paper or a mechanism: try again until it takes it.
                    if (stop.WaitFor(1000)) return MacroEnd::Stopped;
                    continue;
                }
                if (code == "024" && purges < kMaxPurgeRetries) {
                    ++purges;
                    if (stop.WaitFor(100)) return MacroEnd::Stopped;
                    PurgePort();
                    continue;
                }
                break;
            }
            if (sent == SendResult::Stopped) return MacroEnd::Stopped;
            if (sent == SendResult::NoReply) {
                events.NoReply(reader.LineNumber());
                return MacroEnd::NoReply;
            }
            const bool ok = std::memcmp(exchange.reply + 3, "000", 3) == 0;
            // The caller is asked only about a refusal; after a yes the playback continues below,
            // but the reply's number is not stored.
            if (!ok &&
                !events.ContinueAfterError(reader.LineNumber(), ErrorMessage(exchange.reply, true)))
                return MacroEnd::Declined;
            // Only an accepted opening carries a COO; an error reply's bytes are no COO.
            const CommandInfo* command = FindCommand(frame);
            if (ok && command) {
                auto lock = LockLink();
                // The number is the six bytes from reply byte 9.
                const std::string coo(reinterpret_cast<const char*>(exchange.reply + 9), 6);
                if (command->reply == ReplyCarries::DocumentCoo) app.LastDocumentCoo = coo;
                if (command->reply == ReplyCarries::VoucherCoo) app.LastVoucherCoo = coo;
            }
            // The next command waits until the printer is idle after this reading.
            if (command && command->id == Cmd::XReport) {
                ViewerOff quiet;
                SendResult idle = WaitNotBusy(stop);
                if (idle == SendResult::Stopped) return MacroEnd::Stopped;
                if (idle == SendResult::NoReply) {
                    events.NoReply(reader.LineNumber());
                    return MacroEnd::NoReply;
                }
            }
        }
        // With 3 passes this reports 2, 1, 0; a pass cut short reports nothing.
        events.PassEnded(passes - pass - 1);
    }
    return MacroEnd::Completed;
}

}  // namespace orbidex
