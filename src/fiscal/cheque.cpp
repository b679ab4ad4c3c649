/*
 * Validates a cheque's data, sends its fields and leads the operator through printing the front
 * and, if there is text for it, the back. RunCheque alternates between messages, timed pauses and
 * polling the printer's status for a cheque put in or taken out, with a StopSignal able to end the
 * waits. It sends only the amount and the back text itself, so SendChequeFields has to come before
 * it.
 */
#include "fiscal/cheque.h"

#include <algorithm>
#include <filesystem>

#include "commands/registers.h"
#include "commands/transact.h"
#include "platform/clock.h"

namespace orbidex {
namespace {

bool AllDigits(std::string_view text) {
    // True for an empty text, which is why callers also test the size.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Blank(std::string_view text) {
    // An empty text counts as blank, so CheckCheque refuses a payee that is empty as well as one
    // of spaces.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

void SendUnchecked(const std::optional<Frame>& frame) {
    // A frame that could not be built is skipped, and the reply of one that was sent is not looked
    // at.
    if (frame) Transact(*frame);
}

// GS 6 and nibble 4 (reply byte 5); `silence` stands for an unanswered request.
uint8_t ChequeNibble(ReplyWait wait, uint8_t silence) {
    const Reply reply = Transact(*FrameWriter(Cmd::Status).Finish(), {.wait = wait});
    // Each caller chooses what silence means: 9 has bit 2 clear and ends the wait for a cheque,
    // while 0 has no removal bit set and keeps the wait for removal going.
    if (reply.length == 0) return silence;
    return NibbleValue(reply.bytes[5]);
}

// Waits until a cheque is in the slot (bit 2 clear); false on a stop.
bool WaitForCheque(StopSignal& stop) {
    for (;;) {
        // An unanswered request reads as '9': the wait ends and the print command finds out.
        const uint8_t nibble = ChequeNibble(WaitNormal, 9);
        // Tested after the request, so a stop that comes while the printer is being asked wins
        // over a cheque just detected.
        if (stop.Requested()) return false;
        if ((nibble & 2) == 0) return true;
        if (!stop.Sleep(100)) return false;
    }
}

enum class Removal { Removed, TimedOut, Stopped };

Removal WaitForRemoval(uint8_t bit, const ChequeTimings& timings,
                       const std::function<void(const std::string&)>& message, StopSignal& stop) {
    const uint64_t start = TickMs();
    for (;;) {
        const uint8_t nibble = ChequeNibble(WaitMedium, 0);
        // Measured after the request, so the time spent waiting for the status counts. Once the
        // limit is reached, the wait is a timeout even if this nibble shows the cheque removed or
        // a stop is pending.
        const bool late = TickMs() - start >= static_cast<uint64_t>(timings.removalLimitMs);
        if (late || stop.Requested()) {
            message("Cancelando...");
            Transact(kChequeCancelFrame);
            if (!late) return Removal::Stopped;
            // A stop during this pause changes nothing: the outcome is still a timeout.
            stop.Sleep(timings.cancelPauseMs);
            return Removal::TimedOut;
        }
        // The bit depends on the side: RunCheque passes 1 after the front and 8 after the back.
        if (nibble & bit) return Removal::Removed;
        if (!stop.Sleep(100)) {
            message("Cancelando...");
            Transact(kChequeCancelFrame);
            return Removal::Stopped;
        }
    }
}

ChequeOutcome FromRemoval(Removal removal) {
    // Called only when the cheque was not removed, so whatever is not a timeout is a stop.
    return removal == Removal::TimedOut ? ChequeOutcome::RemovalTimedOut : ChequeOutcome::Stopped;
}

}  // namespace

const Frame kChequeCancelFrame = *FrameWriter(Cmd::Cancel).Finish();

std::optional<std::string> CheckCheque(const ChequeData& cheque) {
    if (cheque.bank.size() != 3 || !AllDigits(cheque.bank))
        return std::string("Banco: informe o número do banco com 3 dígitos!");
    if (cheque.amount.size() != 12 || !AllDigits(cheque.amount))
        return std::string("Valor: informe o valor do cheque!");
    // Twelve zeros pass the size and digit tests above, so a zero amount has to be caught
    // separately.
    if (std::all_of(cheque.amount.begin(), cheque.amount.end(), [](char c) { return c == '0'; }))
        return std::string("Valor: o valor do cheque deve ser maior que zero!");
    if (Blank(cheque.payee)) return std::string("Favorecido: informe o favorecido!");
    if (cheque.date.size() != 8 || !AllDigits(cheque.date))
        return std::string("Data: data inválida!");
    return std::nullopt;
}

std::optional<Frame> ChequeTextFrame(Cmd command, std::string_view text) {
    return FrameWriter(command).Terminated(text).Finish();
}

std::optional<Frame> ChequeBankFrame(std::string_view bank) {
    return FrameWriter(Cmd::ChequeBank).DigitText(bank, 3).Finish();
}

std::optional<Frame> ChequeDateFrame(std::string_view date) {
    return FrameWriter(Cmd::ChequeDate).DigitText(date, 8).Finish();
}

std::optional<Frame> ChequeAmountFrame(std::string_view amount, bool vertical) {
    return FrameWriter(vertical ? Cmd::ChequeAmountVertical : Cmd::ChequeAmount)
        .DigitText(amount, 12)
        .Finish();
}

void SendChequeFields(const ChequeData& cheque) {
    SendUnchecked(ChequeBankFrame(cheque.bank));
    SendUnchecked(ChequeTextFrame(Cmd::ChequeCity, cheque.city));
    SendUnchecked(ChequeDateFrame(cheque.date));
    SendUnchecked(ChequeTextFrame(Cmd::ChequePayee, cheque.payee));
    if (cheque.frontText) SendUnchecked(ChequeTextFrame(Cmd::ChequeFrontText, *cheque.frontText));
}

std::string ChequeOutcomeText(ChequeOutcome outcome) {
    switch (outcome) {
        case ChequeOutcome::NoAnswer:
            return "Erro ao imprimir cheque";
        case ChequeOutcome::RemovalTimedOut:
            return "O cheque não foi retirado a tempo: impressão cancelada.";
        // Printed and Stopped end up here: neither has an error to show.
        default:
            return {};
    }
}

ChequeOutcome RunCheque(const ChequeData& cheque, const ChequeTimings& timings,
                        const std::function<void(const std::string&)>& message, StopSignal& stop) {
    message("Posicione Cheque");
    if (!WaitForCheque(stop)) return ChequeOutcome::Stopped;
    message("Cheque Detectado");
    // No cancel command is needed on this stop, since the amount has not been sent yet.
    if (!stop.Sleep(timings.detectedPauseMs)) return ChequeOutcome::Stopped;

    const auto amount = ChequeAmountFrame(cheque.amount, cheque.vertical);
    // A printer that stayed silent in WaitForCheque passed there as having a cheque; if it is
    // still silent, the run ends here.
    if (!amount || Transact(*amount).length == 0) return ChequeOutcome::NoAnswer;
    message("Imprimindo Cheque");
    // The result is ignored on purpose: a stop during printing is left to WaitForRemoval, whose
    // stop path also sends the cancel command.
    stop.Sleep(timings.frontPrintMs);
    message("Retire o Cheque");
    Removal removal = WaitForRemoval(1, timings, message, stop);
    if (removal != Removal::Removed) return FromRemoval(removal);

    // Without back text the job is complete once the front has been removed.
    if (!cheque.backText || cheque.backText->empty()) return ChequeOutcome::Printed;
    message("Posicione Cheque (Verso)");
    if (!WaitForCheque(stop)) return ChequeOutcome::Stopped;
    message("Cheque Detectado");
    if (!stop.Sleep(timings.detectedPauseMs)) return ChequeOutcome::Stopped;
    // Sent only now, with the cheque detected in the slot again for its back. Unlike the amount,
    // silence here does not end the run; the wait for removal and its time limit still follow.
    SendUnchecked(ChequeTextFrame(Cmd::ChequeBackText, *cheque.backText));
    message("Imprimindo Cheque");
    stop.Sleep(timings.backPrintMs);
    message("Retire o Cheque");
    removal = WaitForRemoval(8, timings, message, stop);
    if (removal != Removal::Removed) return FromRemoval(removal);
    return ChequeOutcome::Printed;
}

}  // namespace orbidex
