// The streamed answers of the downloads against a scripted line: header, end rules, refusals,
// silence, cancellation and a dropped line, whatever the chunk boundaries.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "commands/downloads.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"
#include "support/pty_peer.h"
#include "support/wait_until.h"

namespace orbidex {
namespace {

using test::Bytes;
using test::ToBytes;

// A pause longer than the read interval at 57600 bit/s (25 ms): a new chunk.
constexpr int kGap = 100;

// Collects the streamed bytes in memory. The lock is needed because the download writes on the
// test's thread while an actor or canceller thread polls Data() to learn when to act.
struct MemorySink : ByteSink {
    std::mutex mutex;
    std::string data;
    bool Write(const uint8_t* bytes, size_t length) override {
        std::lock_guard lock(mutex);
        data.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    std::string Data() {
        std::lock_guard lock(mutex);
        return data;
    }
};

// The header as a string, so that rows can cut it with substr and join data to it.
std::string Header(std::string_view sub) {
    auto h = DownloadHeader(sub);
    return std::string(h.begin(), h.end());
}

// The 22-byte header of the fiscal-memory stream, as the printer sends it.
const std::string kFmHeader = std::string(":\xE9") + "0001000001000002" + "00\r" + "\x5A";

// A whole error reply of nine bytes: ErrorReply("022", 201) gives ":0002200" and then 0xC9.
std::string ErrorReply(std::string_view code, uint8_t command) {
    return ":00" + std::string(code) + "00" + std::string(1, static_cast<char>(command));
}

// Each test talks to a fresh pseudo-terminal peer through the real port code, with the message
// boxes recorded instead of shown. `scoped` is built from `dialogs`, so it has to be declared
// after it.
struct DownloadStream : ::testing::Test {
    test::PtyPeer peer;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    MemorySink sink;

    void SetUp() override {
        ResetAppState();
        // kGap is chosen for this speed; another speed here would change how long a pause must be
        // to split chunks.
        ASSERT_EQ(OpenPort(peer.SlavePath(), 57600, false), 0);
    }
    void TearDown() override { ClosePort(); }

    // One reply in chunks, kGap apart.
    void QueueChunks(const std::vector<std::string>& chunks, int gap = kGap) {
        test::Reply reply;
        // The first chunk goes out without delay and each later one waits `gap`, so three chunks
        // with the default gap take about 200 ms.
        for (size_t i = 0; i < chunks.size(); ++i)
            reply.push_back({ToBytes(chunks[i]), i == 0 ? 0 : gap});
        peer.QueueReply(reply);
    }
    // Only the last box counts, and "" stands for no box at all, so callers need not check for an
    // empty list first.
    std::string Message() {
        auto shown = dialogs.Messages();
        return shown.empty() ? "" : shown.back().text;
    }
};

// What happens at the line once the sink holds `after` bytes.
enum class Act { None, Cancel, HangUp };

// One scripted answer and what must come of it. `file` is compared exactly with the sink, while
// `message` only has to occur somewhere in the last box.
struct Row {
    const char* name;
    std::vector<std::string> chunks;
    bool ok;
    std::string file;
    std::string message;  // contained in the last message; "" for none at all
    DownloadEnd end;
    Act act = Act::None;
    // Read only when `act` is not None: the number of bytes the sink must hold before the act
    // takes place.
    size_t after = 0;
};

// Runs `download` against the row's chunks and checks result, file, message and end.
void RunRow(DownloadStream& t, const Row& row, const std::function<bool(DownloadControl&)>& run) {
    SCOPED_TRACE(row.name);
    // All rows of a table share one fixture, so the boxes and bytes of the row before must go
    // first, or they would count for this one.
    t.dialogs.Clear();
    // Cleared without the lock because no actor thread runs yet.
    t.sink.data.clear();
    // Queued before the download starts, since `run` returns only once the download has ended.
    t.QueueChunks(row.chunks);
    DownloadControl control;
    std::thread actor;
    if (row.act != Act::None) {
        actor = std::thread([&] {
            // Waiting on the sink rather than on a timer puts the act after the header was
            // accepted and `after` data bytes were written, however slow the machine is.
            ASSERT_TRUE(test::WaitUntil([&] { return t.sink.Data().size() >= row.after; }));
            if (row.act == Act::Cancel)
                control.Cancel();
            else
                t.peer.HangUp();
        });
    }
    // The download runs on this thread, so only the cancel or hang-up needs a second one.
    bool ok = run(control);
    // The actor holds references to `control`, `row` and the fixture, so it must finish before the
    // checks and before `control` goes out of scope.
    if (actor.joinable()) actor.join();
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(t.sink.Data(), row.file);
    EXPECT_EQ(control.End(), row.end);
    // A row without a message asks for silence: a box with any text fails it.
    if (row.message.empty())
        EXPECT_TRUE(t.dialogs.Messages().empty()) << t.Message();
    else
        EXPECT_NE(t.Message().find(row.message), std::string::npos) << t.Message();
}

// Shared by the cancel and hang-up rows, which both stop after "ab"; the number in the text is
// that count of data bytes, without the header.
const char* const kKept2 = "Leitura incompleta: 2 bytes recebidos foram mantidos no arquivo.";

// The header never reaches the sink, but the end marker FF CR does: header, "data", "more" FF CR
// gives "datamore" FF CR. FF LF between documents is kept as data, and FF CR ends the stream only
// when nothing follows it in the chunk, so "a" FF CR "b" goes on to the next chunk.
TEST_F(DownloadStream, FilteredDetailTapeWhateverTheChunks) {
    const std::string h = Header("024");
    // Expected before the printer's error for 006 and 022, and by itself when the header is of
    // another variant. The 005 row asks only for the error text.
    const std::string range = "Verifique se o intervalo do COO/Data é válido.\r\n\n";
    const std::vector<Row> rows = {
        {"header in a 2-byte first chunk",
         {h.substr(0, 2), h.substr(2) + "data", "more\xFF\x0D"},
         true,
         "datamore\xFF\x0D",
         "",
         DownloadEnd::Completed},
        {"everything in one chunk",
         {h + "doc\xFF\x0A" + "doc2\xFF\x0D"},
         true,
         "doc\xFF\x0A"
         "doc2\xFF\x0D",
         "",
         DownloadEnd::Completed},
        {"separator and end marker in one chunk",
         {h,
          "a\xFF\x0A"
          "b\xFF\x0D"},
         true,
         "a\xFF\x0A"
         "b\xFF\x0D",
         "",
         DownloadEnd::Completed},
        {"FF and CR apart", {h + "a\xFF", "\x0D"}, true, "a\xFF\x0D", "", DownloadEnd::Completed},
        {"FF CR inside the data",
         {h + "a\xFF\x0D"
              "b",
          "c\xFF\x0D"},
         true,
         "a\xFF\x0D"
         "bc\xFF\x0D",
         "",
         DownloadEnd::Completed},
        {"error 006",
         {ErrorReply("006", 201)},
         false,
         "",
         range + "Erro da impressora: 006 Erro na comunicação com a MFD",
         DownloadEnd::Refused},
        {"error 022 split",
         {":0",
          "0022"
          "00\xC9"},
         false,
         "",
         range + "Erro da impressora: 022 Não existem dados",
         DownloadEnd::Refused},
        {"error 005",
         {ErrorReply("005", 201)},
         false,
         "",
         "Erro da impressora: 005 Erro na comunicação com a MF",
         DownloadEnd::Refused},
        {"another header", {Header("023") + "x\xFF\x0D"}, false, "", range, DownloadEnd::Refused},
        {"a gap every KB",
         {h + std::string(1024, 'a'), std::string(1024, 'b'), std::string(1024, 'c') + "\xFF\x0D"},
         true,
         std::string(1024, 'a') + std::string(1024, 'b') + std::string(1024, 'c') + "\xFF\x0D",
         "",
         DownloadEnd::Completed},
        {"silence after 2 bytes, cancelled",
         {h + "ab"},
         false,
         "ab",
         kKept2,
         DownloadEnd::Cancelled,
         Act::Cancel,
         2},
        {"hang-up after 2 bytes",
         {h + "ab"},
         false,
         "ab",
         std::string("interrompida (impressora desligada ou cabo desconectado).\r\n") + kKept2,
         DownloadEnd::LineDropped,
         Act::HangUp,
         2},
    };
    // The hang-up row has to stay last: the port is opened once in SetUp and nothing in this loop
    // opens it again after the line has dropped.
    for (const Row& row : rows) {
        RunRow(*this, row, [&](DownloadControl& control) {
            return DownloadFiltered("010311", "020311", sink, '1', DocumentFilter::Initial(),
                                    &control);
        });
    }
}

// Unlike the detail tape, the end marker is left out of the file: "data" FF CR gives just "data".
// The sink can only append, so an FF at the end of a chunk has to be held back until the next
// chunk tells whether it was the start of the marker or data, as in "a" FF, then CR "b", which
// gives "a" FF CR "b".
TEST_F(DownloadStream, FiscalMemoryWhateverTheChunks) {
    const std::string& h = kFmHeader;
    // The rows cut the header at fixed places and count on the rest being data. The sum is 2 + 16
    // + 3 + 1 = 22 bytes; a header of another length would shift each expected file. The short
    // answers hold 10 bytes of it and the marker, 12 in all, and still succeed with an empty file.
    ASSERT_EQ(h.size(), kFiscalMemoryHeaderSize);
    const std::vector<Row> rows = {
        {"header in a 2-byte first chunk",
         {h.substr(0, 2), h.substr(2) + "data", "\xFF\x0D"},
         true,
         "data",
         "",
         DownloadEnd::Completed},
        {"everything in one chunk", {h + "data\xFF\x0D"}, true, "data", "", DownloadEnd::Completed},
        // Nothing in the range: a whole answer shorter than the header.
        {"a complete answer shorter than the header",
         {h.substr(0, 10) + "\xFF\x0D"},
         true,
         "",
         "",
         DownloadEnd::Completed},
        {"a short complete answer in two chunks",
         {h.substr(0, 4), h.substr(4, 6) + "\xFF\x0D"},
         true,
         "",
         "",
         DownloadEnd::Completed},
        {"separator and end marker in one chunk",
         {h,
          "a\xFF\x0A"
          "b\xFF\x0D"},
         true,
         "a\xFF\x0A"
         "b",
         "",
         DownloadEnd::Completed},
        {"FF and CR apart", {h + "a\xFF", "\x0D"}, true, "a", "", DownloadEnd::Completed},
        {"FF at a chunk's end is data when more follows",
         {h + "a\xFF",
          "\x0D"
          "b",
          "\xFF\x0D"},
         true,
         "a\xFF\x0D"
         "b",
         "",
         DownloadEnd::Completed},
        {"error 022",
         {ErrorReply("022", 233)},
         false,
         "",
         "ERRO: 022\r\n\nNão existem dados",
         DownloadEnd::Refused},
        {"error 006 split",
         {":00",
          "006"
          "00\xE9"},
         false,
         "",
         "ERRO: 006\r\n\nErro na comunicação com a MFD",
         DownloadEnd::Refused},
        {"error 005",
         {ErrorReply("005", 233)},
         false,
         "",
         "ERRO: 005\r\n\nErro na comunicação com a MF",
         DownloadEnd::Refused},
        {"a gap every KB",
         {h + std::string(1024, 'a'), std::string(1024, 'b'), std::string(1024, 'c') + "\xFF\x0D"},
         true,
         std::string(1024, 'a') + std::string(1024, 'b') + std::string(1024, 'c'),
         "",
         DownloadEnd::Completed},
        {"silence after 2 bytes, cancelled",
         {h + "ab"},
         false,
         "ab",
         kKept2,
         DownloadEnd::Cancelled,
         Act::Cancel,
         2},
        {"hang-up after 2 bytes",
         {h + "ab"},
         false,
         "ab",
         kKept2,
         DownloadEnd::LineDropped,
         Act::HangUp,
         2},
    };
    // Here too the hang-up row comes last, as the port stays down after it.
    for (const Row& row : rows) {
        RunRow(*this, row, [&](DownloadControl& control) {
            return ReadFiscalMemory('1', "000001", "000002", &sink, &control);
        });
    }
}

TEST_F(DownloadStream, ProgressTellsBytesAndSilenceAndEndsBeforeTheMessage) {
    // The 300 ms pause leaves room for progress calls that report a silence of more than 0.1 s
    // while the count stands at 3.
    QueueChunks({Header("023") + "abc", "def\xFF\x0D"}, 300);
    DownloadControl control;
    std::vector<DownloadProgress> seen;
    // 99 is a count the test cannot reach, so a final call that never came would show up in the
    // check for 0 below.
    size_t messagesAtFinal = 99;
    control.onProgress = [&](const DownloadProgress& p) {
        seen.push_back(p);
        // Takes the number of boxes at the very moment of the final call, which is how the order
        // of the two is proved.
        if (p.final) messagesAtFinal = dialogs.Messages().size();
    };
    ASSERT_TRUE(DownloadByRange("000001", "000009", sink, &control));
    // back() on an empty vector is undefined, so the test stops here if no progress was told.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().final);
    // "abc" and "def" make 6 and the end marker 2; the ten header bytes are not counted.
    EXPECT_EQ(seen.back().bytes, 8u);
    EXPECT_EQ(messagesAtFinal, 0u);
    // During the pause the silence grew while the byte count stood still.
    bool silenceSeen = false;
    // One call that meets both conditions is enough, since how many calls fall in the pause
    // depends on timing.
    for (const auto& p : seen) silenceSeen |= p.bytes == 3 && p.secondsSinceLastByte > 0.1;
    EXPECT_TRUE(silenceSeen);

    // A refusal: the last progress call still comes before the box.
    peer.QueueReply(ErrorReply("022", 201));
    // With the list emptied, back() can only be a call of the second download. As that call is
    // final, it has also set messagesAtFinal anew.
    seen.clear();
    EXPECT_FALSE(DownloadByRange("000001", "000009", sink, &control));
    EXPECT_TRUE(seen.back().final);
    EXPECT_EQ(messagesAtFinal, 0u);
    // One box now, against none at the final call: the box came after the progress had ended.
    EXPECT_EQ(dialogs.Messages().size(), 1u);
}

// After a cancel the printer still sends the rest of its answer. The download must read and
// discard it before it returns, or those bytes would be taken for the reply to the next command.
TEST_F(DownloadStream, CancelledStreamIsDrainedSoTheNextCommandIsHeard) {
    // Cancelled after "ab", the stream has three more chunks to come, 200 ms apart, so there is
    // something to drain for about 600 ms.
    QueueChunks({Header("024") + "ab", "cd", "ef", "gh\xFF\x0D"}, 200);
    DownloadControl control;
    std::thread canceller([&] {
        ASSERT_TRUE(test::WaitUntil([&] { return sink.Data().size() >= 2; }));
        control.Cancel();
    });
    bool drained = false;
    // Remembers whether any call reported draining, since later calls may no longer do so.
    control.onProgress = [&](const DownloadProgress& p) { drained |= p.draining; };
    EXPECT_FALSE(
        DownloadFiltered("010311", "020311", sink, '1', DocumentFilter::Initial(), &control));
    canceller.join();
    EXPECT_TRUE(drained);
    // The drained "cd", "ef" and "gh" are not written: the file ends where the cancel took effect.
    EXPECT_EQ(sink.Data(), "ab");
    // Cancelling gives one box in all, with the reason and the number of bytes kept in the same
    // text.
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].title, "Aviso");
    EXPECT_EQ(dialogs.Messages()[0].text, std::string("Leitura cancelada.\r\n") + kKept2);

    // The rest of the stream went: the next reply is the next command's.
    peer.QueueReply(":0000ok");
    const uint8_t frame[] = {0x1D, 0x06};
    SendFrame(frame, sizeof frame);
    uint8_t area[kChunkSize];
    // The comparison is exact, so even one leftover byte of the cancelled stream in front of
    // ":0000ok" would fail it.
    uint16_t n = ReceiveReply(area, WaitNormal);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), n), ":0000ok");
}

// The range 5 to 6 is fetched as two answers, each with its own header and end marker. The headers
// are dropped, the markers stay, and the two documents follow each other in the sink.
TEST_F(DownloadStream, PerCooDownloadEndsOnEachMarker) {
    const std::string h = Header("022");
    // The first marker is split over two chunks, so the download must join FF and CR before it can
    // go on to the next document.
    QueueChunks({h + "one\xFF", "\x0D"});
    QueueChunks({h + "two\xFF\x0D"});
    ASSERT_TRUE(DownloadByCoo("000005", "000006", sink));
    EXPECT_EQ(sink.Data(),
              "one\xFF\x0D"
              "two\xFF\x0D");
    EXPECT_TRUE(dialogs.Messages().empty());
}

// The download's file: what arrived takes the old file's place (a partial download too, as an
// exact prefix); a refusal, where nothing arrived, leaves the old file as it was. No temporary
// file is left beside it either way.
TEST_F(DownloadStream, ARefusalLeavesThePreviousFileAsItWas) {
    namespace fs = std::filesystem;
    // mkdtemp writes the chosen name into its argument, so this must be an array and not a pointer
    // to a literal.
    char name[] = "/tmp/orbidex-sink-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path dir = name;
    const std::string path = (dir / "t").string();
    const std::string h = Header("024");
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool cancelAfter2;
        std::string file;
        // Whether the download took the old file's place, as told by the sink after Close().
        bool placed;
    };
    const Case cases[] = {
        {"refused: error 022", {ErrorReply("022", 201)}, false, "old\n", false},
        {"refused: another header", {Header("023") + "x\xFF\x0D"}, false, "old\n", false},
        {"complete", {h + "data\xFF\x0D"}, false, "data\xFF\x0D", true},
        {"partial, cancelled", {h + "ab"}, true, "ab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case starts from the old content, since an earlier one may have replaced it.
            // The stream is a temporary, so the file is written and closed by the end of this
            // statement.
            std::ofstream(path, std::ios::binary) << "old\n";
        }
        std::string error;
        auto file = FileSink::Create(path, &error);
        ASSERT_TRUE(file) << error;
        QueueChunks(c.chunks);
        DownloadControl control;
        // The canceller watches what reached the file through a counter it may read.
        struct CountingSink : ByteSink {
            explicit CountingSink(FileSink& f) : file(f) {}
            bool Write(const uint8_t* data, size_t length) override {
                const bool ok = file.Write(data, length);
                // Counted after the write has returned, so the canceller never acts on bytes that
                // the file sink has not yet been given.
                written += length;
                return ok;
            }
            // Passed on so that a write error of the wrapped sink is still told to the download.
            std::string error() const override { return file.error(); }
            FileSink& file;
            // Atomic because the canceller's thread reads it while the download adds to it.
            std::atomic<size_t> written{0};
        } counting(*file);
        std::thread canceller;
        if (c.cancelAfter2) {
            canceller = std::thread([&] {
                ASSERT_TRUE(test::WaitUntil([&] { return counting.written >= 2; }));
                control.Cancel();
            });
        }
        // The result is not checked because the cases mix success, refusal and cancellation; what
        // counts here is the file on disk.
        DownloadFiltered("010311", "020311", counting, '1', DocumentFilter::Initial(), &control);
        if (canceller.joinable()) canceller.join();
        // Close() decides the file's fate, so placed() and the content are looked at only
        // afterwards. It succeeds for a refusal too, where it leaves the old file alone.
        EXPECT_TRUE(file->Close()) << file->error();
        EXPECT_EQ(file->placed(), c.placed);
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.file);
        // Counts the directory's entries: only "t" may be there.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    // Dropped without Close(): the old file stays, the temporary file goes.
    {
        auto file = FileSink::Create(path);
        ASSERT_TRUE(file);
        const uint8_t bytes[] = {'x', 'y'};
        ASSERT_TRUE(file->Write(bytes, 2));
    }
    std::ifstream in(path, std::ios::binary);
    // "ab" is what the last case, the cancelled one, left behind; the order of the cases matters
    // for this check.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ab");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orbidex
