// Register "132" and the programming tables decode any bytes without reading past them, and
// the editor fields cut from a decoded header stay within their widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/header_text.h"
#include "commands/readbacks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbidex;
    if (size == 0) return 0;
    const int model = data[0] % 10;
    const std::string decoded = DecodeHeaderText(data + 1, size - 1, model);
    const HeaderText header = SplitHeaderText(decoded);
    if (header.companyName.size() > 3 * kHeaderCompanyWidth ||
        header.tradeName.size() > 3 * kHeaderTradeWidth ||
        header.address.size() > 3 * kHeaderAddressWidth)
        std::abort();  // one Windows-1252 byte is at most three UTF-8 bytes
    ConvertHeaderTags(decoded);

    const std::string table(reinterpret_cast<const char*>(data), size);
    DecodeTaxRates(table);
    DecodeNameTable(table, true);
    DecodePaymentMethods(table, table.substr(0, 2));
    DecodeClock(table);
    DecodeEmulation(table);
    return 0;
}
