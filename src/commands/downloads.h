#pragma once
// Fiscal memory reading (FS F 233), detail-tape printing (FS M 210) and the detail-tape
// downloads (FS R 201 "022", "023", "024"). Streams go straight to a sink as they arrive:
// a download of any size runs in constant memory, and a write that fails stops it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/frame_writer.h"

namespace orbidex {

// Where a streamed answer goes. Write returns false when the bytes could not be stored;
// error() then says why.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool Write(const uint8_t* data, size_t length) = 0;
    virtual std::string error() const { return {}; }
    // Asked between chunks and on every empty poll: true stops the reading there, as a
    // failure without a message (the caller asked for it and says so itself).
    virtual bool Cancelled() const { return false; }
};

// A file written with checked, unbuffered writes.
class FileSink : public ByteSink {
  public:
    // Creates or truncates the file; nullopt (and the reason in *error) when it cannot.
    static std::optional<FileSink> Create(const std::string& path, std::string* error = nullptr);
    FileSink(FileSink&& other) noexcept;
    FileSink& operator=(FileSink&&) = delete;
    ~FileSink() override;

    bool Write(const uint8_t* data, size_t length) override;
    std::string error() const override { return error_; }
    // Flushes to the disk and closes; false when that fails.
    bool Close();
    uint64_t written() const { return written_; }

  private:
    explicit FileSink(int fd) : fd_(fd) {}
    int fd_ = -1;
    uint64_t written_ = 0;
    std::string error_;
};

// The 31 flags choosing document types in a filtered download ('1' include, '0' leave out).
struct DocumentFilter {
    std::array<char, 31> flags;
    DocumentFilter() { flags.fill('0'); }

    // The filter dialog's initial choices.
    static DocumentFilter Initial();
    // Position 1..31; positions 9 and 19-31 stay '0'.
    void Set(int position, bool on);
    bool Includes(int position) const { return flags[static_cast<size_t>(position - 1)] == '1'; }
    std::string_view Text() const { return std::string_view(flags.data(), flags.size()); }

    // Captions of positions 1-18 ("" for 9).
    static const std::array<const char*, 18> kCaptions;
    // Short names for the command line (cf, ccd, rg...), "" for 9.
    static const std::array<const char*, 18> kNames;
    // From short names or captions, comma separated; nullopt with the bad name in *bad.
    static std::optional<DocumentFilter> FromNames(std::string_view names,
                                                   std::string* bad = nullptr);
};

constexpr uint8_t kEndMarker[2] = {0xFF, 0x0D};
constexpr size_t kFiscalMemoryHeaderSize = 22;

// The ten bytes that open the answer of sub-register "022", "023" or "024".
std::array<uint8_t, 10> DownloadHeader(std::string_view subRegister);

// End tests of the chunk loop on a chunk after the first.
bool ChunkEndsDetailTape(std::string_view subRegister, const uint8_t* chunk, size_t length);

// --- frames

// kind: '0' summary streamed, '1' complete streamed, '2' summary printed, '3' complete printed.
std::optional<Frame> ReadFiscalMemoryFrame(char kind, std::string_view start, std::string_view end);
// selector '2' COO range, '1' date range.
std::optional<Frame> PrintDetailTapeFrame(char selector, std::string_view start,
                                          std::string_view end);
std::optional<Frame> DownloadByCooFrame(int coo);
std::optional<Frame> DownloadByRangeFrame(std::string_view start, std::string_view end);
std::optional<Frame> DownloadFilteredFrame(std::string_view start, std::string_view end,
                                           char selector, const DocumentFilter& filter);

// --- operations (hold the link for their whole length)

// The to-file choice follows the kind ('0' and '1'); sink is needed for those only.
bool ReadFiscalMemory(char kind, std::string_view start, std::string_view end, ByteSink* sink);
bool PrintDetailTape(char selector, std::string_view start, std::string_view end);

enum class DetailTapeVariant { ByCoo, ByRange, Filtered };
DetailTapeVariant ChooseDetailTapeVariant(int model, int firmwareVersion);

bool DownloadByCoo(std::string_view start, std::string_view end, ByteSink& sink);
bool DownloadByRange(std::string_view start, std::string_view end, ByteSink& sink);
bool DownloadFiltered(std::string_view start, std::string_view end, ByteSink& sink, char selector,
                      const DocumentFilter& filter);
// Picks the variant by App().PrinterModel and FirmwareVersion.
bool DownloadDetailTape(char selector, std::string_view start, std::string_view end,
                        const DocumentFilter& filter, ByteSink& sink);

}  // namespace orbidex
