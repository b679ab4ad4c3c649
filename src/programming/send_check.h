#pragma once
// What the send run checks in a configuration record before anything goes to the printer, and
// the frames it then sends. A damaged file must be refused while the printer still holds its
// programming: the run clears the programming before it sends the first item, so a field the
// printer would refuse half-way would leave it with nothing. Import does not use these checks.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/frame_writer.h"
#include "programming/config_record.h"

namespace orbidex {

// A field of the record that cannot be sent as it stands.
struct RecordFault {
    std::string field;   // "Alíquota 03, valor"
    size_t offset = 0;   // first byte of the field in the 1582-byte record
    std::string detail;  // what is wrong, in words
};

// The message the run shows for a fault (title "Erro").
std::string RecordFaultText(const RecordFault& fault);

// Byte rules of the record's fields.
bool IsPrintable1252(unsigned char byte);

struct SendChoices {
    bool sendHeader = true;
    int model = 0;
    bool fpSwitch = false;
    std::string ecfNumber = "001";  // meNumECF, three digits
};

// Every frame the run sends from the record, in the run's order.
struct SendFrames {
    std::optional<Frame> header;  // only when the header is sent
    std::vector<Frame> taxRates;  // slots with a rate
    std::optional<Frame> firstBound;
    std::vector<Frame> payments;
    std::vector<Frame> reports;
    std::vector<Frame> vouchers;
    Frame application;
    Frame currency;
    Frame issDiscount;
    Frame documentOptions;
    Frame oneLine;
    Frame decimalPrinting;
    Frame store;
    Frame ecfNumber;
};

// Checks every field the run uses and builds the frames. nullopt (and `frames` filled) when the
// record can be sent; otherwise the first field at fault, in record order.
std::optional<RecordFault> PrepareSendFrames(const ConfigRecord& record, const SendChoices& choices,
                                             SendFrames& frames);

}  // namespace orbidex
