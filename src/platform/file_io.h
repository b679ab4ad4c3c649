#pragma once
// Plain files by their UTF-8 paths: opened, read and written sequentially, with the system's
// reason on every failure ("path: reason"). Wide-character calls on Windows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orbidex {

class SystemFile {
  public:
    enum class Mode {
        Read,     // an existing file (not a folder)
        Replace,  // created, or emptied when it exists
    };
    static std::optional<SystemFile> Open(const std::string& path, Mode mode,
                                          std::string* error = nullptr);

    SystemFile(SystemFile&& other) noexcept;
    SystemFile& operator=(SystemFile&& other) noexcept;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    ~SystemFile();

    // Bytes read into `buffer` (0 at the end of the file); -1 on failure, with `error` set.
    long long Read(void* buffer, size_t capacity, std::string* error = nullptr);
    // Writes every byte; false on failure, with `error` set (the reason alone).
    bool Write(const void* data, size_t size, std::string* error = nullptr);
    // Flushes to the disk and closes; false (reason in `error`) when either fails.
    bool Close(std::string* error = nullptr);
    // The file's size, or nullopt when the system does not know it.
    std::optional<uint64_t> Size() const;

  private:
    explicit SystemFile(intptr_t handle) : handle_(handle) {}
    void Release();
    intptr_t handle_ = -1;  // file descriptor, or HANDLE on Windows
};

// The system's text for an errno value, in Portuguese on every platform (SystemErrorText).
std::string ErrorText(int errnoValue);

}  // namespace orbidex
