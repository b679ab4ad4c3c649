#pragma once
// Whole-file reads and crash-safe file writes. A file is written to a temporary file in the
// target's folder, synced and renamed over the target, so a crash or a full disk never leaves a
// half-written file in its place. Every write is checked; errors carry the system's message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbidex {

class AtomicFileWriter {
  public:
    // The temporary file is named `path` + `tempTag` + six random characters.
    explicit AtomicFileWriter(std::string path, std::string tempTag = ".tmp-");
    ~AtomicFileWriter();  // an uncommitted temporary file is removed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file beside the target.
    bool Open();
    bool Write(const void* data, size_t size);
    bool Write(std::string_view data) { return Write(data.data(), data.size()); }
    // Syncs, closes and renames the temporary file over the target.
    bool Commit();

    // "path: reason" of the first failure, and the reason alone.
    const std::string& Error() const { return error_; }
    const std::string& Reason() const { return reason_; }

  private:
    bool CheckTarget();  // a name that may be replaced by a file
    bool Fail(const std::string& what, int err);
    bool FailWith(const std::string& what, std::string reason);
    void Discard();

    std::string path_;
    std::string tempTag_;
    std::string tempPath_;
    std::string error_;
    std::string reason_;
#ifdef _WIN32
    void* handle_ = nullptr;  // HANDLE of the temporary file
#else
    int fd_ = -1;
#endif
    bool failed_ = false;
};

// Replaces (or creates) `path` with `data`. On failure returns false and sets `error`.
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         std::string* error = nullptr);

// Reads a whole file of at most `maxSize` bytes; larger files fail without being read.
constexpr size_t kDefaultMaxReadSize = 64u * 1024 * 1024;
bool ReadWholeFile(const std::string& path, std::string& data, std::string* error = nullptr,
                   size_t maxSize = kDefaultMaxReadSize);

// Keeps only letters, digits, '-' and '_' of a text that comes from outside (a printer serial
// number) before it becomes part of a file name.
std::string SafeFileNamePart(std::string_view text);

}  // namespace orbidex
