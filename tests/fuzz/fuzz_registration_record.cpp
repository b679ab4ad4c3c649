// The registration record reader takes files of any size and content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registration/registration_record.h"

using namespace orbidex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RecordReadResult result = ReadRegistrationRecord(bytes);
    // Three sizes are readable; for others the flag must be false and the record is left alone.
    if (result.sizeOk != (size == 1932 || size == 992 || size == 987)) std::abort();
    if (!result.sizeOk) return 0;
    UsrLabelAccepted(result.record);
    CmfdLabelAccepted(result.record);
    // The value must come out ten characters wide even from garbage.
    if (ImportedInvoiceValue(result.record.Get(reg::InvoiceValue)).size() != 10) std::abort();
    // Get must return the full field width whatever bytes the record holds.
    for (const RegField& field : kRegistrationFields)
        if (result.record.Get(field).size() != field.width) std::abort();
    return 0;
}
