// The streamed answers of the downloads against a scripted line: header, end rules, silence.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "commands/downloads.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"
#include "support/pty_peer.h"
#include "support/wait_until.h"

namespace orbidex {
namespace {

using test::Bytes;
using test::ToBytes;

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

std::string Header(std::string_view sub) {
    auto h = DownloadHeader(sub);
    return std::string(h.begin(), h.end());
}

struct DownloadStream : ::testing::Test {
    test::PtyPeer peer;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    MemorySink sink;

    void SetUp() override {
        ResetAppState();
        ASSERT_EQ(OpenPort(peer.SlavePath(), 115200, false), 0);
    }
    void TearDown() override { ClosePort(); }

    // One reply in parts, each after its pause (a pause longer than the read interval makes a
    // new chunk).
    void Queue(std::vector<std::pair<std::string, int>> parts) {
        test::Reply reply;
        for (auto& [text, pause] : parts) reply.push_back({ToBytes(text), pause});
        peer.QueueReply(reply);
    }
};

TEST_F(DownloadStream, FiscalMemoryEndMarkerOnlyAtTheEndOfAChunk) {
    std::string header(kFiscalMemoryHeaderSize, 'h');
    Queue({{header + "AB\xFF\x0D"
                     "CD",
            0},
           {"EF\xFF\x0D", 300}});
    ASSERT_TRUE(ReadFiscalMemory('1', "000001", "000002", &sink));
    EXPECT_EQ(sink.data,
              "AB\xFF\x0D"
              "CDEF");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(DownloadStream, OnlyTheFirstFfOfAChunkIsExamined) {
    Queue({{Header("023") + "x", 0},
           {"a\xFF"
            "b\xFF\x0D",
            300},
           {"tail\xFF\x0D", 300}});
    ASSERT_TRUE(DownloadByRange("000001", "000009", sink));
    EXPECT_EQ(sink.data,
              "x"
              "a\xFF"
              "b\xFF\x0D"
              "tail\xFF\x0D");
}

TEST_F(DownloadStream, BareHeaderThenDataAndAFilteredEnd) {
    Queue({{Header("024"), 0}, {"data\xFF\x0D", 300}});
    ASSERT_TRUE(DownloadFiltered("010311", "020311", sink, '1', DocumentFilter::Initial()));
    EXPECT_EQ(sink.data, "data\xFF\x0D");
}

TEST_F(DownloadStream, RefusalShowsTheRangeMessage) {
    peer.QueueReply(":00022000\xC9");
    EXPECT_FALSE(DownloadFiltered("010311", "020311", sink, '1', DocumentFilter::Initial()));
    EXPECT_TRUE(sink.data.empty());
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text,
              "Erro ao ler Fita Detalhe.\r\nVerifique se o intervalo do COO/Data é válido.\r\n\n");
}

TEST_F(DownloadStream, LineDroppedDuringSilenceKeepsWhatArrived) {
    Queue({{Header("023") + "first", 0}, {"second", 300}});
    std::thread hangUp([&] {
        test::WaitUntil([&] { return sink.Data() == "firstsecond"; });
        peer.HangUp();
    });
    EXPECT_FALSE(DownloadByRange("000001", "000009", sink));
    hangUp.join();
    EXPECT_EQ(sink.data, "firstsecond");
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace orbidex
