/*
 * Builds and sends the commands that record the owner's data, register the MFD and read its
 * serial. The work is split in pairs: one function only builds a frame, with nullopt when it
 * cannot, and its partner sends it with the pauses that command needs. Owner data goes from a
 * blank-filled record into the frame by fixed offsets. The serial read calls Transact directly, so
 * a failure goes back to the caller as text.
 */
#include "commands/registration.h"

#include <algorithm>

#include "commands/registers.h"
#include "commands/transact.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"

namespace orbidex {

void OwnerCommandRecord::Set(size_t offset, size_t width, std::string_view text) {
    // Blanking the whole field first leaves no tail of an earlier text: "AB" set over "WXYZ" in a
    // width of 4 gives "AB" and two blanks. The caller keeps offset + width within the 92 bytes.
    std::fill_n(bytes.begin() + static_cast<long>(offset), width, ' ');
    std::copy_n(text.begin(), std::min(width, text.size()),
                bytes.begin() + static_cast<long>(offset));
}

std::optional<Frame> WriteOwnerDataFrame(const OwnerCommandRecord& record, bool transportFeatures) {
    using R = OwnerCommandRecord;
    FrameWriter writer(Cmd::RecordOwner);
    // On the wire the GT code comes before the 8-byte block.
    writer.Bytes(record.Field(R::kCnpj, 20))
        .Bytes(record.Field(R::kIe, 20))
        .Bytes(record.Field(R::kIm, 20))
        .Bytes(record.Field(R::kGtCode, 10))
        .Bytes(record.Field(R::kBlock, 8));
    if (transportFeatures) writer.Bytes(record.Field(R::kUf, 2));
    return writer.Finish();
}

bool WriteOwnerData(const OwnerCommandRecord& record) {
    TransactOptions options;
    options.secondWait = true;
    return Execute(WriteOwnerDataFrame(record, App().TransportFeatures.load()), nullptr, options);
}

std::optional<Frame> RegisterMfdFrame(std::string_view block) {
    if (block.size() != 8) return std::nullopt;
    return FrameWriter(Cmd::RegisterMfd).Bytes(block).Finish();
}

bool RegisterMfd(std::string_view block) {
    TransactOptions options;
    options.pauseMs = 1000;
    if (!Execute(RegisterMfdFrame(block), nullptr, options)) return false;
    ShowWarning("MFD Cadastrada!\r\n");
    return true;
}

std::optional<Frame> ReadMfdSerialFrame() {
    return FrameWriter(Cmd::Download).Bytes("0020000000").Finish();
}

bool ReadMfdSerial(std::string* serial, std::string* failure) {
    TransactOptions options;
    options.pauseMs = 1500;
    options.wait = WaitShort;
    Reply reply = Transact(*ReadMfdSerialFrame(), options);
    // A refusal or a cut reply carries no serial.
    std::string why = ReplyFailure(reply.bytes.data(), reply.length);
    // The serial occupies bytes 12 to 31, so 32 is the shortest reply that holds it. A reason
    // already given by ReplyFailure takes precedence.
    if (why.empty() && reply.length < 32) why = "resposta incompleta";
    if (!why.empty()) {
        if (failure) *failure = why;
        return false;
    }
    if (serial) *serial = reply.Text(12, 20);
    return true;
}

}  // namespace orbidex
