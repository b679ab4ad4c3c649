#pragma once
// A whole file mapped read-only into memory (the macro player reads its file this way).
#include <string>
#include <string_view>

namespace orbidex {

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False (with the reason in `error`) when the file cannot be opened or mapped. An empty
    // file opens and holds no bytes.
    bool Open(const std::string& path, std::string* error = nullptr);
    void Close();
    std::string_view Data() const { return {data_, size_}; }

  private:
    const char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

}  // namespace orbidex
