/*
 * Checks write targets, keeps the first error of a writer, and reads or replaces whole files in
 * one call. WriteFileAtomically chains the writer's steps and stops at the first that fails;
 * ReadWholeFile collects blocks up to a size limit.
 */
#include "platform/atomic_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_io.h"
#include "platform/regular_file.h"
#include "platform/system_error.h"

namespace orbidex {

AtomicFileWriter::AtomicFileWriter(std::string path, std::string tempTag)
    : path_(std::move(path)), tempTag_(std::move(tempTag)) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Fail(const std::string& what, int err) {
    return FailWith(what, SystemErrorText(err));
}

// Only the first failure is kept, so a later one cannot hide the cause. It returns false so that
// callers can return its result directly.
bool AtomicFileWriter::FailWith(const std::string& what, std::string reason) {
    if (!failed_) {
        error_ = what + ": " + reason;
        reason_ = std::move(reason);
    }
    failed_ = true;
    return false;
}

// The path prefix is cut because FailWith adds it again: for "/tmp/x" the first 8 characters go.
// The min keeps substr from throwing on a shorter text.
bool AtomicFileWriter::CheckTarget() {
    if (path_.empty()) return Fail("(nome de arquivo vazio)", ENOENT);
    // Never replace a folder, a FIFO or a device with a file; the reason follows the "<path>: "
    // the check puts first.
    if (std::string why; !CheckRegularTarget(path_, &why))
        return FailWith(path_, why.substr(std::min(why.size(), path_.size() + 2)));
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    AtomicFileWriter writer(path);
    bool ok = writer.Open() && writer.Write(data) && writer.Commit();
    if (!ok && error) *error = writer.Error();
    return ok;
}

// On failure `data` is left empty, never partly filled.
bool ReadWholeFile(const std::string& path, std::string& data, std::string* error, size_t maxSize) {
    data.clear();
    std::optional<SystemFile> file = SystemFile::Open(path, SystemFile::Mode::Read, error);
    if (!file) return false;
    auto tooBig = [&] {
        data.clear();
        if (error) *error = path + ": " + ErrorText(EFBIG);
        return false;
    };
    if (auto size = file->Size(); size && *size > maxSize) return tooBig();
    std::string buffer(65536, '\0');
    for (;;) {
        std::string reason;
        const long long n = file->Read(buffer.data(), buffer.size(), &reason);
        if (n < 0) {
            data.clear();
            if (error) *error = path + ": " + reason;
            return false;
        }
        if (n == 0) break;
        // Checked again while reading, since the size may be unknown or the file may grow after
        // the first check.
        if (data.size() + static_cast<size_t>(n) > maxSize) return tooBig();
        data.append(buffer.data(), static_cast<size_t>(n));
    }
    return true;
}

// Other characters are dropped, not replaced: "AB/12.3" becomes "AB123". The result can be empty,
// and different texts can give the same name.
std::string SafeFileNamePart(std::string_view text) {
    std::string safe;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
        if (ok) safe += c;
    }
    return safe;
}

}  // namespace orbidex
