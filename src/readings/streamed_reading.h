#pragma once
// A streamed reading (fiscal memory "Em arquivo", detail tape "Em Arquivo") as the screens run
// it: the download into a file with a live progress record and a cancel request (handed to the
// download's DownloadControl, which also drains what the printer still sends), and the
// conversion to text in place.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/downloads.h"

namespace orbidex {

// Shared between the worker that downloads and whoever shows the progress (a timer on the
// user-interface thread, the command line). Lock-free: the worker only stores counters.
class ReadingProgress {
  public:
    ReadingProgress();
    void Restart();

    // Worker side.
    void AddBytes(uint64_t n);
    void SetFraction(double fraction);  // 0..1 of the range covered, when it can be told
    // What the download reports (on its own thread).
    void Follow(const DownloadProgress& p);

    // Either side.
    void RequestCancel() { cancel_ = true; }
    bool CancelRequested() const { return cancel_; }

    struct Snapshot {
        uint64_t bytes = 0;
        double elapsedSeconds = 0;
        double silentSeconds = 0;  // since the last byte (or the start)
        std::optional<double> fraction;
        bool draining = false;  // once the rest of a cancelled stream is being thrown away
        uint64_t drained = 0;
        bool finished = false;  // the download has ended (received, refused, cancelled...)
    };
    Snapshot Take() const;

  private:
    std::atomic<uint64_t> bytes_{0};
    std::atomic<int64_t> startMs_{0};
    std::atomic<int64_t> lastByteMs_{0};
    std::atomic<int> fractionPermyriad_{-1};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> draining_{false};
    std::atomic<uint64_t> drained_{0};
    std::atomic<bool> finished_{false};
};

// "Recebidos: 12.345 bytes - 1.150 bytes/s - decorrido 00:01:23 - restante ~00:04:10", with
// " - sem dados há 12 s" after 5 s of silence; once finished, neither the time left nor the
// silence. The drain has its own line: "Cancelado: descartando o resto do envio (2.048 bytes);
// a impressora não pode ser interrompida", and once it ended "Cancelado: o resto do envio foi
// descartado (2.048 bytes)".
std::string ProgressText(const ReadingProgress::Snapshot& snapshot);

// Watches the stream for the counter the range is made of ("COO:" and six digits, "CRZ:" and
// four) to tell how much of the range has gone by. Cheap enough for every chunk.
class RangeWatch {
  public:
    RangeWatch() = default;  // watches nothing
    RangeWatch(std::string key, size_t digits, long first, long last);
    // The fraction after these bytes, or nullopt when nothing new was seen.
    std::optional<double> Scan(const uint8_t* data, size_t length);

  private:
    std::string key_;
    size_t digits_ = 0;
    long first_ = 0, last_ = 0;
    std::string tail_;  // the end of the previous chunk, for a counter split between chunks
};

// The file sink of a streamed reading: checked writes, the bytes for the progress line and the
// range watch.
class ProgressSink : public ByteSink {
  public:
    ProgressSink(FileSink file, ReadingProgress& progress, RangeWatch watch = {});
    bool Write(const uint8_t* data, size_t length) override;
    std::string error() const override { return file_.error(); }
    bool Close() { return file_.Close(); }
    uint64_t written() const { return file_.written(); }
    bool placed() const { return file_.placed(); }

  private:
    FileSink file_;
    ReadingProgress& progress_;
    RangeWatch watch_;
};

// The empty answer of a detail-tape reading: the range, or with a filter that leaves types
// out, the filter that may be the cause (its marked types named).
std::string NothingInRangeText(const DocumentFilter& filter);

struct StreamedReading {
    bool fiscalMemory = false;  // FS F 233 streamed; otherwise the detail-tape download
    char kind = '1';            // fiscal memory: '0' summary, '1' complete
    char selector = '2';        // detail tape: '2' COO range, '1' date range
    std::string start, end;
    DocumentFilter filter;
    std::string path;     // the text file (the raw stream until converted)
    std::string rawPath;  // when set, the raw stream is kept here and converted into `path`
    bool convert = true;
    int model = 0;
    long lastCoo = 0;  // the printer's current COO when known (bounds the estimate)
};

struct StreamedReadingResult {
    // Empty: the printer answered with nothing in the range; no file was written (an existing
    // one is left as it was).
    enum class End { Received, Empty, Failed, Cancelled, Interrupted, NotConverted };
    End end = End::Failed;
    uint64_t bytes = 0;
    // What is left to tell the operator (UTF-8): "Arquivo Recebido!" or why the text could
    // not be written; empty when the download has already said how it ended (refused, time-out,
    // line dropped, cancelled).
    std::string message;
    bool error = false;  // "Erro" box rather than "Aviso"
};

// The file the raw stream of a text reading is downloaded into before it is converted: beside
// the text file and named for what it holds ("leitura.txt" -> "leitura.parcial.bin"), so a
// reading cut short never puts the unconverted stream under the text file's name. It is
// removed once the text is written, and left with what arrived when the reading stops early.
std::string PartialStreamPath(const std::string& textPath);

// Where `request` downloads to: `rawPath` when the raw stream is kept, the partial-stream file
// of a text reading, `path` itself when nothing is converted.
std::string DownloadPath(const StreamedReading& request);

// The file a reading downloads into, created before the printer is asked anything (a text
// target that is a folder or a FIFO is refused here too); nullopt with "<path>: <reason>".
std::optional<FileSink> CreateReadingFile(const StreamedReading& request, std::string* error);

// The text file was left alone and the raw bytes that arrived are in `partialPath`.
std::string PartialKeptText(const std::string& textPath, const std::string& partialPath,
                            uint64_t bytes);

// Runs the reading into `file` (made by CreateReadingFile, so a file that cannot be created is
// reported before anything is asked of the printer). The file takes the target's place only
// when bytes arrived: a refusal or an empty range leaves an existing file as it was. A cancel
// request, or the application closing, stops the download between chunks; the text file is
// then left as it was and the message names the file that holds what arrived.
StreamedReadingResult RunStreamedReading(const StreamedReading& request, FileSink file,
                                         ReadingProgress& progress);

// "Arquivo Recebido!"
extern const char* const kFileReceivedText;
// A complete answer with nothing in the range.
extern const char* const kNothingInRangeText;

}  // namespace orbidex
