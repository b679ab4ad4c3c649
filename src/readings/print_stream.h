#pragma once
// ConvertPrintStream: turns a print stream downloaded from the printer (fiscal memory or
// detail tape) into a text file. The conversion streams in fixed-size buffers, so memory stays
// flat whatever the size of the download.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbidex {

// The byte-by-byte converter; Feed may be called with any split of the stream.
class PrintStreamConverter {
  public:
    // `model` is the PrinterModel: models 1 to 3 take a parameter after ESC 'E'.
    explicit PrintStreamConverter(int model);

    // Appends the text for `size` more bytes of the stream to `out`.
    void Feed(const uint8_t* data, size_t size, std::string& out);

  private:
    enum class State : uint8_t { Normal, Escape, EscapeW, Skip };

    bool threeByteEscE_;
    bool wide_ = false;
    bool expanded_ = false;
    State state_ = State::Normal;
    int skip_ = 0;  // bytes still to drop in State::Skip
    bool barcodeAfterSkip_ = false;
};

// The whole conversion in memory (tests, fuzzing).
std::string ConvertPrintStreamBytes(std::string_view stream, int model);

// Rewrites the named file as text. The text goes to a temporary file beside it that replaces
// the raw file only when complete. On failure the raw file is left as it was, `error` says why.
bool ConvertPrintStream(const std::string& fileName, int model, std::string* error = nullptr);
// Converts `inputFile` into `outputFile` (may be the same file).
bool ConvertPrintStreamFile(const std::string& inputFile, const std::string& outputFile, int model,
                            std::string* error = nullptr);

}  // namespace orbidex
