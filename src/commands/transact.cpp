/*
 * Carries a built frame to the printer and brings back its reply. Transact holds the link lock
 * from filling the shared CommandBuffer until ResponseBuffer has been copied, so callers that take
 * the lock cannot mix their bytes. Execute adds the refusal of a frame that could not be built and
 * the check of the reply.
 */
#include "commands/transact.h"

#include <algorithm>
#include <cstring>

#include "link/error_report.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

namespace orbidex {

const char* const kFrameTooLongText =
    "Comando não enviado: texto ou valor excede o tamanho permitido.";

std::string Reply::Text(size_t offset, size_t n) const {
    // n is cut to the size of the array, not to the length of the reply, so a caller that needs
    // complete data tests length first, as ReadMfdSerial does.
    if (offset >= bytes.size()) return {};
    n = std::min(n, bytes.size() - offset);
    return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, n);
}

Reply Transact(const Frame& frame, TransactOptions options) {
    Reply reply;
    auto lock = LockLink();
    AppState& app = App();
    std::memcpy(app.CommandBuffer, frame.data(), frame.size());
    SendFrame(app.CommandBuffer, frame.size());
    SleepMs(options.pauseMs);
    // The code an error reply names: after the letter of an FS frame, else after the control.
    const uint8_t code = frame.size() > 2 && frame[0] == FS ? frame[2]
                         : frame.size() > 1                 ? frame[1]
                                                            : 0;
    auto receive = [&] {
        return options.replyLength == 0 ? ReceiveReply(app.ResponseBuffer, options.wait)
                                        : ReceiveReplyOfLength(app.ResponseBuffer, options.wait,
                                                               options.replyLength, code);
    };
    reply.length = receive();
    if (reply.length == 0 && options.secondWait) {
        SleepMs(1000);
        reply.length = receive();
    }
    std::memcpy(reply.bytes.data(), app.ResponseBuffer, reply.bytes.size());
    return reply;
}

bool Execute(const std::optional<Frame>& frame, Reply* reply, TransactOptions options) {
    if (!frame) {
        ShowError(kFrameTooLongText);
        return false;
    }
    Reply local = Transact(*frame, options);
    bool ok = CheckReply(local.length, local.bytes.data(), true);
    // Copied on failure as well, so the caller can still look at the reply that was refused.
    if (reply) *reply = local;
    return ok;
}

}  // namespace orbidex
