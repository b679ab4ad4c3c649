// The virtual printer's memory readings: the fiscal-memory reading (FS F 233, printed or
// streamed), the detail-tape printout (FS M 210) and the FS R 201 block reads of the detail
// tape ("022", "023", "024"), the MFD serial ("002") and the MFD registrations ("001").
// Streams are produced piece by piece from the tape, so a long download is never held whole.
#include <algorithm>

#include "link/command_table.h"
#include "vprinter/module_fiscal.h"

namespace orbidex::vprinter {

namespace {

// The printer pauses before its end marker, so the marker arrives as a chunk of its own.
constexpr uint32_t kEndPauseMs = 250;
// Two bytes of content plus the literal's own NUL. Each use passes the length 2 so that the NUL is
// not sent.
const char kEndMarker[] = "\xFF\x0D";

// Does no checking of its own: a character other than a digit would still be folded into the
// value, so callers validate the text first.
int64_t Number(std::string_view text) {
    return DigitValue(text);
}

// Builds ten bytes: ':' and 0xC9, the three digits of sub, "000", CR, then the XOR of those nine.
// For "022" the check byte comes to 0xFE. The loop must run before the check byte is appended, or
// the byte would be counted into itself.
std::string DownloadHeader(std::string_view sub) {
    std::string header = ":\xC9" + std::string(sub) + "000\r";
    uint8_t check = 0;
    for (char c : header) check ^= static_cast<uint8_t>(c);
    header += static_cast<char>(check);
    return header;
}

// "ddmmyy" -> yyyymmdd, 0 when not a real date.
int DayFromShortDate(std::string_view ddmmyy) {
    // The length is tested first because the substr calls below rely on six characters.
    if (ddmmyy.size() != 6 || !AllDigits(ddmmyy)) return 0;
    int64_t t = 0;
    std::string full =
        std::string(ddmmyy.substr(0, 4)) + "20" + std::string(ddmmyy.substr(4, 2)) + "000000";
    // Only the verdict is used, t is dropped. The text is rearranged to ddmmyyyyhhmmss, so
    // "150324" is tested as "15032024000000" and returned as 20240315. That is the form DayNumber
    // gives, which lets Takes compare the two directly. A two-digit year is read as 20yy.
    if (!ParsePrinterTime(full, t)) return 0;
    return static_cast<int>(2000 + Number(ddmmyy.substr(4, 2))) * 10000 +
           static_cast<int>(Number(ddmmyy.substr(2, 2))) * 100 +
           static_cast<int>(Number(ddmmyy.substr(0, 2)));
}

// Which tape records a request covers. Both bounds are inclusive and hold yyyymmdd numbers when
// byDate is set, COOs otherwise, so byDate has to be set to match the way the bounds were parsed.
struct Selection {
    bool byDate = false;
    int64_t first = 0, last = 0;
    std::string filter;  // 31 flags, empty for all types

    // The range is tested first, then the type filter.
    bool Takes(const TapeRecord& r) const {
        int64_t key = byDate ? DayNumber(r.time) : r.coo;
        if (key < first || key > last) return false;
        if (filter.empty()) return true;
        // Type 1 is the first flag, so type 3 looks at filter[2]. The range test has to come
        // before the index: a type outside 1 to 31 has no flag and is left out once a filter is
        // given.
        return r.type >= 1 && r.type <= 31 && filter[static_cast<size_t>(r.type - 1)] == '1';
    }
};

// The chosen documents of the tape, one piece per document, then the end marker.
class TapeStream final : public ReplyStream {
  public:
    // The tape is kept by reference and must outlive the stream, while the selection and header
    // are owned.
    TapeStream(const std::vector<TapeRecord>& tape, Selection selection, std::string header)
        : tape_(tape), selection_(std::move(selection)), header_(std::move(header)) {}

    // Each call gives one piece: first the header, then one matching document per call, then the
    // end marker after its pause, and false from then on.
    bool NextPiece(std::string& piece, uint32_t& pauseBeforeMs) override {
        pauseBeforeMs = 0;
        if (!header_.empty()) {
            piece = std::move(header_);
            // An empty header_ means that it has been sent. A moved-from string has no guaranteed
            // content, so it is cleared explicitly to keep the header from going out twice.
            header_.clear();
            return true;
        }
        while (next_ < tape_.size()) {
            // next_ moves past the record before the test, so skipped and sent documents alike are
            // not looked at again on the next call.
            const TapeRecord& r = tape_[next_++];
            if (!selection_.Takes(r)) continue;
            // Copied, not moved, because the record stays on the tape for later downloads.
            piece = r.stream;
            return true;
        }
        if (ended_) return false;
        ended_ = true;
        piece.assign(kEndMarker, 2);
        pauseBeforeMs = kEndPauseMs;
        return true;
    }

  private:
    const std::vector<TapeRecord>& tape_;
    Selection selection_;
    std::string header_;
    // An index rather than an iterator, so it stays usable if the vector reallocates as records
    // are appended.
    size_t next_ = 0;
    bool ended_ = false;
};

// A short answer given in fixed pieces (the fiscal-memory reading).
class PiecesStream final : public ReplyStream {
  public:
    // Pieces are sent in the order they were added, each after its own pause in milliseconds.
    void Add(std::string piece, uint32_t pause) { pieces_.push_back({std::move(piece), pause}); }
    bool NextPiece(std::string& piece, uint32_t& pauseBeforeMs) override {
        if (next_ >= pieces_.size()) return false;
        // The text is moved out, so a stream can be played only once.
        piece = std::move(pieces_[next_].first);
        pauseBeforeMs = pieces_[next_].second;
        ++next_;
        return true;
    }

  private:
    std::vector<std::pair<std::string, uint32_t>> pieces_;
    size_t next_ = 0;
};

class DownloadsModule final : public Module {
  public:
    const char* Name() const override { return "downloads"; }

    // Takes just the FS commands that the command table files under Reading, with the frame length
    // from that same table.
    std::optional<FramingRule> Claims(const CommandKey& key) const override {
        if (key.control != kFS) return std::nullopt;
        const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
        if (!command || command->family != CommandFamily::Reading) return std::nullopt;
        return FramingRule{.length = command->frameLength};
    }

    // Returns true once an answer or an error reply has been given, and false when the command is
    // not served here, including when the engine has no fiscal module to read from.
    bool Handle(const Frame& frame, Engine& engine) override {
        FiscalModule* fiscal = FindFiscalModule(engine);
        if (!fiscal) return false;
        const CommandInfo* command =
            FindCommand(frame.key.control, frame.key.letter, frame.key.code);
        if (!command) return false;
        switch (command->id) {
            case Cmd::ReadFiscalMemory:
                return FiscalMemory(frame, engine, *fiscal);
            case Cmd::PrintDetailTape:
                return PrintTape(frame, engine, *fiscal);
            case Cmd::Download:
                return BlockRead(frame, engine, *fiscal);
            default:
                return false;
        }
    }

  private:
    // Reads a range of 6-character bounds: COOs, CRZs ("00" + 4 digits) or dates.
    static const char* ParseRange(std::string_view start, std::string_view end, bool byDate,
                                  int64_t& first, int64_t& last) {
        // Returns null on success, otherwise the error code to reply. Equal bounds are accepted
        // and select a single day or number; "000010" to "000012" gives 10 to 12. The outputs may
        // already be written when an error comes back, so use them only after a null result.
        if (byDate) {
            first = DayFromShortDate(start);
            last = DayFromShortDate(end);
            if (first == 0 || last == 0) return "019";
        } else {
            if (!AllDigits(start) || !AllDigits(end)) return "074";
            first = Number(start);
            last = Number(end);
        }
        if (first > last) return "058";
        return nullptr;
    }

    // The fields are one kind character, then two bounds of six. Kind, range, open document and
    // empty result are checked in that order, which decides the error reported when several apply.
    static bool FiscalMemory(const Frame& frame, Engine& engine, FiscalModule& fiscal) {
        std::string_view d = frame.Fields();
        char kind = d[0];
        if (kind < '0' || kind > '3') return Error(engine, frame, "099");
        std::string_view start = d.substr(1, 6), end = d.substr(7, 6);
        // CRZ bounds start with "00", which no day does.
        bool byDate = start.substr(0, 2) != "00";
        // Only the start bound chooses between date and CRZ; the end bound is then parsed the same
        // way. "000012" as start means CRZ 12, while "010324" means 1 March 2024.
        int64_t first = 0, last = 0;
        if (const char* error = ParseRange(start, end, byDate, first, last))
            return Error(engine, frame, error);
        if (fiscal.DocumentOpen()) return Error(engine, frame, "145");
        // The kind combines two choices: '0' and '2' are summaries, '1' and '3' full readings; '0'
        // and '1' are streamed, '2' and '3' printed.
        bool summary = kind == '0' || kind == '2';
        std::string lines = fiscal.RenderFiscalMemoryReading(engine, byDate, first, last, summary);
        // No text means that no fiscal-memory record fell within the bounds.
        if (lines.empty()) return Error(engine, frame, "022");
        const char* title =
            summary ? "LEITURA DA MEMORIA FISCAL RESUMIDA" : "LEITURA DA MEMORIA FISCAL";
        if (kind == '2' || kind == '3') {
            fiscal.IssuePrintedReading(engine, DocFiscalMemoryReading, title, lines);
            engine.ReplyOk(frame);
            return true;
        }
        // 22-byte header: the command, the request and a check byte.
        std::string header =
            ":\xE9"
            "000" +
            std::string(1, kind) + std::string(start) + std::string(end) + "00\r";
        // XOR of the 21 bytes so far: 2 of prefix, 3 zeros, the kind, 12 of bounds and 3 of
        // ending. It must be taken before the check byte itself is added.
        uint8_t check = 0;
        for (char c : header) check ^= static_cast<uint8_t>(c);
        header += static_cast<char>(check);
        auto stream = std::make_unique<PiecesStream>();
        // The header travels in the same piece as the text; only the end marker is a separate,
        // delayed piece.
        stream->Add(header + "\x0E" + title + "\x14\n" + lines, 0);
        stream->Add(std::string(kEndMarker, 2), kEndPauseMs);
        engine.ReplyStream(std::move(stream));
        return true;
    }

    // Selector '1' reads the bounds as dates and '2' as COOs. The reply carries only a status; the
    // tape is used to find out whether anything matches and how long the printing takes.
    static bool PrintTape(const Frame& frame, Engine& engine, FiscalModule& fiscal) {
        std::string_view d = frame.Fields();
        char selector = d[0];
        if (selector != '1' && selector != '2') return Error(engine, frame, "099");
        if (!engine.State().mit) return Error(engine, frame, "017");
        Selection selection;
        selection.byDate = selector == '1';
        if (const char* error = ParseRange(d.substr(1, 6), d.substr(7, 6), selection.byDate,
                                           selection.first, selection.last))
            return Error(engine, frame, error);
        size_t bytes = 0;
        for (const TapeRecord& r : fiscal.Tape())
            if (selection.Takes(r)) bytes += r.stream.size();
        if (bytes == 0) return Error(engine, frame, "022");
        // The printer answers once the stretch has been printed.
        uint32_t printMs = static_cast<uint32_t>(std::min<size_t>(30000, 500 + bytes / 20));
        // Busy time and reply delay are the same value, so the printer stays busy until its answer
        // is due. The time is 500 ms plus 1 ms per 20 bytes: 10,000 bytes give 1,000 ms, and the
        // cap of 30,000 ms is reached at 590,000 bytes.
        engine.MarkBusy(printMs);
        engine.Reply(Engine::FsReply(frame.key.code, "000"), printMs);
        return true;
    }

    // The first three characters choose the block, and the total length tells its layout. Serial
    // and registrations are matched as whole requests and answered at once, even while a document
    // is open; the tape reads are refused then.
    static bool BlockRead(const Frame& frame, Engine& engine, FiscalModule& fiscal) {
        std::string_view d = frame.Fields();
        std::string_view sub = d.substr(0, 3);
        if (d == "0020000000") {
            engine.ReplyOk(frame, "002" + Padded(fiscal.MfdSerial(), 20));
            return true;
        }
        if (d == "0010002") {
            engine.ReplyOk(frame, fiscal.MfdRegistrations());
            return true;
        }
        if (sub != "022" && sub != "023" && sub != "024") return false;
        Selection selection;
        if (sub == "022") {
            // Another layout is another module's block read.
            if (d.size() != 9) return false;
            if (!AllDigits(d.substr(3))) return Error(engine, frame, "074");
            // A single COO is a range whose two bounds are equal.
            selection.first = selection.last = Number(d.substr(3));
        } else if (sub == "023") {
            if (d.size() != 15) return false;
            if (const char* error = ParseRange(d.substr(3, 6), d.substr(9, 6), false,
                                               selection.first, selection.last))
                return Error(engine, frame, error);
        } else {
            // 48 characters: 3 of block, two bounds of 6, two selectors at positions 15 and 16,
            // and 31 type flags from position 17.
            if (d.size() != 48) return false;
            if (d[15] != '1' || (d[16] != '1' && d[16] != '2')) return Error(engine, frame, "074");
            selection.byDate = d[16] == '1';
            if (const char* error = ParseRange(d.substr(3, 6), d.substr(9, 6), selection.byDate,
                                               selection.first, selection.last))
                return Error(engine, frame, error);
            // Copied because d is only a view of the frame, while the selection moves into a
            // stream that is read later. It has exactly the 31 flags that Takes indexes.
            selection.filter = std::string(d.substr(17, 31));
        }
        if (fiscal.DocumentOpen()) return Error(engine, frame, "145");
        const auto& tape = fiscal.Tape();
        // Looks for a match before any streaming starts, since an error code can no longer replace
        // the answer once the header is out.
        if (std::none_of(tape.begin(), tape.end(),
                         [&](const TapeRecord& r) { return selection.Takes(r); }))
            return Error(engine, frame, "022");
        engine.ReplyStream(
            std::make_unique<TapeStream>(tape, std::move(selection), DownloadHeader(sub)));
        return true;
    }

    // Returns true because an error reply also counts as having handled the command, which lets
    // callers write "return Error(...)".
    static bool Error(Engine& engine, const Frame& frame, const char* code) {
        engine.ReplyError(frame, code);
        return true;
    }
};

}  // namespace

std::unique_ptr<Module> MakeDownloadsModule() {
    return std::make_unique<DownloadsModule>();
}

}  // namespace orbidex::vprinter
