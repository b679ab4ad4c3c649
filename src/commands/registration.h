#pragma once
// Owner recording (FS M 208), MFD registration (FS M 207) and the MFD serial read.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/frame_writer.h"

namespace orbidex {

// The 92-byte record the owner-data screen fills (blank-filled, left-justified fields).
struct OwnerCommandRecord {
    std::array<char, 92> bytes;
    OwnerCommandRecord() { bytes.fill(' '); }

    // Copies text into [offset, offset + width), truncated to the width.
    void Set(size_t offset, size_t width, std::string_view text);
    std::string_view Field(size_t offset, size_t width) const {
        return std::string_view(bytes.data() + offset, width);
    }

    static constexpr size_t kCnpj = 0, kIe = 20, kIm = 40, kBlock = 60, kGtCode = 80, kUf = 90;
};

// 84 bytes with the UF (transportFeatures), 82 without.
std::optional<Frame> WriteOwnerDataFrame(const OwnerCommandRecord& record, bool transportFeatures);
// Uses App().TransportFeatures; waits a second time on silence.
bool WriteOwnerData(const OwnerCommandRecord& record);

std::optional<Frame> RegisterMfdFrame(std::string_view block);
// Shows "MFD Cadastrada!" on success.
bool RegisterMfd(std::string_view block);

std::optional<Frame> ReadMfdSerialFrame();
// False (silently, serial untouched) when nothing arrived within the pause and short wait, or
// when the reply is an error or too short to hold the serial; `failure` (optional) then says
// which ("sem resposta", the printer's error, "resposta incompleta").
bool ReadMfdSerial(std::string* serial, std::string* failure = nullptr);

}  // namespace orbidex
