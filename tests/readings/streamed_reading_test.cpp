// Streamed readings as the screens run them: progress, conversion in place, a cancel that
// leaves the link idle, and a line that drops midway. Against the virtual printer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "readings/mfd_info.h"
#include "readings/print_stream.h"
#include "readings/streamed_reading.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadingProgress, RangeWatchFollowsTheCounterAcrossChunks) {
    RangeWatch watch("COO:", 6, 11, 20);
    auto feed = [&](std::string_view text) {
        return watch.Scan(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    EXPECT_FALSE(feed("CUPOM FISCAL  COO:0000"));  // the counter is cut by the chunk
    auto fraction = feed("15\nITEM 1\n");
    ASSERT_TRUE(fraction);
    EXPECT_DOUBLE_EQ(*fraction, 0.4);  // 11..14 behind, 10 in the range
    EXPECT_FALSE(feed("COO:000009 before the range"));
    EXPECT_FALSE(RangeWatch().Scan(reinterpret_cast<const uint8_t*>("COO:000001"), 10));
}

TEST(ReadingProgress, ProgressLine) {
    ReadingProgress::Snapshot s;
    s.bytes = 1234567;
    s.elapsedSeconds = 100;
    s.silentSeconds = 0.2;
    EXPECT_EQ(ProgressText(s), "Recebidos: 1.234.567 bytes - 12.345 bytes/s - decorrido 00:01:40");
    s.fraction = 0.25;
    EXPECT_EQ(ProgressText(s),
              "Recebidos: 1.234.567 bytes - 12.345 bytes/s - decorrido 00:01:40 - restante "
              "~00:05:00");
    s.silentSeconds = 12.4;
    EXPECT_NE(ProgressText(s).find(" - sem dados há 12 s"), std::string::npos);
    s.draining = true;
    s.drained = 2048;
    EXPECT_EQ(ProgressText(s), "Cancelado: descartando o resto do envio (2.048 bytes); a "
                               "impressora não pode ser interrompida");
    s.finished = true;
    EXPECT_EQ(ProgressText(s), "Cancelado: o resto do envio foi descartado (2.048 bytes)");
}

// An ended download says what it did, not what is left to come.
TEST(ReadingProgress, AnEndedLineHasNoTimeLeftNorSilence) {
    ReadingProgress::Snapshot s;
    s.bytes = 1234567;
    s.elapsedSeconds = 100;
    s.silentSeconds = 12.4;
    s.fraction = 0.98;
    s.finished = true;
    EXPECT_EQ(ProgressText(s), "Recebidos: 1.234.567 bytes - 12.345 bytes/s - decorrido 00:01:40");
}

TEST(ReadingProgress, DrainKeepsItsLineAndTheEndIsKnown) {
    ReadingProgress progress;
    DownloadProgress p;
    p.bytes = 4096;
    progress.Follow(p);
    EXPECT_FALSE(progress.Take().draining);
    EXPECT_FALSE(progress.Take().finished);
    p.draining = true;
    p.drainedBytes = 1000;
    progress.Follow(p);
    // The download's last report no longer drains: the line must not turn live again.
    p.draining = false;
    p.drainedBytes = 0;
    p.final = true;
    progress.Follow(p);
    const ReadingProgress::Snapshot s = progress.Take();
    EXPECT_TRUE(s.draining);
    EXPECT_EQ(s.drained, 1000u);
    EXPECT_TRUE(s.finished);
    progress.Restart();
    EXPECT_FALSE(progress.Take().draining);
    EXPECT_FALSE(progress.Take().finished);
}

struct StreamedReadingE2E : ::testing::Test {
    // Paced at 57600 bit/s for the tests that stop a stream midway (the stream lasts about
    // two seconds); otherwise immediate.
    std::unique_ptr<test::VirtualPrinter> printer;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    std::string path = ::testing::TempDir() + "orbidex_reading_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".txt";

    void SetUp() override {
        ResetAppState();
        const bool paced =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .find("Paced") != std::string::npos;
        vprinter::PrinterState state;
        state.speed = paced ? 57600 : 9600;
        vprinter::PtyOptions options = test::VirtualPrinter::NoPacing();
        options.pacing = paced;
        printer = std::make_unique<test::VirtualPrinter>(state, options);
        ASSERT_EQ(OpenPort(printer->Device(), state.speed, false), 0);
        App().connected = true;
        App().PrinterModel = ModelTR30M;
        App().FirmwareVersion = 10400;
    }
    void TearDown() override {
        ClosePort();
        std::remove(path.c_str());
    }
    // About 4 KB on the tape.
    void LongReport(int n) {
        ASSERT_TRUE(OpenManagementReport(1, false));
        for (int part = 0; part < 5; ++part) {
            std::string text;
            for (int line = 0; line < 16; ++line)
                text += "RELATORIO " + std::to_string(n) + " PARTE " + std::to_string(part) +
                        " LINHA " + std::to_string(line) + " ..................\n";
            ASSERT_TRUE(ManagementReportText(text));
        }
        ASSERT_TRUE(CloseManagementReport());
    }
    void Report(const std::string& line) {
        ASSERT_TRUE(OpenManagementReport(1, false));
        ASSERT_TRUE(ManagementReportText(line + "\n"));
        ASSERT_TRUE(CloseManagementReport());
    }
    std::vector<vprinter::TapeRecord> Tape() {
        return printer->With(
            [](vprinter::Engine& e) { return vprinter::FindFiscalModule(e)->Tape(); });
    }
    StreamedReading TapeRequest(const DocumentFilter& filter) {
        StreamedReading r;
        r.selector = '2';
        r.start = "000001";
        r.end = "000010";
        r.filter = filter;
        r.path = path;
        r.model = ModelTR30M;
        return r;
    }
};

TEST_F(StreamedReadingE2E, FilteredDownloadConvertedInPlace) {
    Report("PRIMEIRO RELATORIO");
    ASSERT_TRUE(PrintXReport());
    Report("SEGUNDO RELATORIO");
    DocumentFilter reports;
    reports.Set(17, true);

    ReadingProgress progress;
    auto result = RunStreamedReading(TapeRequest(reports),
                                     *CreateReadingFile(TapeRequest(reports), nullptr), progress);
    EXPECT_EQ(result.end, StreamedReadingResult::End::Received);
    EXPECT_EQ(result.message, "Arquivo Recebido!");
    // The raw stream was only on its way to the text.
    EXPECT_FALSE(std::filesystem::exists(PartialStreamPath(path)));
    EXPECT_FALSE(result.error);

    auto tape = Tape();
    ASSERT_EQ(tape.size(), 3u);
    const std::string raw = tape[0].stream + tape[2].stream + "\xFF\x0D";
    EXPECT_EQ(result.bytes, raw.size());
    EXPECT_EQ(progress.Take().bytes, raw.size());
    EXPECT_EQ(ReadFile(path), ConvertPrintStreamBytes(raw, ModelTR30M));
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("PRIMEIRO RELATORIO\r\n"), std::string::npos);
    EXPECT_NE(text.find("SEGUNDO RELATORIO\r\n"), std::string::npos);
    EXPECT_EQ(text.find("LEITURA X"), std::string::npos);
    EXPECT_EQ(text.find('\x1B'), std::string::npos);

    // The raw stream kept beside the text when asked.
    StreamedReading keep = TapeRequest(reports);
    keep.rawPath = path + ".raw";
    auto kept = RunStreamedReading(keep, *CreateReadingFile(keep, nullptr), progress);
    EXPECT_EQ(kept.end, StreamedReadingResult::End::Received);
    EXPECT_EQ(ReadFile(keep.rawPath), raw);
    EXPECT_EQ(ReadFile(path), text);
    std::remove(keep.rawPath.c_str());
    EXPECT_TRUE(dialogs.Messages().empty());
}

// A text reading cut short leaves its text file as it was: the raw bytes that arrived go to a
// file of their own beside it, which the result names.
TEST_F(StreamedReadingE2E, PacedCancelKeepsWhatArrivedAndLeavesTheLinkIdle) {
    for (int i = 0; i < 3; ++i) LongReport(i);
    auto tape = Tape();
    std::string all;
    for (const auto& r : tape) all += r.stream;
    std::ofstream(path, std::ios::binary) << "old text\n";

    ReadingProgress progress;
    StreamedReadingResult result;
    const StreamedReading request = TapeRequest(DocumentFilter::Initial());
    std::thread worker([&] {
        result = RunStreamedReading(request, *CreateReadingFile(request, nullptr), progress);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return progress.Take().bytes > 0; }, 20000));
    progress.RequestCancel();
    worker.join();

    EXPECT_EQ(result.end, StreamedReadingResult::End::Cancelled);
    const std::string partialPath = PartialStreamPath(path);
    EXPECT_EQ(result.message, PartialKeptText(path, partialPath, result.bytes));
    EXPECT_FALSE(result.error);
    auto shown = dialogs.Messages();
    ASSERT_EQ(shown.size(), 1u);  // the download said it, once
    EXPECT_EQ(shown[0].title, "Aviso");
    EXPECT_EQ(shown[0].text.rfind("Leitura cancelada.\r\n", 0), 0u);
    EXPECT_EQ(ReadFile(path), "old text\n");
    std::string partial = ReadFile(partialPath);
    std::remove(partialPath.c_str());
    ASSERT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), all.size());
    EXPECT_EQ(all.compare(0, partial.size(), partial), 0) << "raw, unconverted prefix";
    EXPECT_EQ(result.bytes, partial.size());

    // The rest of the stream was drained: the next command gets its own answer at once.
    auto coo = ReadRegisterChecked("026");
    ASSERT_TRUE(coo.ok) << coo.failure;
    EXPECT_EQ(coo.content.substr(0, 6), "000003");
}

TEST_F(StreamedReadingE2E, PacedPrinterSwitchedOffMidwayIsAnInterruptedReading) {
    for (int i = 0; i < 3; ++i) LongReport(i);
    ReadingProgress progress;
    StreamedReadingResult result;
    const StreamedReading request = TapeRequest(DocumentFilter::Initial());
    std::thread worker([&] {
        result = RunStreamedReading(request, *CreateReadingFile(request, nullptr), progress);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return progress.Take().bytes > 0; }, 20000));
    printer->SwitchOff();
    worker.join();
    EXPECT_EQ(result.end, StreamedReadingResult::End::Interrupted);
    const std::string partialPath = PartialStreamPath(path);
    EXPECT_EQ(result.message, PartialKeptText(path, partialPath, result.bytes));
    auto shown = dialogs.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Erro");
    EXPECT_EQ(shown[0].text.rfind("Comunicação com a impressora interrompida", 0), 0u);
    // No text file was made from the raw stream.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ReadFile(partialPath).size(), result.bytes);
    std::remove(partialPath.c_str());
    EXPECT_GT(result.bytes, 0u);
}

TEST_F(StreamedReadingE2E, FiscalMemoryToAFileAndAFailedConversionKeepsTheRawStream) {
    Report("MOVIMENTO");
    ASSERT_TRUE(PrintZReport(ZReportDateTimeNow()));
    StreamedReading r;
    r.fiscalMemory = true;
    r.kind = '0';
    r.start = "000001";
    r.end = "000001";
    r.path = path;
    r.model = ModelTR30M;
    ReadingProgress progress;
    auto result = RunStreamedReading(r, *CreateReadingFile(r, nullptr), progress);
    EXPECT_EQ(result.end, StreamedReadingResult::End::Received);
    std::string text = ReadFile(path);
    // The expanded title comes out with a '_' before each character.
    EXPECT_NE(text.find("_R_E_S_U_M_I_D_A\r\n"), std::string::npos);
    EXPECT_NE(text.find("CRZ:0001"), std::string::npos);
    EXPECT_EQ(text.find('\x0E'), std::string::npos);

    // Text that cannot be written where asked: the raw stream stays, and says so.
    r.rawPath = path + ".raw";
    r.path = "/nonexistent-folder/leitura.txt";
    auto failed = RunStreamedReading(r, *FileSink::Create(r.rawPath), progress);
    EXPECT_EQ(failed.end, StreamedReadingResult::End::NotConverted);
    EXPECT_TRUE(failed.error);
    EXPECT_NE(failed.message.find(r.rawPath), std::string::npos);
    EXPECT_NE(ReadFile(r.rawPath).find("CRZ:0001"), std::string::npos);
    std::remove(r.rawPath.c_str());
}

// An empty detail-tape reading through a filter that leaves types out names the filter, as
// the likelier cause than the range; without a filter, or with every type in, the range.
TEST(StreamedReading, AnEmptyFilteredReadingNamesTheFilter) {
    DocumentFilter all;
    for (int position = 1; position <= 18; ++position) all.Set(position, true);
    DocumentFilter onlyZ;
    onlyZ.Set(1, true);
    EXPECT_EQ(NothingInRangeText(DocumentFilter()), kNothingInRangeText);
    EXPECT_EQ(NothingInRangeText(all), kNothingInRangeText);
    const std::string named = NothingInRangeText(onlyZ);
    EXPECT_NE(named.find("\"Filtros de Leitura da MFD\" (Redução Z)"), std::string::npos) << named;
    EXPECT_NE(named.find("Nenhum arquivo foi gravado."), std::string::npos);
    const std::string initial = NothingInRangeText(DocumentFilter::Initial());
    EXPECT_NE(initial.find("Cupom Fiscal"), std::string::npos) << initial;
    EXPECT_EQ(initial.find("Redução Z"), std::string::npos) << initial;
}

// Nothing arrived: a refused reading leaves the previous file as it was (the printer's error
// was shown); a reading with nothing in its range says so and writes nothing either.
TEST_F(StreamedReadingE2E, NothingArrivedLeavesThePreviousFileAsItWas) {
    struct Case {
        const char* name;
        bool fiscalMemory;
        int model, firmware;
        std::string start, end;
        StreamedReadingResult::End end_;
        std::string message;  // the result's; "" when the download showed its own
        std::string shown;    // in the download's own message
    };
    const Case cases[] = {
        {"detail tape refused", false, ModelTR30M, 10400, "000500", "000600",
         StreamedReadingResult::End::Failed, "", "022"},
        {"fiscal memory refused", true, ModelTR30M, 10400, "000500", "000600",
         StreamedReadingResult::End::Failed, "", "022"},
        {"one COO at a time, an empty range", false, ModelTR10, 10000, "000005", "000003",
         StreamedReadingResult::End::Empty, kNothingInRangeText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        {
            std::ofstream(path, std::ios::binary) << "old\n";
        }
        App().PrinterModel = c.model;
        App().FirmwareVersion = c.firmware;
        StreamedReading r = TapeRequest(DocumentFilter::Initial());
        r.fiscalMemory = c.fiscalMemory;
        r.start = c.start;
        r.end = c.end;
        ReadingProgress progress;
        auto result = RunStreamedReading(r, *CreateReadingFile(r, nullptr), progress);
        EXPECT_EQ(result.end, c.end_);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(result.error);
        EXPECT_EQ(ReadFile(path), "old\n");
        auto shown = dialogs.Messages();
        if (c.shown.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].text.find(c.shown), std::string::npos) << shown[0].text;
        }
    }
}

}  // namespace
}  // namespace orbidex
