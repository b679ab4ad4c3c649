/*
 * Decides whether a path may be used as an ordinary file and words the refusal when it may not.
 * CheckRegularTarget vets a file about to be written, using the reserved-name test on Windows and
 * the file's type everywhere. ReadFilePrefix loads the start of an existing file through
 * SystemFile. Failures are reported by a false result plus an optional "<path>: <reason>" text, so
 * callers may pass a null `error`.
 */
#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace orbidex {

std::string NotRegularFileText(const std::string& path, NonRegularKind kind) {
    // This general wording stays in place for NonRegularKind::Other.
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

// Works on the text alone and never touches the disk. "C:\pasta\Com5.c2k" is cut to "Com5.c2k",
// then to "Com5", raised to "COM5", and its remainder "5" makes it a device.
bool IsWindowsDeviceName(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "C:NUL" is NUL too.
    if (slash == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    // The device name ends at the extension or a colon ("NUL.txt", "COM1:"); blanks before
    // either are ignored.
    name = name.substr(0, std::min(name.find('.'), name.find(':')));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Only ASCII letters are raised, independent of the locale, so the bytes of UTF-8 characters
    // pass through unchanged for the superscript comparison below.
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "NUL" || upper == "CON" || upper == "PRN" || upper == "AUX" ||
        upper == "CONIN$" || upper == "CONOUT$")
        return true;
    // The length test leaves at least one byte after the prefix. "COM10" and "COMPUTER" get past
    // this line but fail below, because their remainders are not a single digit.
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0))
        return false;
    const std::string_view number = std::string_view(upper).substr(3);
    // 1 to 9, and the superscript digits Windows also takes ("COM¹").
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') ||
           number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool CheckRegularTarget(const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    // An empty path has nothing to show before the colon, so the message carries a placeholder.
    if (path.empty()) {
        if (error) *error = "(nome de arquivo vazio): " + SystemErrorText(ENOENT);
        return false;
    }
#ifdef _WIN32
    // Tested by name before the disk is asked, since the name refers to the device in whatever
    // folder it is written.
    if (IsWindowsDeviceName(path)) {
        if (error) *error = NotRegularFileText(path, NonRegularKind::Device);
        return false;
    }
#endif
    std::error_code ec;
    // status follows symbolic links, so a link to a folder is refused as a folder. Any failure to
    // get the status also passes the next test, leaving the real error to whoever opens the file.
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

// On success `data` holds the bytes actually read, which may be fewer than `maxBytes`; on failure
// it is empty. A `maxBytes` of 0 still opens the file, so a bad path is reported even then.
bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::string& data,
                    std::string* error) {
    data.clear();
    std::optional<SystemFile> file = SystemFile::Open(path, SystemFile::Mode::Read, error);
    if (!file) return false;
    data.resize(maxBytes);
    size_t got = 0;
    // One read may return less than was asked without being at the end, so the loop goes on until
    // the buffer is full or a read gives 0. With `maxBytes` 16 and a 10-byte file, it gets 10,
    // then 0, and the buffer shrinks to 10.
    while (got < maxBytes) {
        std::string reason;
        const long long n = file->Read(data.data() + got, maxBytes - got, &reason);
        if (n < 0) {
            // Drops the bytes of earlier reads, so a caller never sees a partial prefix after a
            // failure.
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
