#include "platform/regular_file.h"

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace orbidex {

std::string NotRegularFileText(const std::string& path, NonRegularKind kind) {
    const char* what = "não é um arquivo comum";
    switch (kind) {
        case NonRegularKind::Folder:
            what = "é uma pasta, não um arquivo";
            break;
        case NonRegularKind::Fifo:
            what = "é um FIFO (pipe), não um arquivo comum";
            break;
        case NonRegularKind::Device:
            what = "é um dispositivo, não um arquivo comum";
            break;
        case NonRegularKind::Socket:
            what = "é um soquete, não um arquivo comum";
            break;
        case NonRegularKind::Other:
            break;
    }
    return path + ": " + what;
}

bool CheckRegularTarget(const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        if (error) *error = "(nome de arquivo vazio): " + SystemErrorText(ENOENT);
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(Utf8Path(path), ec);
    // A new file (or a folder that fails later, when the file is made).
    if (ec || status.type() == fs::file_type::not_found || fs::is_regular_file(status)) return true;
    NonRegularKind kind = NonRegularKind::Other;
    if (fs::is_directory(status))
        kind = NonRegularKind::Folder;
    else if (fs::is_fifo(status))
        kind = NonRegularKind::Fifo;
    else if (fs::is_character_file(status) || fs::is_block_file(status))
        kind = NonRegularKind::Device;
    else if (fs::is_socket(status))
        kind = NonRegularKind::Socket;
    if (error) *error = NotRegularFileText(path, kind);
    return false;
}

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
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    data.resize(got);
    return true;
}

}  // namespace orbidex
