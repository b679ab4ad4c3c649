/*
 * Runs a download into a file, publishes its progress, and converts the result to text when asked.
 * The worker's chunks pass through ProgressSink, which writes them, counts them and lets
 * RangeWatch estimate how much of the range has gone by. ReadingProgress holds the shared atomics:
 * the worker stores into them, the display takes snapshots, and a cancel request travels back
 * through the download's progress callback. RunStreamedReading expects a sink from
 * CreateReadingFile for the same request, and closes it before it converts the raw stream.
 */
#include "readings/streamed_reading.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/file_system.h"
#include "platform/regular_file.h"
#include "platform/shutdown.h"
#include "shared/app_state.h"
#include "readings/print_stream.h"

namespace orbidex {
namespace {

constexpr double kSilenceShownAfterSeconds = 5;

// A steady clock, so changing the system time does not disturb elapsed or silent seconds. Only
// differences between two readings mean anything.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Puts a point wherever a multiple of three digits remains: 1234567 gets one before the 2 and one
// before the 5, giving "1.234.567".
std::string Grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

// Rounds to the nearest second, so 83.6 gives "00:01:24". Hours are not wrapped into days.
std::string Clock(double seconds) {
    long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

}  // namespace

const char* const kFileReceivedText = "Arquivo Recebido!";
const char* const kNothingInRangeText =
    "A impressora não tem dados no intervalo pedido.\r\nNenhum arquivo foi gravado.";

// An empty note means there is no filter to blame, so the plain range message is used.
std::string NothingInRangeText(const DocumentFilter& filter) {
    const std::string note = FilterLeftOutNote(filter);
    if (note.empty()) return kNothingInRangeText;
    return "A impressora não enviou nenhum documento do intervalo pedido.\r\n" + note +
           "\r\nNenhum arquivo foi gravado.";
}

// ---- ReadingProgress

ReadingProgress::ReadingProgress() {
    Restart();
}

// Also clears a cancel request, so one made before the restart is lost. Both times start at the
// same instant, which makes silence count from the start until a byte arrives; -1 marks the
// fraction as unknown.
void ReadingProgress::Restart() {
    int64_t now = NowMs();
    bytes_ = 0;
    startMs_ = now;
    lastByteMs_ = now;
    fractionPermyriad_ = -1;
    cancel_ = false;
    draining_ = false;
    drained_ = 0;
    finished_ = false;
}

void ReadingProgress::AddBytes(uint64_t n) {
    bytes_.fetch_add(n, std::memory_order_relaxed);
    lastByteMs_.store(NowMs(), std::memory_order_relaxed);
}

// Kept as ten-thousandths in an integer, so 0.25 is stored as 2500. The clamp matters because
// RangeWatch can go past 1 when a counter above the range's end appears.
void ReadingProgress::SetFraction(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    fractionPermyriad_.store(static_cast<int>(fraction * 10000), std::memory_order_relaxed);
}

void ReadingProgress::Follow(const DownloadProgress& p) {
    // A drain stays a drain until the end: its last report is no live reading again.
    if (p.draining) draining_.store(true, std::memory_order_relaxed);
    // The count only moves up, so the closing report made in RunStreamedReading, which carries no
    // drained bytes, does not reset it.
    if (p.drainedBytes > drained_.load(std::memory_order_relaxed))
        drained_.store(p.drainedBytes, std::memory_order_relaxed);
    if (p.final) finished_.store(true, std::memory_order_relaxed);
}

// Each field is loaded on its own, so a snapshot taken during a download may mix values from
// slightly different moments.
ReadingProgress::Snapshot ReadingProgress::Take() const {
    Snapshot s;
    int64_t now = NowMs();
    s.bytes = bytes_.load(std::memory_order_relaxed);
    s.elapsedSeconds = static_cast<double>(now - startMs_.load()) / 1000.0;
    s.silentSeconds = static_cast<double>(now - lastByteMs_.load()) / 1000.0;
    int permyriad = fractionPermyriad_.load(std::memory_order_relaxed);
    if (permyriad >= 0) s.fraction = permyriad / 10000.0;
    s.draining = draining_;
    s.drained = drained_;
    s.finished = finished_;
    return s;
}

std::string ProgressText(const ReadingProgress::Snapshot& s) {
    if (s.draining) {
        if (s.finished)
            return "Cancelado: o resto do envio foi descartado (" + Grouped(s.drained) + " bytes)";
        return "Cancelado: descartando o resto do envio (" + Grouped(s.drained) +
               " bytes); a impressora não pode ser interrompida";
    }
    std::string text = "Recebidos: " + Grouped(s.bytes) + " bytes";
    if (s.elapsedSeconds >= 1) {
        text += " - " +
                Grouped(static_cast<uint64_t>(static_cast<double>(s.bytes) / s.elapsedSeconds)) +
                " bytes/s";
    }
    text += " - decorrido " + Clock(s.elapsedSeconds);
    // An ended download has no time left and no silence to report.
    if (s.finished) return text;
    // Scales the time spent by the part still to come: 60 s at a fraction of 0.25 leaves 60 * 0.75
    // / 0.25 = 180 s. The bounds keep out a division by zero, and the first two seconds are too
    // short to estimate from.
    if (s.fraction && *s.fraction > 0 && *s.fraction < 1 && s.elapsedSeconds >= 2) {
        text += " - restante ~" + Clock(s.elapsedSeconds * (1 - *s.fraction) / *s.fraction);
    }
    if (s.silentSeconds >= kSilenceShownAfterSeconds) {
        text += " - sem dados há " + std::to_string(static_cast<long>(s.silentSeconds)) + " s";
    }
    return text;
}

// ---- RangeWatch

RangeWatch::RangeWatch(std::string key, size_t digits, long first, long last)
    : key_(std::move(key)), digits_(digits), first_(first), last_(last) {}

// Searches the saved tail plus the new bytes and keeps the highest complete counter found. An
// empty key or a reversed range turns the watch off.
std::optional<double> RangeWatch::Scan(const uint8_t* data, size_t length) {
    if (key_.empty() || last_ < first_) return std::nullopt;
    std::string window = tail_;
    window.append(reinterpret_cast<const char*>(data), length);
    long seen = -1;
    for (size_t at = window.find(key_); at != std::string::npos; at = window.find(key_, at + 1)) {
        size_t from = at + key_.size();
        // The digits are not all here yet. Later matches would lie even closer to the end, so the
        // search stops and the tail carries this one over.
        if (from + digits_ > window.size()) break;
        long value = 0;
        size_t i = 0;
        for (; i < digits_ && window[from + i] >= '0' && window[from + i] <= '9'; ++i)
            value = value * 10 + (window[from + i] - '0');
        // A counter with fewer digits than expected is ignored.
        if (i == digits_) seen = std::max(seen, value);
    }
    // One byte less than a whole counter: 4 + 6 - 1 = 9 for "COO:". A split counter is completed
    // by the next chunk, while one already read cannot fit in the tail and be found again.
    size_t keep = key_.size() + digits_ - 1;
    tail_ = window.size() > keep ? window.substr(window.size() - keep) : window;
    if (seen < first_) return std::nullopt;
    // The document just seen is still arriving, so it does not count as done. In a range of 100 to
    // 199, counter 150 gives 50 / 100 = 0.5 and the last one gives 0.99.
    return static_cast<double>(seen - first_) / static_cast<double>(last_ - first_ + 1);
}

// ---- ProgressSink

ProgressSink::ProgressSink(FileSink file, ReadingProgress& progress, RangeWatch watch)
    : file_(std::move(file)), progress_(progress), watch_(std::move(watch)) {}

// Bytes count as received whatever the write returned; the write's own result goes back to the
// download.
bool ProgressSink::Write(const uint8_t* data, size_t length) {
    bool ok = file_.Write(data, length);
    progress_.AddBytes(length);
    if (auto fraction = watch_.Scan(data, length)) progress_.SetFraction(*fraction);
    return ok;
}

// ---- the reading

std::string PartialStreamPath(const std::string& textPath) {
    std::string base = textPath;
    // Only a longer name loses its ".txt", in any letter case: "leitura.TXT" becomes
    // "leitura.parcial.bin", but a path that is just ".txt" keeps it. The cast to unsigned char is
    // needed because std::tolower is undefined for negative values, which UTF-8 bytes can be.
    if (base.size() > 4) {
        std::string suffix = base.substr(base.size() - 4);
        for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (suffix == ".txt") base.resize(base.size() - 4);
    }
    return base + ".parcial.bin";
}

std::string DownloadPath(const StreamedReading& request) {
    if (!request.rawPath.empty()) return request.rawPath;
    return request.convert ? PartialStreamPath(request.path) : request.path;
}

std::optional<FileSink> CreateReadingFile(const StreamedReading& request, std::string* error) {
    // With conversion the download goes to another file, so a bad text target would otherwise show
    // up only after the whole reading.
    if (request.convert && !CheckRegularTarget(request.path, error)) return std::nullopt;
    return FileSink::Create(DownloadPath(request), error);
}

std::string PartialKeptText(const std::string& textPath, const std::string& partialPath,
                            uint64_t bytes) {
    return "O arquivo " + textPath + " não foi alterado.\r\nOs " + Grouped(bytes) +
           " bytes recebidos, sem conversão para texto, estão em:\r\n" + partialPath;
}

StreamedReadingResult RunStreamedReading(const StreamedReading& request, FileSink file,
                                         ReadingProgress& progress) {
    RangeWatch watch;
    const bool numbered = request.start.size() == 6 && request.end.size() == 6;
    // A date range is also six characters long, but its day is at least 01, so a leading "00"
    // marks a CRZ range. std::stol reads base 10, so "000012" is 12; it throws on text that does
    // not start with a number.
    if (numbered && request.fiscalMemory && request.start.compare(0, 2, "00") == 0) {
        watch = RangeWatch("CRZ:", 4, std::stol(request.start), std::stol(request.end));
    } else if (numbered && !request.fiscalMemory && request.selector == '2') {
        long last = std::stol(request.end);
        // An open-ended request would flatten the estimate: asking up to 999999 with the current
        // COO at 500 measures against 500.
        if (request.lastCoo > 0) last = std::min(last, request.lastCoo);
        watch = RangeWatch("COO:", 6, std::stol(request.start), last);
    }
    ProgressSink sink(std::move(file), progress, std::move(watch));
    DownloadControl control;
    // Called after every chunk and every empty poll: the cancel request (or the application
    // closing) goes to the download from here; once more stops the drain as well.
    control.onProgress = [&progress, &control](const DownloadProgress& p) {
        progress.Follow(p);
        // Cancel is sent once. The request flag stays set, so without the Cancelled test the next
        // callback would cancel again and cut the drain short.
        if ((progress.CancelRequested() || ShuttingDown()) && !control.Cancelled())
            control.Cancel();
        // When the application is closing, the drain is not waited for.
        if (ShuttingDown() && p.draining && !control.StopDraining()) control.Cancel();
    };
    if (request.fiscalMemory) {
        ReadFiscalMemory(request.kind, request.start, request.end, &sink, &control);
    } else {
        DownloadDetailTape(request.selector, request.start, request.end, request.filter, sink,
                           &control);
    }
    DownloadProgress ended;  // also when the download ended before it reported anything
    ended.final = true;
    progress.Follow(ended);
    // Closed before the conversion opens the same file. The result is looked at only after the
    // download's own ending, so a refusal or a dropped line is reported ahead of a write error.
    const bool closed = sink.Close();

    StreamedReadingResult result;
    result.bytes = sink.written();
    const std::string rawFile = DownloadPath(request);
    // A reading that stopped early: the download said why; a text reading also says where
    // the raw bytes went, its text file being left as it was.
    auto early = [&](StreamedReadingResult::End end) {
        result.end = end;
        if (request.convert && sink.placed())
            result.message = PartialKeptText(request.path, rawFile, result.bytes);
        return result;
    };
    switch (control.End()) {
        case DownloadEnd::Completed:
            break;
        case DownloadEnd::Cancelled:
            return early(StreamedReadingResult::End::Cancelled);
        case DownloadEnd::LineDropped:
            return early(StreamedReadingResult::End::Interrupted);
        default:
            return early(StreamedReadingResult::End::Failed);
    }
    if (!closed) {
        result.error = true;
        result.message = "Erro ao gravar arquivo!\r\n" + sink.error();
        return result;
    }
    // The download completed but no file was put in place, so there is nothing to convert.
    if (!sink.placed()) {
        result.end = StreamedReadingResult::End::Empty;
        // Only the filtered download applies the filter: elsewhere the range alone decides.
        const bool filtered =
            !request.fiscalMemory &&
            ChooseDetailTapeVariant(App().PrinterModel.load(), App().FirmwareVersion.load()) ==
                DetailTapeVariant::Filtered;
        result.message = filtered ? NothingInRangeText(request.filter)
                                  : std::string(kNothingInRangeText);
        return result;
    }
    if (request.convert) {
        std::string error;
        // On failure the raw file stays, and the message names it, so the reading need not be
        // asked of the printer again.
        if (!ConvertPrintStreamFile(rawFile, request.path, request.model, &error)) {
            result.end = StreamedReadingResult::End::NotConverted;
            result.error = true;
            result.message = "Arquivo recebido, mas a conversão para texto falhou:\r\n" + error +
                             "\r\nO arquivo guarda a leitura como a impressora a enviou:\r\n" +
                             rawFile;
            return result;
        }
        // The raw stream was only on its way to the text.
        if (request.rawPath.empty()) {
            // The error code is ignored on purpose: the text is already in place, and a leftover
            // raw file does not make the reading a failure.
            std::error_code ec;
            std::filesystem::remove(Utf8Path(rawFile), ec);
        }
    }
    result.end = StreamedReadingResult::End::Received;
    result.message = kFileReceivedText;
    return result;
}

}  // namespace orbidex
