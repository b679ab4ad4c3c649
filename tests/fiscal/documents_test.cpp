// The document screens' core rules: text splitting, records, barcode rules, sensor lights,
// the cut and drawer frames, cheque checks and the promotional bitmap rule.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "commands/vouchers.h"
#include "fiscal/barcode.h"
#include "fiscal/cheque.h"
#include "fiscal/documents.h"
#include "fiscal/promo_bitmap.h"
#include "fiscal/sensors.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Puts the pieces back together; comparing the result with the input shows that no byte was lost,
// added or moved.
std::string Join(const std::vector<std::string>& pieces) {
    std::string all;
    for (const auto& p : pieces) all += p;
    return all;
}

TEST(DocumentText, SplitsAtLineBoundariesWithinTheLimitAndLosesNothing) {
    struct Case {
        std::string text;
        size_t limit;
        std::vector<std::string> pieces;
    };
    // Whole lines are packed while they fit. With a limit of 8, two lines of 4 bytes fill a piece
    // exactly; with 7, the second line no longer fits and starts a new piece.
    const Case cases[] = {
        {"", 10, {}},
        {"AB\r\nCD\r\n", 10, {"AB\r\nCD\r\n"}},
        {"AB\r\nCD\r\nEF\r\n", 8, {"AB\r\nCD\r\n", "EF\r\n"}},
        {"AB\r\nCD\r\nEF\r\n", 7, {"AB\r\n", "CD\r\n", "EF\r\n"}},
        // One line longer than a command: cut at the limit, nothing dropped.
        {"ABCDEFGHIJ\r\n", 4, {"ABCD", "EFGH", "IJ\r\n"}},
    };
    for (const Case& c : cases) {
        const auto pieces = SplitDocumentText(c.text, c.limit);
        EXPECT_EQ(pieces, c.pieces) << c.text;
        EXPECT_EQ(Join(pieces), c.text);
        for (const auto& p : pieces) EXPECT_LE(p.size(), c.limit);
    }
    // The default limit keeps every text frame within CommandBuffer.
    const std::string longText(3000, 'X');
    for (const auto& piece : SplitDocumentText(longText)) {
        auto frame = DocumentTextFrame(Cmd::ReportText, piece, 2);
        ASSERT_TRUE(frame.has_value());
        EXPECT_LE(frame->size(), kCommandBufferSize);
    }
    // An empty line still gets its CR LF, so blank lines survive on paper.
    EXPECT_EQ(LinesWithCrLf({"A", "", "B"}), "A\r\n\r\nB\r\n");
}

// One rule for the lines of every screen's text box: a text that ends with Enter sends no
// extra empty line (closing message, free text, voucher, report, withdrawal, cheque back).
TEST(DocumentText, MemoLinesOfEveryScreen) {
    // A line end closes a line rather than opening the next one: "a\n" is one line, while "a\n\n"
    // is two, the second empty. CR LF counts as one line end, and a lone CR or LF works as well.
    // Empty text has no lines, but a single Enter gives one empty line.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\n", {"a", ""}},
        {"\na", {"", "a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"Obrigado, volte sempre!\n", {"Obrigado, volte sempre!"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoLines(c.text), c.lines) << c.text;
    }
    EXPECT_EQ(LinesWithCrLf(MemoLines("Volte sempre\n")), "Volte sempre\r\n");
}

TEST(DocumentText, NonFiscalRecordIsTwentySevenZeroFilledBytes) {
    NonFiscalRegistration r{"05", "00000001500", 'D', 'P', "1050"};
    const std::string record = r.Record();
    ASSERT_EQ(record.size(), 27u);
    // The given fields take 2 + 11 + 1 + 1 + 4 = 19 bytes.
    EXPECT_EQ(record.substr(0, 19), "0500000001500DP1050");
    // The remaining eight bytes are binary zeros, not the digit '0'.
    EXPECT_EQ(record.substr(19), std::string(8, '\0'));
}

TEST(Barcode, LengthAndCharacterRules) {
    // Finds a symbology by its label, so the cases below do not depend on the order of the table.
    // It returns -1 when the label is not there.
    auto index = [](const char* item) {
        for (size_t i = 0; i < kSymbologies.size(); ++i)
            if (std::string(kSymbologies[i].item) == item) return static_cast<int>(i);
        return -1;
    };
    struct Case {
        const char* item;
        std::string data;
        std::optional<std::string> refusal;
    };
    // The EAN and UPC lengths are one short of the printed code because the check digit is not
    // part of the data. Empty Interleaved 2 of 5 data is refused as invalid and not for its
    // length, since zero is an even count.
    const Case cases[] = {
        {"EAN-13", "789000000001", std::nullopt},
        {"EAN-13", "78900000001", "Tamanho deve ser de 12 caracteres!"},
        {"EAN-8", "000000", "Tamanho deve ser de 7 caracteres!"},
        {"UPC-A", "0000000000", "Tamanho deve ser de 11 caracteres!"},
        {"INTERLEAVED 2 OF 5", "12345", "Tamanho deve ser par!"},
        {"INTERLEAVED 2 OF 5", "123456", std::nullopt},
        {"INTERLEAVED 2 OF 5", "", "String inválida!"},
        {"CODE 128", "abcABC123", std::nullopt},
        {"CODE 128", "", "String inválida!"},
        {"MSI", "12A", "String inválida!"},
        {"CODE 39", std::string(31, 'A'), "String inválida!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckBarcodeData(index(c.item), c.data), c.refusal) << c.item << " " << c.data;
    // Every default passes its own rule.
    for (size_t i = 0; i < kSymbologies.size(); ++i)
        EXPECT_EQ(CheckBarcodeData(static_cast<int>(i), kSymbologies[i].defaultData), std::nullopt);
}

TEST(Barcode, WidthAndHeightLimits) {
    // Values out of range are moved to the nearest limit instead of being refused; widths run from
    // 2 to 5.
    EXPECT_EQ(ClampBarcodeWidth(9), 5);
    EXPECT_EQ(ClampBarcodeWidth(1), 2);
    EXPECT_EQ(ClampBarcodeWidth(4), 4);
    EXPECT_EQ(ClampBarcodeHeight(150, false), 150);
    // The flag lowers the upper height limit from 200 to 80 and leaves the lower limit of 50 as it
    // is.
    EXPECT_EQ(ClampBarcodeHeight(150, true), 80);
    EXPECT_EQ(ClampBarcodeHeight(201, false), 200);
    EXPECT_EQ(ClampBarcodeHeight(49, true), 50);
    EXPECT_EQ(ClampBarcodeHeight(49, false), 50);
}

TEST(Barcode, RecordGivesTheWireFrame) {
    const BarcodeRecord record =
        MakeBarcodeRecord(0, "789000000001", 3, 80, true, false, "ignored");
    auto frame = PrintBarcodeFrame(record);
    ASSERT_TRUE(frame.has_value());
    const std::string wire(frame->begin(), frame->end());
    EXPECT_EQ(wire.size(), 28u);
    // The explicit length is needed because the expected bytes contain a zero, which would end a
    // plain C string. It also stops the comparison right after that zero, so the bytes that follow
    // are covered by the total of 28 alone. The vertical text "ignored" does not appear because
    // its flag is false.
    EXPECT_EQ(wire.substr(0, 25), std::string("\x1C\x46\xE7\x1B"
                                              "b013080"
                                              "1789000000001\0\n\xFF",
                                              25));
    const BarcodeRecord vertical = MakeBarcodeRecord(9, "1234", 2, 60, false, true, "A\r\nB");
    // The symbology code comes from the table and is not the index plus one: index 9 gives "04".
    EXPECT_EQ(vertical.symbology, "04");
    // Heights are sent as three digits, so 60 is padded to "060".
    EXPECT_EQ(vertical.height, "060");
    EXPECT_EQ(vertical.verticalText, "A\r\nB");
}

TEST(Sensors, LightsFromTheNibbles) {
    uint8_t nibbles[14] = {};
    nibbles[4] = 0xA;  // reply byte 5 'A'
    auto lit = SensorStates(nibbles);
    // 0xA has bits 8 and 2 set. They light the drawer and the authentication sensor, while the
    // cheque sensor, read from the same nibble, stays dark.
    EXPECT_TRUE(lit[0]);  // Gaveta
    EXPECT_FALSE(lit[kSensorCheque]);
    EXPECT_TRUE(lit[kSensorAutent]);
    nibbles[3] = 3;
    nibbles[8] = 1;
    nibbles[9] = 4;
    nibbles[10] = 2;
    // The states are worked out afresh from the full set of nibbles, so the array must hold the
    // complete reply and not just the changed positions.
    lit = SensorStates(nibbles);
    for (size_t i : {1u, 2u, 3u, 4u, 7u}) EXPECT_TRUE(lit[i]) << kSensors[i].label;

    // Whether a sensor exists depends on the model and is separate from its state; a light on an
    // absent sensor has no meaning.
    EXPECT_TRUE(SensorPresent(kSensorCheque, ModelVEGA3));
    EXPECT_FALSE(SensorPresent(kSensorCheque, ModelTR30M));
    EXPECT_FALSE(SensorPresent(kSensorGabinete, ModelTR20T));
    EXPECT_TRUE(SensorPresent(kSensorGabinete, ModelTR30M));
}

// One poll after another as a watch sees them: the silence is told once per run of unanswered
// polls, the next answer says the printer is back, and only changed sensors are shown again.
TEST(Sensors, PollsTellSilenceOnceAndShowChanges) {
    std::array<uint8_t, 14> closed{}, open{};
    open[4] = 8;  // drawer open
    struct Poll {
        const char* what;
        const std::array<uint8_t, 14>* reply;  // nullptr: no answer
        bool told;                             // silence starts / first answer
        bool again;
        std::vector<size_t> shown;
    };
    // The last reply is remembered through the silence. In the final row the drawer was last seen
    // open and is now closed, so it is shown again, while the unchanged sensors are not. The first
    // answer shows each sensor this model has, since there is nothing to compare with.
    const Poll polls[] = {
        {"silent from the start", nullptr, true, false, {}},
        {"still silent", nullptr, false, false, {}},
        {"first answer", &closed, true, true, {0, 1, 2, 3, kSensorGabinete}},
        {"nothing changed", &closed, false, false, {}},
        {"drawer opened", &open, false, false, {0}},
        {"switched off", nullptr, true, false, {}},
        {"still off", nullptr, false, false, {}},
        {"back, drawer closed meanwhile", &closed, false, true, {0}},
    };
    // The TR30M has no cheque sensor, which is why the first answer does not list it.
    SensorPolls watch(ModelTR30M);
    EXPECT_FALSE(watch.EverAnswered());
    // One SensorPolls object goes through the rows in turn, so each row depends on those before it
    // and they cannot be reordered.
    for (const Poll& p : polls) {
        SCOPED_TRACE(p.what);
        if (!p.reply) {
            // Returns true just for the poll that starts a silence; Silent() stays true until the
            // next answer.
            EXPECT_EQ(watch.Unanswered(), p.told);
            EXPECT_TRUE(watch.Silent());
            continue;
        }
        const SensorPolls::Answer answer = watch.Answered(*p.reply);
        // For answers, told stands for the very first one. After the switch-off, again is true but
        // first is not.
        EXPECT_EQ(answer.first, p.told);
        EXPECT_EQ(answer.again, p.again);
        EXPECT_EQ(answer.shown, p.shown);
        EXPECT_FALSE(watch.Silent());
        EXPECT_TRUE(watch.EverAnswered());
    }
}

TEST(Sensors, CutAndDrawerFrames) {
    EXPECT_EQ(DrawerFrame(), (Frame{0x1B, 'p', '1', '0', '0'}));
    // This model's frame has no mode byte, so the '1' passed in does not show. The last byte is
    // the XOR of the three before it: 0x1C ^ 0x4E ^ 0xCA = 0x98.
    EXPECT_EQ(CutFrame(ModelTR10USB, '1'), (Frame{0x1C, 'N', 202, 0x98}));
    // The screen choice counts from '1' and the wire mode from '0', so '2' is sent as '1' and '1'
    // as '0'.
    const Frame mode1 = CutFrame(ModelTR30M, '2');
    const Frame mode0 = CutFrame(ModelTR30M, '1');
    ASSERT_EQ(mode1.size(), 5u);
    EXPECT_EQ(mode1[3], '1');
    EXPECT_EQ(mode0[3], '0');
    // The check byte covers the four bytes before it, mode included.
    EXPECT_EQ(mode1[4], CheckByte(mode1.data(), 4));
}

TEST(Cheque, RefusalsNameTheField) {
    ChequeData good{"001", "Sao Paulo", "15122026", "KESTRA", "000000005000"};
    EXPECT_EQ(CheckCheque(good), std::nullopt);
    struct Case {
        void (*change)(ChequeData&);
        const char* field;
    };
    // Each change spoils one field of a valid cheque, so the refusal can only be about that field.
    // The bank needs both the right length and digits: "01" is too short and "0a1" has a letter.
    const Case cases[] = {
        {[](ChequeData& c) { c.amount = "000000000000"; }, "Valor"},
        {[](ChequeData& c) { c.bank = "01"; }, "Banco"},
        {[](ChequeData& c) { c.bank = "0a1"; }, "Banco"},
        {[](ChequeData& c) { c.payee = "   "; }, "Favorecido"},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one spoiled field from carrying over into the next.
        ChequeData cheque = good;
        c.change(cheque);
        auto refusal = CheckCheque(cheque);
        ASSERT_TRUE(refusal.has_value());
        // rfind with position 0 matches at the very start only, so the message must begin with the
        // field's name.
        EXPECT_EQ(refusal->rfind(c.field, 0), 0u) << *refusal;
    }
    auto amount = ChequeAmountFrame("000000005000", true);
    ASSERT_TRUE(amount.has_value());
    // The amount goes out as twelve digits with no end mark, whereas the city text below is closed
    // with 0xFF.
    EXPECT_EQ(std::string(amount->begin(), amount->end()), "\x1BV000000005000");
    auto city = ChequeTextFrame(Cmd::ChequeCity, "Campinas");
    EXPECT_EQ(std::string(city->begin(), city->end()),
              "\x1B"
              "cCampinas\xFF");
}

TEST(Cheque, BankTableFileChecks) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs going on at the same time from deleting
    // each other's files.
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("bank_table_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path empty = dir / "empty.txt";
    const fs::path large = dir / "large.txt";
    const fs::path good = dir / "good.txt";
    std::ofstream(empty).close();
    // One byte over the limit, the smallest size that has to be refused.
    std::ofstream(large) << std::string(kPrinterBankTableLimit + 1, 'x');
    std::ofstream(good) << "001;layout\r\n";
    EXPECT_EQ(CheckBankTableFile((dir / "missing.txt").string()), "Arquivo de Cheques Inexistente");
    // A folder exists, so the check for a missing file does not catch it; it needs its own
    // message.
    EXPECT_NE(CheckBankTableFile(dir.string())->find("pasta"), std::string::npos);
    EXPECT_NE(CheckBankTableFile(empty.string())->find("vazio"), std::string::npos);
    EXPECT_NE(CheckBankTableFile(large.string())->find("grande demais"), std::string::npos);
    EXPECT_EQ(CheckBankTableFile(good.string()), std::nullopt);
    fs::remove_all(dir);
}

TEST(PromoBitmap, OlderPairNeedsFirmware10400) {
    // Firmware versions are plain integers, and 10400 itself is already enough. The TR10USB and
    // VEGA3 have the bitmap at 10000, below that limit.
    EXPECT_FALSE(PromoBitmapAvailable(ModelTR10, 10300));
    EXPECT_TRUE(PromoBitmapAvailable(ModelTR20T, 10400));
    EXPECT_TRUE(PromoBitmapAvailable(ModelTR10USB, 10000));
    EXPECT_TRUE(PromoBitmapAvailable(ModelVEGA3, 10000));
}

}  // namespace
}  // namespace orbidex
