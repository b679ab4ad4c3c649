/*
 * Finds the bank table below the application folder and reads it whole, with kMaxBankTableSize as
 * the limit. An empty folder gives a relative path.
 */
#include "programming/bank_table.h"

#include "platform/atomic_file.h"

namespace orbidex {

std::string DefaultBankTablePath(std::string_view applicationFolder) {
    std::string folder(applicationFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "c2k/bancos.txt";
}

bool ReadBankTable(const std::string& path, std::string& data, std::string* error) {
    return ReadWholeFile(path, data, error, kMaxBankTableSize);
}

}  // namespace orbidex
