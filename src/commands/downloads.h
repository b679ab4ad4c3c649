#pragma once
// Fiscal memory reading (FS F 233), detail-tape printing (FS M 210) and the detail-tape
// downloads (FS R 201 "022", "023", "024"). Streams go straight to a sink as they arrive:
// a download of any size runs in constant memory, and a write that fails stops it.
//
// Progress and cancellation (orbidexctl's Ctrl-C, a screen's "Cancelar"):
//
//   DownloadControl control;
//   control.onProgress = [](const DownloadProgress& p) { ... };  // on the download's thread
//   // worker thread (a printer job):
//   bool ok = DownloadDetailTape(selector, start, end, filter, sink, &control);
//   // any other thread, at any time (also from a signal handler):
//   control.Cancel();
//
// - onProgress runs on the thread that runs the download, after every chunk and every empty
//   poll (about 7 times a second while the line is quiet), with the link lock held: keep it
//   short (a screen posts the values to its user-interface thread). The last call has
//   `final` set and always comes before any message box of the download.
// - Cancel() ends the download between two chunks; what arrived stays in the sink and the
//   message says the reading is partial (a warning, not an error). The printer is still
//   streaming then, so the rest is read and thrown away (progress shows `draining`) up to its
//   end marker or a quiet second; a second Cancel() stops that too.
// - control.End() tells afterwards how it ended; every failure shows its message itself.
// - Without a control (nullptr, the default) the downloads behave the same without progress.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "commands/frame_writer.h"
#include "platform/atomic_file.h"

namespace orbidex {

// Where a streamed answer goes. Write returns false when the bytes could not be stored;
// error() then says why.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool Write(const uint8_t* data, size_t length) = 0;
    virtual std::string error() const { return {}; }
};

// A download's file: checked, unbuffered writes into a temporary file beside the target, which
// takes the target's place on Close() only when bytes arrived. A refused download (or one with
// nothing in its range) leaves an existing file as it was; a partial one still replaces it with
// what arrived.
class FileSink : public ByteSink {
  public:
    // Refuses a target that exists and is not a regular file (a FIFO, a folder, a device);
    // nullopt (and "<path>: <reason>" in *error) when the file cannot be made.
    static std::optional<FileSink> Create(const std::string& path, std::string* error = nullptr);
    FileSink(FileSink&& other) noexcept;
    FileSink& operator=(FileSink&&) = delete;
    ~FileSink() override;  // without Close(), the target is left as it was

    bool Write(const uint8_t* data, size_t length) override;
    std::string error() const override { return error_; }
    // Flushes, closes and puts the file in place when bytes arrived; false when that fails.
    bool Close();
    uint64_t written() const { return written_; }
    // Close() replaced (or created) the target.
    bool placed() const { return placed_; }
    const std::string& path() const { return path_; }

  private:
    FileSink(std::unique_ptr<AtomicFileWriter> file, std::string path)
        : file_(std::move(file)), path_(std::move(path)) {}
    std::unique_ptr<AtomicFileWriter> file_;
    std::string path_;
    uint64_t written_ = 0;
    bool placed_ = false;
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
    // The captions of the marked types, comma separated; "" when the filter leaves nothing
    // out (no type marked is a reading without a filter, every type marked filters nothing).
    std::string MarkedWhenFiltering() const;
};

// The line that names the filter as a possible cause of "no data" (error 022 or an empty
// answer); "" when the filter leaves nothing out.
std::string FilterLeftOutNote(const DocumentFilter& filter);

// The line that says what the fiscal memory lacks when a reading of start..end ("00" + CRZ, or
// "ddmmyy" dates) is answered with no data.
std::string FiscalMemoryNoDataNote(std::string_view start, std::string_view end);

// What onProgress receives.
struct DownloadProgress {
    uint64_t bytes = 0;               // payload bytes given to the sink so far
    double elapsedSeconds = 0;        // since the request was sent
    double bytesPerSecond = 0;        // bytes / elapsedSeconds
    double secondsSinceLastByte = 0;  // silence so far (a printer searching its memory)
    bool draining = false;            // throwing away the rest of an abandoned stream
    uint64_t drainedBytes = 0;
    bool final = false;  // the last call; the download's message follows
};

enum class DownloadEnd {
    Running,
    Completed,
    Refused,      // the printer answered with an error or another header
    Timeout,      // silence beyond the limit
    LineDropped,  // CTS dropped / the line hung up
    Cancelled,
    WriteFailed,
    BadRequest,  // a frame that could not be built
};

class DownloadControl {
  public:
    // Any thread; async-signal-safe. A second call also stops the draining of the stream.
    void Cancel() {
        if (cancelled_.exchange(true)) stopDraining_.store(true);
    }
    bool Cancelled() const { return cancelled_.load(); }
    bool StopDraining() const { return stopDraining_.load(); }
    DownloadEnd End() const { return end_.load(); }

    std::function<void(const DownloadProgress&)> onProgress;

    // The download's own side.
    void SetEnd(DownloadEnd end) { end_.store(end); }

  private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> stopDraining_{false};
    std::atomic<DownloadEnd> end_{DownloadEnd::Running};
};

constexpr uint8_t kEndMarker[2] = {0xFF, 0x0D};
constexpr size_t kFiscalMemoryHeaderSize = 22;

// The ten bytes that open the answer of sub-register "022", "023" or "024".
std::array<uint8_t, 10> DownloadHeader(std::string_view subRegister);

// The answer has ended when the bytes received so far end with the end marker FF CR at the
// end of a chunk: `previous` is the byte received before this chunk (-1 for none). FF CR
// followed by more bytes in the same chunk is data.
bool ChunkEndsStream(int previous, const uint8_t* chunk, size_t length);

// The three-digit code of an error reply (':', two digits, an error code other than "000"
// and the rest of the 9-byte reply), nullopt for anything else.
std::optional<std::string> StreamErrorCode(const uint8_t* reply, size_t length);

// The two streamed answers taken chunk by chunk, without I/O (the download loops feed them
// what ReceiveReply returns; the fuzz targets feed them anything).
enum class StreamStep { More, Ended, Refused, WriteFailed };
using PayloadWriter = std::function<bool(const uint8_t* data, size_t length)>;

// FS R 201 "022"/"023"/"024": the 10-byte header gathered across chunks, then the payload
// (end marker included) to `write` until FF CR ends a chunk.
class DetailTapeAnswer {
  public:
    // noDataNote follows the range message when the printer answers "no data" (022).
    explicit DetailTapeAnswer(std::string_view subRegister, std::string noDataNote = {});
    StreamStep Add(const uint8_t* chunk, size_t length, const PayloadWriter& write);
    // The beginning differs from the header and may still grow into an error reply.
    bool AwaitingErrorCode() const;
    // The range message, with the printer's error when the beginning is an error reply.
    std::string RefusalText() const;

  private:
    std::array<uint8_t, 10> header_;
    std::string subRegister_;
    std::string noDataNote_;
    std::string gathered_;
    bool inHeader_ = true;
    bool refusing_ = false;
    int previous_ = -1;
};

// FS F 233 streamed: the 22-byte header gathered across chunks and dropped, an error reply
// recognised, the payload to `write` without the end marker, wherever the chunks split it.
class FiscalMemoryAnswer {
  public:
    // noDataNote follows the printer's error when it answers "no data" (022).
    explicit FiscalMemoryAnswer(std::string noDataNote = {}) : noDataNote_(std::move(noDataNote)) {}
    StreamStep Add(const uint8_t* chunk, size_t length, const PayloadWriter& write);
    // After Refused: the message to show.
    const std::string& RefusalText() const { return refusal_; }

  private:
    std::string header_;
    int previous_ = -1;
    bool heldFf_ = false;
    std::string noDataNote_;
    std::string refusal_;
};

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
bool ReadFiscalMemory(char kind, std::string_view start, std::string_view end, ByteSink* sink,
                      DownloadControl* control = nullptr);
bool PrintDetailTape(char selector, std::string_view start, std::string_view end);

enum class DetailTapeVariant { ByCoo, ByRange, Filtered };
DetailTapeVariant ChooseDetailTapeVariant(int model, int firmwareVersion);

bool DownloadByCoo(std::string_view start, std::string_view end, ByteSink& sink,
                   DownloadControl* control = nullptr);
bool DownloadByRange(std::string_view start, std::string_view end, ByteSink& sink,
                     DownloadControl* control = nullptr);
bool DownloadFiltered(std::string_view start, std::string_view end, ByteSink& sink, char selector,
                      const DocumentFilter& filter, DownloadControl* control = nullptr);
// Picks the variant by App().PrinterModel and FirmwareVersion.
bool DownloadDetailTape(char selector, std::string_view start, std::string_view end,
                        const DocumentFilter& filter, ByteSink& sink,
                        DownloadControl* control = nullptr);

}  // namespace orbidex
