/*
 * Builds the request frames for the printer's fiscal memory and detail tape, sends them and
 * streams the answers into a ByteSink. A streamed operation checks its arguments, then holds the
 * link lock while it sends, polls for chunks and drains an abandoned stream; it frees the lock
 * before Finish shows any message. The loops handle time limits, cancelling and the CTS line.
 * DetailTapeAnswer and FiscalMemoryAnswer judge the bytes, keeping state between chunks because
 * headers, error replies and end markers may be split across them.
 */
#include "commands/downloads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "commands/transact.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "platform/system_error.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Counted in empty polls in a row, with 50 ms of sleep after each: 24000 polls are at least 20
// minutes of silence, and the 200 below at least 10 seconds, plus the time spent in the reads
// themselves.
constexpr int kDetailTapeEmptyPolls = 24000;
constexpr int kFiscalMemoryEmptyPolls = 200;
constexpr int kEmptyPollSleepMs = 50;

const char* const kCooRangeText =
    "Erro ao ler Fita Detalhe.\r\nVerifique se o intervalo do COO é válido.\r\n\n";
const char* const kCooDateRangeText =
    "Erro ao ler Fita Detalhe.\r\nVerifique se o intervalo do COO/Data é válido.\r\n\n";

// How a streamed operation ended; the message (if any) is shown after the link is free.
struct Outcome {
    bool ok = false;
    std::string message;
    DownloadEnd end = DownloadEnd::Running;
    bool warning = false;  // a cancelled reading is not an error
};

// Waiting for the rest of an error reply whose beginning already arrived.
constexpr int kErrorReplyEmptyPolls = 20;
// An abandoned stream is over once no chunk came for this long: a second, or the time a
// whole chunk takes at the line's speed (the reader hands over full chunks only).
uint64_t DrainQuietMs() {
    const int speed = App().Identity().speed;
    if (speed <= 0) return 1000;
    // Ten bits on the line for each byte, in milliseconds. At 9600 baud every 960 bytes of
    // kChunkSize count as one second.
    const uint64_t chunkMs = kChunkSize * 10 * 1000 / static_cast<uint64_t>(speed);
    // Never less than a second, so a fast line does not end the draining at a short pause.
    return std::max<uint64_t>(1000, chunkMs + 2 * static_cast<uint64_t>(ReadIntervalMs(speed)));
}

std::string KeptText(uint64_t bytes) {
    return "Leitura incompleta: " + std::to_string(bytes) +
           " bytes recebidos foram mantidos no arquivo.";
}

// The state of one streamed operation: silence, progress, cancellation and its end.
class Transfer {
  public:
    // The control may be null; the operation then runs without progress and cannot be cancelled.
    // Silence is counted from the start until the first byte comes.
    explicit Transfer(DownloadControl* control) : control_(control), start_(TickMs()) {
        lastByte_ = start_;
    }

    bool Cancelled() const { return control_ && control_->Cancelled(); }
    uint64_t Bytes() const { return bytes_; }

    // Payload bytes to the sink.
    bool Write(ByteSink& sink, const uint8_t* data, size_t length) {
        if (length == 0) return true;
        if (!sink.Write(data, length)) return false;
        // Counts only what the sink accepted, so the number told to the user in KeptText matches
        // what was handed to the file. Headers never get here.
        bytes_ += length;
        return true;
    }
    // Called for every chunk received, header or payload, since it measures whether the printer is
    // still sending.
    void Heard() { lastByte_ = TickMs(); }
    void Report(bool final = false) {
        if (!control_ || !control_->onProgress) return;
        DownloadProgress p;
        const uint64_t now = TickMs();
        p.bytes = bytes_;
        p.elapsedSeconds = static_cast<double>(now - start_) / 1000.0;
        // The average since the start, not the current speed: 5000 bytes after 2.5 s give 2000
        // bytes/s. The test avoids dividing by zero in the first report.
        p.bytesPerSecond =
            p.elapsedSeconds > 0 ? static_cast<double>(bytes_) / p.elapsedSeconds : 0;
        p.secondsSinceLastByte = static_cast<double>(now - lastByte_) / 1000.0;
        p.draining = draining_;
        p.drainedBytes = drained_;
        p.final = final;
        control_->onProgress(p);
    }

    Outcome Failure(DownloadEnd end, std::string message) const {
        Outcome o{false, std::move(message), end, false};
        return o;
    }
    Outcome LineDropped() const {
        return Failure(DownloadEnd::LineDropped,
                       "Comunicação com a impressora interrompida (impressora desligada ou cabo "
                       "desconectado).\r\n" +
                           KeptText(bytes_));
    }
    Outcome CancelledOutcome() const {
        // The last value marks it as a warning, so Finish shows a cancelled reading as such and
        // not as an error.
        Outcome o{false, "Leitura cancelada.\r\n" + KeptText(bytes_), DownloadEnd::Cancelled, true};
        return o;
    }
    Outcome WriteFailure(const ByteSink& sink) const {
        std::string text = "Erro ao gravar arquivo!";
        if (!sink.error().empty()) text += "\r\n" + sink.error();
        return Failure(DownloadEnd::WriteFailed, text);
    }

    // The printer goes on streaming after a download is abandoned: read the rest and throw it
    // away, up to the end marker or a quiet interval, so the next command is heard.
    void Drain() {
        // The caller must still hold the link lock, as this goes on reading into the shared
        // response buffer. The flag makes the reports show the drained count, kept apart from the
        // payload bytes.
        draining_ = true;
        uint8_t* area = App().ResponseBuffer;
        // No byte equals -1, so a single byte in the first drained chunk cannot pass for the
        // second half of an end marker; the quiet interval ends the draining then.
        int previous = -1;
        uint64_t quietSince = TickMs();
        const uint64_t quietMs = DrainQuietMs();
        Report();
        // StopDraining() lets the user give up the wait; without a control, the marker, the
        // silence or the CTS line ends it.
        while (!(control_ && control_->StopDraining())) {
            uint16_t n = ReceiveReply(area, WaitShort);
            if (n == 0) {
                // With CTS off the printer is gone or unplugged, so waiting out the quiet interval
                // would gain nothing.
                if (TickMs() - quietSince >= quietMs || !IsCtsOn()) break;
                Report();
                continue;
            }
            drained_ += n;
            quietSince = TickMs();
            lastByte_ = quietSince;
            Report();
            if (ChunkEndsStream(previous, area, n)) break;
            previous = area[n - 1];
        }
        draining_ = false;
    }

  private:
    DownloadControl* control_;
    uint64_t start_;
    uint64_t lastByte_;
    uint64_t bytes_ = 0;
    uint64_t drained_ = 0;
    bool draining_ = false;
};

// The order matters: the final report ends the progress line, the end is recorded, and only then
// comes the message. Callers must have released the link lock, since a dialog may stay open for
// long.
bool Finish(Transfer* transfer, DownloadControl* control, const Outcome& outcome) {
    if (transfer) transfer->Report(true);
    if (control) control->SetEnd(outcome.ok ? DownloadEnd::Completed : outcome.end);
    if (!outcome.message.empty()) {
        if (outcome.warning)
            ShowWarning(outcome.message, DialogIcon::Warning);
        else
            ShowError(outcome.message);
    }
    return outcome.ok;
}

// Records the end and passes Execute an empty frame, as PrintDetailTape does, so refused arguments
// take the same path for all requests.
bool BadRequest(DownloadControl* control) {
    if (control) control->SetEnd(DownloadEnd::BadRequest);
    return Execute(std::nullopt);
}

// The width must match exactly, since the frame fields have a fixed size: "123" fails for width 6.
bool Digits(std::string_view text, size_t width) {
    return text.size() == width &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Could `gathered` still grow into an error reply (':' and digits so far)?
bool ErrorReplyPrefix(const std::string& gathered) {
    // Looks at the colon and up to five digits after it. ":00" may still become an error reply,
    // ":0x" cannot, and bytes from index 6 on are not examined.
    if (gathered.empty() || gathered[0] != ':') return false;
    for (size_t i = 1; i < gathered.size() && i < 6; ++i)
        if (gathered[i] < '0' || gathered[i] > '9') return false;
    return true;
}

// One request's streamed answer, with the link held after the frame was sent.
Outcome ChunkLoop(std::string_view subRegister, ByteSink& sink, int& emptyPolls,
                  Transfer& transfer, const std::string& noDataNote) {
    // A new answer for each request, so every document's header is checked afresh. The emptyPolls
    // counter comes from the caller instead and carries over between requests.
    DetailTapeAnswer answer(subRegister, noDataNote);
    uint8_t* area = App().ResponseBuffer;
    int refusalPolls = 0;
    const PayloadWriter write = [&](const uint8_t* data, size_t n) {
        return transfer.Write(sink, data, n);
    };
    for (;;) {
        // Cancelling takes effect between chunks, so a chunk already received has been written in
        // full.
        if (transfer.Cancelled()) return transfer.CancelledOutcome();
        uint16_t length = ReceiveReply(area, WaitShort);
        if (length == 0) {
            // Once the start of an error reply is there, the rest gets 20 empty polls, about a
            // second of sleep, instead of the long limit. The refusal is then reported even
            // without a complete code.
            if (answer.AwaitingErrorCode() && ++refusalPolls > kErrorReplyEmptyPolls)
                return transfer.Failure(DownloadEnd::Refused, answer.RefusalText());
            if (++emptyPolls > kDetailTapeEmptyPolls) {
                return transfer.Failure(DownloadEnd::Timeout, "Erro ao ler Fita Detalhe (TIMEOUT)");
            }
            SleepMs(kEmptyPollSleepMs);
            // Tested only after an empty read, so bytes that arrived before the cable was pulled
            // are still taken.
            if (!IsCtsOn()) return transfer.LineDropped();
            transfer.Report();
            continue;
        }
        transfer.Heard();
        // Any chunk starts the count again, so the time limit applies to silence and not to the
        // length of the whole transfer.
        emptyPolls = 0;
        switch (answer.Add(area, length, write)) {
            case StreamStep::More:
                break;
            case StreamStep::Ended:
                transfer.Report();
                return {true, {}, DownloadEnd::Completed};
            case StreamStep::Refused:
                return transfer.Failure(DownloadEnd::Refused, answer.RefusalText());
            case StreamStep::WriteFailed:
                return transfer.WriteFailure(sink);
        }
        transfer.Report();
    }
}

// Expects the link lock to be held, because it fills the shared command buffer and then reads from
// the shared response buffer.
Outcome SendAndStream(const Frame& frame, std::string_view subRegister, ByteSink& sink,
                      int& emptyPolls, Transfer& transfer, const std::string& noDataNote = {}) {
    std::memcpy(App().CommandBuffer, frame.data(), frame.size());
    SendFrame(App().CommandBuffer, frame.size());
    Outcome outcome = ChunkLoop(subRegister, sink, emptyPolls, transfer, noDataNote);
    // In these two cases the printer is still sending and nobody wants the rest. The other ends
    // follow a finished answer, a refusal, a long silence or a dropped line.
    if (outcome.end == DownloadEnd::Cancelled || outcome.end == DownloadEnd::WriteFailed)
        transfer.Drain();
    return outcome;
}

}  // namespace

// ---- FileSink

std::optional<FileSink> FileSink::Create(const std::string& path, std::string* error) {
    // The download goes into a file beside the target, which it replaces only once bytes came;
    // opening refuses a target that is not a regular file.
    auto file = std::make_unique<AtomicFileWriter>(path, ".parcial-");
    // Opening fails here, before anything is asked of the printer, so the caller can report the
    // path without starting a download.
    if (!file->Open()) {
        if (error) *error = file->Error();
        return std::nullopt;
    }
    return FileSink(std::move(file), path);
}

FileSink::FileSink(FileSink&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      written_(other.written_),
      placed_(other.placed_),
      error_(std::move(other.error_)) {}

FileSink::~FileSink() = default;  // an uncommitted temporary file is removed

bool FileSink::Write(const uint8_t* data, size_t length) {
    // Close() moves the writer out, so a write after it fails with a reason instead of reaching a
    // null pointer.
    if (!file_) {
        error_ = "arquivo fechado";
        return false;
    }
    if (!file_->Write(data, length)) {
        error_ = file_->Reason();
        return false;
    }
    written_ += length;
    return true;
}

bool FileSink::Close() {
    // A repeated Close() does nothing and gives the same answer as before, because a failure
    // leaves its text in error_.
    if (!file_) return error_.empty();
    // Owned locally from here on, so each return below destroys the writer and a temporary file
    // that was not committed goes with it.
    std::unique_ptr<AtomicFileWriter> file = std::move(file_);
    // Nothing arrived (a refusal, an empty range): the target stays as it was.
    if (written_ == 0) return error_.empty();
    // What arrived takes the target's place, a partial reading too; a file that could not be
    // flushed is removed, so the old file is not replaced by a damaged one.
    if (!file->Commit()) {
        error_ = file->Reason();
        return false;
    }
    // Set only after a successful commit. A Close() that had nothing to write also returns true,
    // so callers need this flag to tell the two apart.
    placed_ = true;
    return true;
}

// ---- DocumentFilter

const std::array<const char*, 18> DocumentFilter::kCaptions = {"Redução Z",
                                                               "Leitura X",
                                                               "Cupom Fiscal",
                                                               "CF Bilhete Pass.",
                                                               "Cupom Adicional",
                                                               "CF Cancelamento",
                                                               "CCD",
                                                               "Via Adic. CCD",
                                                               "",
                                                               "Reimpr. CCD",
                                                               "Estorno CCD",
                                                               "Cupom Não Fiscal",
                                                               "CNF Cancelamento",
                                                               "Sangria",
                                                               "Suprimento",
                                                               "Estorno pagamento",
                                                               "Relatório Gerencial",
                                                               "Leitura Mem. Fiscal"};

// Parallel to kCaptions: index i is document position i + 1 in both. Index 8 is empty because
// position 9 is unused, and it must stay so that later positions keep their numbers.
const std::array<const char*, 18> DocumentFilter::kNames = {
    "rz",       "lx",      "cf",         "cfbp",        "cf-adic",     "cf-canc",
    "ccd",      "ccd-via", "",           "ccd-reimpr",  "ccd-estorno", "cnf",
    "cnf-canc", "sangria", "suprimento", "estorno-pag", "rg",          "lmf"};

// Marks sales, cancellations, cash movements and management reports. Left unmarked are positions
// 1, 2, 5, 8, 10, 11 and 18, for example "rz", "lx" and "lmf".
DocumentFilter DocumentFilter::Initial() {
    DocumentFilter filter;
    for (int position : {3, 4, 6, 7, 12, 13, 14, 15, 16, 17}) filter.Set(position, true);
    return filter;
}

void DocumentFilter::Set(int position, bool on) {
    // Positions count from 1. One outside the range or the unused 9 is ignored, so the flag text
    // cannot be written out of bounds.
    if (position < 1 || position > 18 || position == 9) return;
    flags[static_cast<size_t>(position - 1)] = on ? '1' : '0';
}

// Takes names from kNames or captions, matched exactly, with no trimming and no change of case.
// "cf,,sangria" marks positions 3 and 14; empty parts are skipped and repeats do no harm. The
// first unknown name goes to bad and refuses the whole list.
std::optional<DocumentFilter> DocumentFilter::FromNames(std::string_view names, std::string* bad) {
    DocumentFilter filter;
    while (!names.empty()) {
        size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        if (name.empty()) continue;
        int found = 0;
        for (int i = 0; i < 18 && !found; ++i) {
            if (i == 8) continue;
            if (name == kNames[static_cast<size_t>(i)] ||
                name == kCaptions[static_cast<size_t>(i)]) {
                found = i + 1;
            }
        }
        if (!found) {
            if (bad) *bad = std::string(name);
            return std::nullopt;
        }
        filter.Set(found, true);
    }
    return filter;
}

// Lists the marked captions only when some type is left out. The result is empty when all are
// marked, and also when none is, so FilterLeftOutNote adds no note in either case.
std::string DocumentFilter::MarkedWhenFiltering() const {
    std::string marked;
    int left = 0;
    for (int position = 1; position <= 18; ++position) {
        const char* name = kCaptions[static_cast<size_t>(position - 1)];
        if (*name == '\0') continue;
        if (Includes(position))
            marked += (marked.empty() ? "" : ", ") + std::string(name);
        else
            ++left;
    }
    return left == 0 ? std::string() : marked;
}

std::string FilterLeftOutNote(const DocumentFilter& filter) {
    const std::string marked = filter.MarkedWhenFiltering();
    if (marked.empty()) return {};
    return "Só foram pedidos os tipos marcados em \"Filtros de Leitura da MFD\" (" + marked +
           "): os outros tipos ficaram de fora pelo filtro; marque-os para lê-los.";
}

std::string FiscalMemoryNoDataNote(std::string_view start, std::string_view end) {
    if (start.size() != 6 || end.size() != 6) return {};
    // A date starts with its day, which is never 00, so two leading zeros mean a CRZ. "000123" is
    // shown as 0123, while "010224" is shown as 01/02/24.
    if (start.substr(0, 2) == "00") {
        return "A memória fiscal não tem redução Z gravada do CRZ " + std::string(start.substr(2)) +
               " ao " + std::string(end.substr(2)) + ".";
    }
    const auto date = [](std::string_view d) {
        return std::string(d.substr(0, 2)) + "/" + std::string(d.substr(2, 2)) + "/" +
               std::string(d.substr(4, 2));
    };
    return "A memória fiscal não tem registro de " + date(start) + " a " + date(end) + ".";
}

// ---- headers and end rules

std::array<uint8_t, 10> DownloadHeader(std::string_view subRegister) {
    std::array<uint8_t, 10> header{0x3A, 0xC9, 0, 0, 0, '0', '0', '0', 0x0D, 0};
    for (size_t i = 0; i < 3 && i < subRegister.size(); ++i) {
        header[2 + i] = static_cast<uint8_t>(subRegister[i]);
    }
    // The check byte is the XOR of the nine bytes before it. For "022" these are 3A C9 30 32 32 30
    // 30 30 0D, which give FE.
    uint8_t check = 0;
    for (size_t i = 0; i < 9; ++i) check ^= header[i];
    header[9] = check;
    return header;
}

// Only the last two bytes of a chunk count, so the same pair in the middle of the data does not
// end the stream. For a chunk of one byte the caller supplies the last byte of the chunk before,
// which is why both answers and Drain remember it.
bool ChunkEndsStream(int previous, const uint8_t* chunk, size_t length) {
    if (length >= 2)
        return chunk[length - 2] == kEndMarker[0] && chunk[length - 1] == kEndMarker[1];
    return length == 1 && previous == kEndMarker[0] && chunk[0] == kEndMarker[1];
}

std::optional<std::string> StreamErrorCode(const uint8_t* reply, size_t length) {
    // Nine bytes are required although the code ends at index 5, so a reply cut short is not
    // judged early.
    if (length < 9 || reply[0] != ':') return std::nullopt;
    for (size_t i = 1; i < 6; ++i)
        if (reply[i] < '0' || reply[i] > '9') return std::nullopt;
    // The code is the last three of the five digits: ":00022" gives "022". "000" means success and
    // counts as no error.
    std::string code(reinterpret_cast<const char*>(reply) + 3, 3);
    if (code == "000") return std::nullopt;
    return code;
}

// ---- the answers chunk by chunk

DetailTapeAnswer::DetailTapeAnswer(std::string_view subRegister, std::string noDataNote)
    : header_(DownloadHeader(subRegister)),
      subRegister_(subRegister),
      noDataNote_(std::move(noDataNote)) {}

// True while a refusal has begun, still looks like an error reply and is shorter than the nine
// bytes StreamErrorCode needs. ChunkLoop uses it to choose the short wait.
bool DetailTapeAnswer::AwaitingErrorCode() const {
    return refusing_ && gathered_.size() < 9 && ErrorReplyPrefix(gathered_);
}

std::string DetailTapeAnswer::RefusalText() const {
    // Only the filtered request "024" can select by date, so only its text mentions one.
    std::string text = subRegister_ == "024" ? kCooDateRangeText : kCooRangeText;
    auto code =
        StreamErrorCode(reinterpret_cast<const uint8_t*>(gathered_.data()), gathered_.size());
    if (code) text += "Erro da impressora: " + *code + " " + ErrorDescription(*code);
    // An absent code does not compare equal to "022", so the note about missing data is added only
    // when the printer sent that code.
    if (code == "022" && !noDataNote_.empty()) text += "\r\n" + noDataNote_;
    return text;
}

StreamStep DetailTapeAnswer::Add(const uint8_t* chunk, size_t length, const PayloadWriter& write) {
    if (length == 0) return StreamStep::More;
    size_t from = 0;
    if (inHeader_) {
        // While refusing, everything is kept to read the error code from.
        from = refusing_ ? length : std::min(length, header_.size() - gathered_.size());
        gathered_.append(reinterpret_cast<const char*>(chunk), from);
        // Compares as much as has arrived, so a refusal is seen at its first wrong byte. An error
        // reply shares the colon with the header but has a digit where the header has 0xC9.
        const size_t compared = std::min(gathered_.size(), header_.size());
        if (refusing_ || !std::equal(header_.begin(), header_.begin() + static_cast<long>(compared),
                                     reinterpret_cast<const uint8_t*>(gathered_.data()))) {
            refusing_ = true;
            // The chunks that follow come back through this branch until the code is complete or
            // the bytes stop looking like an error reply.
            return AwaitingErrorCode() ? StreamStep::More : StreamStep::Refused;
        }
        if (gathered_.size() < header_.size()) return StreamStep::More;
        inHeader_ = false;
    }
    // What follows the header in the same chunk is already payload: with 4 header bytes gathered
    // before, a chunk of 16 gives 6 to the header and 10 to the file.
    const uint8_t* data = chunk + from;
    const size_t n = length - from;
    if (n == 0) return StreamStep::More;
    // Written before the end test, so on the detail tape the end marker goes into the file with
    // the data. FiscalMemoryAnswer removes it.
    if (!write(data, n)) return StreamStep::WriteFailed;
    if (ChunkEndsStream(previous_, data, n)) return StreamStep::Ended;
    previous_ = data[n - 1];
    return StreamStep::More;
}

StreamStep FiscalMemoryAnswer::Add(const uint8_t* chunk, size_t length,
                                   const PayloadWriter& write) {
    if (length == 0) return StreamStep::More;
    // Tested on the whole chunk before the header is taken off, because a short answer can end
    // inside the header.
    const bool ended = ChunkEndsStream(previous_, chunk, length);
    previous_ = chunk[length - 1];
    size_t from = 0;
    if (header_.size() < kFiscalMemoryHeaderSize) {
        from = std::min(length, kFiscalMemoryHeaderSize - header_.size());
        header_.append(reinterpret_cast<const char*>(chunk), from);
        // Tried each time the header grows, so a refusal is recognised from nine bytes on without
        // waiting for a full header that would never come.
        if (StreamErrorCode(reinterpret_cast<const uint8_t*>(header_.data()), header_.size())) {
            // Zero-filled, so ErrorMessage gets a buffer of the usual size with nothing left over
            // from an earlier reply behind the gathered bytes.
            uint8_t reply[kResponseBufferSize] = {};
            std::memcpy(reply, header_.data(), std::min(header_.size(), sizeof reply));
            refusal_ = ErrorMessage(reply, true);
            if (std::memcmp(reply + 3, "022", 3) == 0 && !noDataNote_.empty())
                refusal_ += "\r\n\n" + noDataNote_;
            return StreamStep::Refused;
        }
        // A whole answer shorter than the header: nothing in the range, nothing to write.
        if (ended && header_.size() < kFiscalMemoryHeaderSize) return StreamStep::Ended;
    }
    // The end marker never reaches the file: the last two bytes of the stream, or a CR alone
    // after a chunk that ended with 0xFF (held back until then).
    size_t to = length;
    if (ended) to = length >= 2 ? length - 2 : 0;
    // Needed when part of the marker falls in the header: in a chunk of 23 bytes with 22 of
    // header, to would be 21 and from 22. Nothing is written then, and to - from cannot wrap
    // around.
    if (to < from) to = from;
    // The byte held back from the last chunk turned out to be data, so it goes out ahead of this
    // one. It is dropped only when this chunk is the lone second byte of the marker.
    if (heldFf_ && !(ended && length == 1)) {
        const uint8_t ff = kEndMarker[0];
        if (!write(&ff, 1)) return StreamStep::WriteFailed;
    }
    heldFf_ = false;
    // A last 0xFF may be the first half of the marker, so it waits for the next chunk. "41 FF"
    // then "0D" writes just 41; "41 FF" then "42" writes 41, FF and 42.
    if (!ended && to > from && chunk[to - 1] == kEndMarker[0]) {
        heldFf_ = true;
        --to;
    }
    if (to > from && !write(chunk + from, to - from)) return StreamStep::WriteFailed;
    return ended ? StreamStep::Ended : StreamStep::More;
}

// ---- frames

std::optional<Frame> ReadFiscalMemoryFrame(char kind, std::string_view start,
                                           std::string_view end) {
    // The kind is one of four digits, and both limits have six digits whether they are dates or
    // counters. Their order is left for the printer to judge.
    if (kind < '0' || kind > '3' || !Digits(start, 6) || !Digits(end, 6)) return std::nullopt;
    return FrameWriter(Cmd::ReadFiscalMemory)
        .Byte(static_cast<uint8_t>(kind))
        .Bytes(start)
        .Bytes(end)
        .Finish();
}

std::optional<Frame> PrintDetailTapeFrame(char selector, std::string_view start,
                                          std::string_view end) {
    if ((selector != '1' && selector != '2') || !Digits(start, 6) || !Digits(end, 6)) {
        return std::nullopt;
    }
    return FrameWriter(Cmd::PrintDetailTape)
        .Byte(static_cast<uint8_t>(selector))
        .Bytes(start)
        .Bytes(end)
        .Finish();
}

std::optional<Frame> DownloadByCooFrame(int coo) {
    return FrameWriter(Cmd::Download).Bytes("022").Number(coo, 6).Finish();
}

std::optional<Frame> DownloadByRangeFrame(std::string_view start, std::string_view end) {
    if (!Digits(start, 6) || !Digits(end, 6)) return std::nullopt;
    return FrameWriter(Cmd::Download).Bytes("023").Bytes(start).Bytes(end).Finish();
}

std::optional<Frame> DownloadFilteredFrame(std::string_view start, std::string_view end,
                                           char selector, const DocumentFilter& filter) {
    if ((selector != '1' && selector != '2') || !Digits(start, 6) || !Digits(end, 6)) {
        return std::nullopt;
    }
    return FrameWriter(Cmd::Download)
        .Bytes("024")
        .Bytes(start)
        .Bytes(end)
        .Byte('1')
        .Byte(static_cast<uint8_t>(selector))
        .Bytes(filter.Text())
        .Finish();
}

// ---- operations

namespace {

// The streamed fiscal-memory reading, with the link held after the frame was sent: the 22-byte
// header gathered across chunks and dropped, an error reply recognised at once, the end
// marker dropped wherever the chunks split it, silence counted from the last byte.
Outcome FiscalMemoryStream(ByteSink& sink, Transfer& transfer, const std::string& noDataNote) {
    FiscalMemoryAnswer answer(noDataNote);
    uint8_t* area = App().ResponseBuffer;
    int emptyPolls = 0;
    const PayloadWriter write = [&](const uint8_t* data, size_t n) {
        return transfer.Write(sink, data, n);
    };
    for (;;) {
        if (transfer.Cancelled()) return transfer.CancelledOutcome();
        size_t length = ReceiveReply(area, WaitShort);
        if (length == 0) {
            // The limit is much shorter than for the detail tape: the 201st empty poll in a row
            // gives up.
            if (++emptyPolls > kFiscalMemoryEmptyPolls) {
                return transfer.Failure(DownloadEnd::Timeout,
                                        "Erro ao ler Memória Fiscal (TIMEOUT)");
            }
            SleepMs(kEmptyPollSleepMs);
            if (!IsCtsOn()) return transfer.LineDropped();
            transfer.Report();
            continue;
        }
        transfer.Heard();
        emptyPolls = 0;
        const StreamStep step = answer.Add(area, length, write);
        // Reported after Add, so the count includes this chunk, and before the switch, so the last
        // chunk is shown too.
        transfer.Report();
        switch (step) {
            case StreamStep::More:
                break;
            case StreamStep::Ended:
                return {true, {}, DownloadEnd::Completed};
            case StreamStep::Refused:
                return transfer.Failure(DownloadEnd::Refused, answer.RefusalText());
            case StreamStep::WriteFailed:
                return transfer.WriteFailure(sink);
        }
    }
}

}  // namespace

bool ReadFiscalMemory(char kind, std::string_view start, std::string_view end, ByteSink* sink,
                      DownloadControl* control) {
    auto frame = ReadFiscalMemoryFrame(kind, start, end);
    // Kinds '0' and '1' stream into the sink, which must then be given. The other two get a single
    // reply and never touch it.
    bool toFile = kind == '0' || kind == '1';
    if (!frame || (toFile && !sink)) return BadRequest(control);
    const std::string noDataNote = FiscalMemoryNoDataNote(start, end);
    if (!toFile) {
        const Reply reply = Transact(*frame);
        // "No data" said with what the fiscal memory lacks.
        const bool noData =
            reply.length != 0 && std::memcmp(reply.bytes.data() + 3, "022", 3) == 0;
        const bool ok =
            CheckReply(reply.length, reply.bytes.data(), true, noData ? noDataNote : "");
        if (control) control->SetEnd(ok ? DownloadEnd::Completed : DownloadEnd::Refused);
        return ok;
    }

    Transfer transfer(control);
    Outcome outcome;
    {
        // Held from sending until the draining is over, so no other command can mix with the
        // stream, and released before Finish.
        auto lock = LockLink();
        std::memcpy(App().CommandBuffer, frame->data(), frame->size());
        SendFrame(App().CommandBuffer, frame->size());
        outcome = FiscalMemoryStream(*sink, transfer, noDataNote);
        if (outcome.end == DownloadEnd::Cancelled || outcome.end == DownloadEnd::WriteFailed)
            transfer.Drain();
    }
    return Finish(&transfer, control, outcome);
}

bool PrintDetailTape(char selector, std::string_view start, std::string_view end) {
    auto frame = PrintDetailTapeFrame(selector, start, end);
    if (!frame) return Execute(frame);
    Reply reply;
    {
        auto lock = LockLink();
        AppState& app = App();
        std::memcpy(app.CommandBuffer, frame->data(), frame->size());
        SendFrame(app.CommandBuffer, frame->size());
        // The first reply may take long: 2 s, one normal read, then up to 13 further reads 5 s
        // apart, so at least 67 s pass before the failure is reported.
        SleepMs(2000);
        reply.length = ReceiveReply(app.ResponseBuffer, WaitNormal);
        for (int retry = 0; retry < 13 && reply.length == 0; ++retry) {
            SleepMs(5000);
            reply.length = ReceiveReply(app.ResponseBuffer, WaitShort);
        }
        // Copied while the lock is held, because another command may overwrite the shared buffer
        // as soon as it is released.
        std::memcpy(reply.bytes.data(), app.ResponseBuffer, reply.bytes.size());
    }
    if (reply.length == 0) {
        ShowError(
            "Erro ao executar Impressão de Fita Detalhe!\r\n"
            "(Verifique se ajuste do relógio foi realizado)\r\n");
        return false;
    }
    return CheckReply(reply.length, reply.bytes.data(), true);
}

DetailTapeVariant ChooseDetailTapeVariant(int model, int firmwareVersion) {
    switch (DetailTapeFormFor(model, firmwareVersion)) {
        case DetailTapeForm::ByCoo:
            return DetailTapeVariant::ByCoo;
        case DetailTapeForm::ByRange:
            return DetailTapeVariant::ByRange;
        case DetailTapeForm::Filtered:
            break;
    }
    // Filtered is also the result for a form that no case names.
    return DetailTapeVariant::Filtered;
}

bool DownloadByCoo(std::string_view start, std::string_view end, ByteSink& sink,
                   DownloadControl* control) {
    if (!Digits(start, 6) || !Digits(end, 6)) return BadRequest(control);
    // Both texts have six digits, so stoi neither throws nor overflows.
    int first = std::stoi(std::string(start));
    int last = std::stoi(std::string(end));
    Transfer transfer(control);
    // Starts as completed because the loop does not run when the first number is above the last;
    // that request ends well with no bytes.
    Outcome outcome{true, {}, DownloadEnd::Completed};
    {
        auto lock = LockLink();
        // One counter for the whole range: empty polls from one document count on into the next
        // until a chunk arrives.
        int emptyPolls = 0;
        // One request for each number, all into the same sink and under one lock. The first that
        // fails ends the loop, and its outcome is the one reported.
        for (int coo = first; coo <= last && outcome.ok; ++coo) {
            outcome = SendAndStream(*DownloadByCooFrame(coo), "022", sink, emptyPolls, transfer);
        }
    }
    return Finish(&transfer, control, outcome);
}

bool DownloadByRange(std::string_view start, std::string_view end, ByteSink& sink,
                     DownloadControl* control) {
    auto frame = DownloadByRangeFrame(start, end);
    if (!frame) return BadRequest(control);
    Transfer transfer(control);
    Outcome outcome;
    {
        auto lock = LockLink();
        int emptyPolls = 0;
        outcome = SendAndStream(*frame, "023", sink, emptyPolls, transfer);
    }
    return Finish(&transfer, control, outcome);
}

bool DownloadFiltered(std::string_view start, std::string_view end, ByteSink& sink, char selector,
                      const DocumentFilter& filter, DownloadControl* control) {
    auto frame = DownloadFilteredFrame(start, end, selector, filter);
    if (!frame) return BadRequest(control);
    Transfer transfer(control);
    Outcome outcome;
    {
        auto lock = LockLink();
        int emptyPolls = 0;
        // A filter that leaves types out may be why there is nothing to send.
        outcome =
            SendAndStream(*frame, "024", sink, emptyPolls, transfer, FilterLeftOutNote(filter));
    }
    return Finish(&transfer, control, outcome);
}

bool DownloadDetailTape(char selector, std::string_view start, std::string_view end,
                        const DocumentFilter& filter, ByteSink& sink, DownloadControl* control) {
    // The connected printer decides which request is used. The selector and the filter matter only
    // to the filtered one; the two older forms drop them without a message.
    switch (ChooseDetailTapeVariant(App().PrinterModel.load(), App().FirmwareVersion.load())) {
        case DetailTapeVariant::ByCoo:
            return DownloadByCoo(start, end, sink, control);
        case DetailTapeVariant::ByRange:
            return DownloadByRange(start, end, sink, control);
        case DetailTapeVariant::Filtered:
            break;
    }
    return DownloadFiltered(start, end, sink, selector, filter, control);
}

}  // namespace orbidex
