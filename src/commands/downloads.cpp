#include "commands/downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "commands/transact.h"
#include "link/error_report.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/encoding.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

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
};

Outcome WriteFailure(const ByteSink& sink) {
    std::string text = "Erro ao gravar arquivo!";
    if (!sink.error().empty()) text += "\r\n" + sink.error();
    return {false, text};
}

bool Finish(const Outcome& outcome) {
    if (!outcome.message.empty()) ShowError(outcome.message);
    return outcome.ok;
}

bool Digits(std::string_view text, size_t width) {
    return text.size() == width &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One request's streamed answer: header check on the first chunk, then chunks to the sink
// until the variant's end. Called with the link held, after the frame was sent.
Outcome ChunkLoop(std::string_view subRegister, ByteSink& sink, int& emptyPolls) {
    const auto header = DownloadHeader(subRegister);
    uint8_t* area = App().ResponseBuffer;
    bool first = true;
    for (;;) {
        uint16_t length = ReceiveReply(area, WaitShort);
        if (length == 0) {
            if (++emptyPolls > kDetailTapeEmptyPolls) {
                return {false, "Erro ao ler Fita Detalhe (TIMEOUT)"};
            }
            SleepMs(kEmptyPollSleepMs);
            if (!IsCtsOn()) return {false, {}};
            continue;
        }
        if (first) {
            if (length < header.size() || !std::equal(header.begin(), header.end(), area)) {
                return {false, subRegister == "024" ? kCooDateRangeText : kCooRangeText};
            }
            if (length > header.size() &&
                !sink.Write(area + header.size(), length - header.size())) {
                return WriteFailure(sink);
            }
            first = false;
            continue;
        }
        if (!sink.Write(area, length)) return WriteFailure(sink);
        emptyPolls = 0;
        if (ChunkEndsDetailTape(subRegister, area, length)) return {true, {}};
    }
}

Outcome SendAndStream(const Frame& frame, std::string_view subRegister, ByteSink& sink,
                      int& emptyPolls) {
    std::memcpy(App().CommandBuffer, frame.data(), frame.size());
    SendFrame(App().CommandBuffer, frame.size());
    return ChunkLoop(subRegister, sink, emptyPolls);
}

}  // namespace

// ---- FileSink

std::optional<FileSink> FileSink::Create(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return FileSink(fd);
}

FileSink::FileSink(FileSink&& other) noexcept
    : fd_(other.fd_), written_(other.written_), error_(std::move(other.error_)) {
    other.fd_ = -1;
}

FileSink::~FileSink() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileSink::Write(const uint8_t* data, size_t length) {
    if (fd_ < 0) {
        error_ = "arquivo fechado";
        return false;
    }
    while (length > 0) {
        ssize_t n = ::write(fd_, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? std::strerror(errno) : "nada gravado";
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
    return true;
}

bool FileSink::Close() {
    if (fd_ < 0) return error_.empty();
    bool ok = ::fsync(fd_) == 0 || errno == EINVAL;
    if (!ok) error_ = std::strerror(errno);
    if (::close(fd_) != 0 && ok) {
        ok = false;
        error_ = std::strerror(errno);
    }
    fd_ = -1;
    return ok;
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

const std::array<const char*, 18> DocumentFilter::kNames = {
    "rz",       "lx",      "cf",         "cfbp",        "cf-adic",     "cf-canc",
    "ccd",      "ccd-via", "",           "ccd-reimpr",  "ccd-estorno", "cnf",
    "cnf-canc", "sangria", "suprimento", "estorno-pag", "rg",          "lmf"};

DocumentFilter DocumentFilter::Initial() {
    DocumentFilter filter;
    for (int position : {3, 4, 6, 7, 12, 13, 14, 15, 16, 17}) filter.Set(position, true);
    return filter;
}

void DocumentFilter::Set(int position, bool on) {
    if (position < 1 || position > 18 || position == 9) return;
    flags[static_cast<size_t>(position - 1)] = on ? '1' : '0';
}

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

// ---- headers and end rules

std::array<uint8_t, 10> DownloadHeader(std::string_view subRegister) {
    std::array<uint8_t, 10> header{0x3A, 0xC9, 0, 0, 0, '0', '0', '0', 0x0D, 0};
    for (size_t i = 0; i < 3 && i < subRegister.size(); ++i) {
        header[2 + i] = static_cast<uint8_t>(subRegister[i]);
    }
    uint8_t check = 0;
    for (size_t i = 0; i < 9; ++i) check ^= header[i];
    header[9] = check;
    return header;
}

bool ChunkEndsDetailTape(std::string_view subRegister, const uint8_t* chunk, size_t length) {
    if (subRegister == "022") {
        return length >= 2 && chunk[0] == kEndMarker[0] && chunk[1] == kEndMarker[1];
    }
    // Only the first 0xFF of the chunk is examined.
    const uint8_t* ff = std::find(chunk, chunk + length, 0xFF);
    return ff + 1 < chunk + length && ff[1] == 0x0D;
}

// ---- frames

std::optional<Frame> ReadFiscalMemoryFrame(char kind, std::string_view start,
                                           std::string_view end) {
    if (kind < '0' || kind > '3' || !Digits(start, 6) || !Digits(end, 6)) return std::nullopt;
    return FrameWriter(FS, 'F', 233)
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
    return FrameWriter(FS, 'M', 210)
        .Byte(static_cast<uint8_t>(selector))
        .Bytes(start)
        .Bytes(end)
        .Finish();
}

std::optional<Frame> DownloadByCooFrame(int coo) {
    return FrameWriter(FS, 'R', 201).Bytes("022").Number(coo, 6).Finish();
}

std::optional<Frame> DownloadByRangeFrame(std::string_view start, std::string_view end) {
    if (!Digits(start, 6) || !Digits(end, 6)) return std::nullopt;
    return FrameWriter(FS, 'R', 201).Bytes("023").Bytes(start).Bytes(end).Finish();
}

std::optional<Frame> DownloadFilteredFrame(std::string_view start, std::string_view end,
                                           char selector, const DocumentFilter& filter) {
    if ((selector != '1' && selector != '2') || !Digits(start, 6) || !Digits(end, 6)) {
        return std::nullopt;
    }
    return FrameWriter(FS, 'R', 201)
        .Bytes("024")
        .Bytes(start)
        .Bytes(end)
        .Byte('1')
        .Byte(static_cast<uint8_t>(selector))
        .Bytes(filter.Text())
        .Finish();
}

// ---- operations

bool ReadFiscalMemory(char kind, std::string_view start, std::string_view end, ByteSink* sink) {
    auto frame = ReadFiscalMemoryFrame(kind, start, end);
    bool toFile = kind == '0' || kind == '1';
    if (!frame || (toFile && !sink)) return Execute(std::nullopt);
    if (!toFile) return Execute(frame);

    Outcome outcome;
    {
        auto lock = LockLink();
        uint8_t* area = App().ResponseBuffer;
        std::memcpy(App().CommandBuffer, frame->data(), frame->size());
        SendFrame(App().CommandBuffer, frame->size());
        int emptyPolls = 0;
        bool first = true;
        for (;;) {
            size_t length = ReceiveReply(area, WaitShort);
            if (length == 0) {
                // Silence is counted over the whole transfer, never reset by data.
                if (++emptyPolls > kFiscalMemoryEmptyPolls) {
                    outcome = {false, "Erro ao ler Memória Fiscal (TIMEOUT)"};
                    break;
                }
                SleepMs(kEmptyPollSleepMs);
                if (!IsCtsOn()) break;
                continue;
            }
            bool ended = length >= 2 && area[length - 2] == kEndMarker[0] &&
                         area[length - 1] == kEndMarker[1];
            if (ended) length -= 2;
            size_t from = first ? std::min(length, kFiscalMemoryHeaderSize) : 0;
            first = false;
            if (length > from && !sink->Write(area + from, length - from)) {
                outcome = WriteFailure(*sink);
                break;
            }
            if (ended) {
                outcome.ok = true;
                break;
            }
        }
    }
    return Finish(outcome);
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
        SleepMs(2000);
        reply.length = ReceiveReply(app.ResponseBuffer, WaitNormal);
        for (int retry = 0; retry < 13 && reply.length == 0; ++retry) {
            SleepMs(5000);
            reply.length = ReceiveReply(app.ResponseBuffer, WaitShort);
        }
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
    if (IsOlderPair(model)) {
        if (firmwareVersion == 10000) return DetailTapeVariant::ByCoo;
        if (firmwareVersion == 10100 || firmwareVersion == 10200) {
            return DetailTapeVariant::ByRange;
        }
    }
    return DetailTapeVariant::Filtered;
}

bool DownloadByCoo(std::string_view start, std::string_view end, ByteSink& sink) {
    if (!Digits(start, 6) || !Digits(end, 6)) return Execute(std::nullopt);
    int first = std::stoi(std::string(start));
    int last = std::stoi(std::string(end));
    Outcome outcome{true, {}};
    {
        auto lock = LockLink();
        int emptyPolls = 0;
        for (int coo = first; coo <= last && outcome.ok; ++coo) {
            outcome = SendAndStream(*DownloadByCooFrame(coo), "022", sink, emptyPolls);
        }
    }
    return Finish(outcome);
}

bool DownloadByRange(std::string_view start, std::string_view end, ByteSink& sink) {
    auto frame = DownloadByRangeFrame(start, end);
    if (!frame) return Execute(frame);
    Outcome outcome;
    {
        auto lock = LockLink();
        int emptyPolls = 0;
        outcome = SendAndStream(*frame, "023", sink, emptyPolls);
    }
    return Finish(outcome);
}

bool DownloadFiltered(std::string_view start, std::string_view end, ByteSink& sink, char selector,
                      const DocumentFilter& filter) {
    auto frame = DownloadFilteredFrame(start, end, selector, filter);
    if (!frame) return Execute(frame);
    Outcome outcome;
    {
        auto lock = LockLink();
        int emptyPolls = 0;
        outcome = SendAndStream(*frame, "024", sink, emptyPolls);
    }
    return Finish(outcome);
}

bool DownloadDetailTape(char selector, std::string_view start, std::string_view end,
                        const DocumentFilter& filter, ByteSink& sink) {
    switch (ChooseDetailTapeVariant(App().PrinterModel.load(), App().FirmwareVersion.load())) {
        case DetailTapeVariant::ByCoo:
            return DownloadByCoo(start, end, sink);
        case DetailTapeVariant::ByRange:
            return DownloadByRange(start, end, sink);
        case DetailTapeVariant::Filtered:
            break;
    }
    return DownloadFiltered(start, end, sink, selector, filter);
}

}  // namespace orbidex
