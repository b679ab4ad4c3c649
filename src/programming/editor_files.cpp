/*
 * Copies the start of a file into a string through repeated SystemFile reads, so the caller's
 * limit bounds the memory used however large the file is.
 */
#include "programming/editor_files.h"

#include "platform/file_io.h"

namespace orbidex {

bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::string& data,
                    std::string* error) {
    data.clear();
    std::optional<SystemFile> file = SystemFile::Open(path, SystemFile::Mode::Read, error);
    if (!file) return false;
    data.resize(maxBytes);
    size_t got = 0;
    while (got < maxBytes) {
        std::string reason;
        const long long n = file->Read(data.data() + got, maxBytes - got, &reason);
        if (n < 0) {
            data.clear();
            if (error) *error = path + ": " + reason;
            return false;
        }
        // A file that ends before the limit still succeeds, with data cut to what was read.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return true;
}

}  // namespace orbidex
