/*
 * Pins the fixed 1582-byte layout of the configuration record and the files that hold it. One test
 * compares the encoder's output with a string built by hand, so expectation and encoder share no
 * code; others set fields, look for the encoded bytes at absolute offsets and decode them back.
 * Those offsets hold only because each text is padded to a fixed width, so changing one width
 * moves everything after it. The last test takes a record through real files in a temporary
 * directory and checks how a serial number becomes a file name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "programming/config_record.h"
#include "shared/printer_model.h"

using namespace orbidex;

namespace {

// resize fills a short text with blanks but also cuts a longer one, so a cell keeps its width and
// the offsets behind it stay put.
std::string Pad(const std::string& s, size_t width) {
    std::string r = s;
    r.resize(width, ' ');
    return r;
}

// The fresh-editor record written out field by field, independently of the encoder.
std::string ExpectedFreshRecord(const std::string& label, const std::string& lines, char cut) {
    std::string r = "02.00" + Pad(label, 10) + ":";
    // Sixteen tax cells of 6 bytes cover offsets 16 to 111, which puts the closing colon at 112
    // and the first payment cell at 113.
    for (int i = 0; i < 16; ++i) r += "N////;";
    r += ":";
    r += "N" + Pad("Dinheiro", 15) + ";";
    for (int i = 1; i < 20; ++i) r += "V" + std::string(15, ' ') + ";";
    r += ":";
    r += Pad("Gerencial X", 15) + ";";
    for (int i = 1; i < 20; ++i) r += std::string(15, ' ') + ";";
    r += ":";
    r += Pad("Sangria", 15) + ";" + Pad("Suprimento", 15) + ";";
    for (int i = 2; i < 20; ++i) r += std::string(15, ' ') + ";";
    r += ":" + std::string(84, ' ') + ":";
    r += Pad("Real", 25) + Pad("Reais", 25) + Pad("Centavo", 25) + Pad("Centavos", 25) + ":";
    r += "    :";
    // Five flags, two digits of separation, the guillotine flag, two digits of lines and the cut
    // byte make 11 bytes from offset 1287; the 19 zeros bring the block to 30.
    r += "00000" + std::string("01") + "0" + lines + cut + std::string(19, '0') + ":";
    r += std::string(260, ' ') + ":001";
    return r;
}

TEST(ConfigRecord, FreshEditorRecordByteForByte) {
    struct Case {
        int model;
        const char* label;
        const char* lines;
        char cut;
    } cases[] = {
        {ModelTR10, "TR-10/20", "05", '0'},  {ModelTR20T, "TR-10/20", "05", '0'},
        {ModelTR30M, "TR-30", "06", '2'},    {ModelVEGA3, "VEGA 3", "06", '2'},
        {ModelVEGA2, "VEGA 1/2", "06", '2'},
    };
    for (const auto& c : cases) {
        std::string bytes = EncodeConfigRecord(FreshConfigRecord(c.model));
        ASSERT_EQ(bytes.size(), kConfigRecordSize);
        EXPECT_EQ(bytes, ExpectedFreshRecord(c.label, c.lines, c.cut)) << "model " << c.model;
    }
    // Without a model the label still takes its 10 bytes.
    EXPECT_EQ(EncodeConfigRecord(FreshConfigRecord(ModelNone)).substr(5, 11),
              std::string(10, ' ') + ":");
}

TEST(ConfigRecord, FieldsRoundTripAtTheirOffsets) {
    ConfigRecord r = FreshConfigRecord(ModelTR30L);
    r.taxRates[2] = {'S', EncodeRateCell(" 7,5 %")};
    r.payments[4] = {'N', "Cart\xE3o"};
    r.vouchers[19] = "Recarga";
    r.applicationName = "PDV";
    r.storeId = "LJ01";
    r.companyName = "Raz\xE3o Social Ltda";
    r.addressBlock = "Rua A, 1\r\nCentro";
    r.ecfNumber = "007";
    std::string bytes = EncodeConfigRecord(r);
    ASSERT_EQ(bytes.size(), kConfigRecordSize);
    // Tax cells start at 16 and take 6 bytes, so row 2 is at 28; payment cells start at 113 and
    // take 17, so row 4 is at 181.
    EXPECT_EQ(bytes.substr(16 + 12, 6), "S0750;");
    EXPECT_EQ(bytes.substr(113 + 4 * 17, 17), "NCart\xE3o" + std::string(9, ' ') + ";");
    EXPECT_EQ(bytes.substr(1096, 3), "PDV");
    EXPECT_EQ(bytes.substr(1282, 5), "LJ01:");
    EXPECT_EQ(bytes.substr(1438, 16), "Rua A, 1\r\nCentro");
    EXPECT_EQ(bytes.substr(1578, 4), ":007");

    ConfigRecord back;
    ASSERT_TRUE(DecodeConfigRecord(bytes, back));
    EXPECT_EQ(back.taxRates[2].kind, 'S');
    EXPECT_EQ(DecodeRateCell(back.taxRates[2].rate), "07,50%");
    EXPECT_EQ(TrimTrailingBlanks(back.addressBlock), "Rua A, 1\r\nCentro");
    EXPECT_EQ(TrimTrailingBlanks(back.companyName), "Raz\xE3o Social Ltda");
    EXPECT_EQ(back.ecfNumber, "007");
    // Decoded texts still carry their padding, so a second encoding must reproduce the bytes
    // exactly; a field lost in decoding would show here.
    EXPECT_EQ(EncodeConfigRecord(back), bytes);
}

TEST(ConfigRecord, RateAndFlagCells) {
    struct Case {
        const char* cell;
        const char* stored;
    } cases[] = {{" 7,5 %", "0750"}, {"18,00%", "1800"}, {"//,//%", "////"}, {"  ,  %", "0000"}};
    // Only the four digit positions are stored and a blank there becomes a zero: " 7,5 %" gives
    // blank, 7, 5, blank and so "0750". Slashes pass through unchanged.
    for (const auto& c : cases) EXPECT_EQ(EncodeRateCell(c.cell), c.stored) << c.cell;
    EXPECT_EQ(DecodeRateCell("////"), "//,//%");
    EXPECT_EQ(EncodeFlagCell("    S"), 'S');
    EXPECT_EQ(DecodeTaxKindCell('S'), "    S");
    // A stored kind that is not recognised is shown as "N" instead of being passed on to the grid.
    EXPECT_EQ(DecodeTaxKindCell('x'), "    N");
    EXPECT_EQ(DecodeBoundCell('V'), "    V");
    EXPECT_EQ(DecodeBoundCell('N'), "    N");
}

TEST(ConfigRecord, ShortFilesAreRefusedAndLongOnesRead) {
    std::string bytes = EncodeConfigRecord(FreshConfigRecord(ModelTR10));
    ConfigRecord r;
    r.ecfNumber = "999";
    // 1581 is one byte under the record size, the largest length that must still be refused.
    EXPECT_FALSE(DecodeConfigRecord(std::string_view(bytes).substr(0, 1581), r));
    EXPECT_EQ(r.ecfNumber, "999");  // untouched
    EXPECT_FALSE(DecodeConfigRecord("", r));
    EXPECT_TRUE(DecodeConfigRecord(bytes + "trailing", r));
    EXPECT_EQ(r.ecfNumber, "001");
}

TEST(ConfigRecord, FilesAndTheSerialCopyName) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    std::string dir =
        std::filesystem::temp_directory_path() / ("orbidex-c2k-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ConfigRecord r = FreshConfigRecord(ModelVEGA1);
    r.tradeName = "Loja";
    std::string error;
    ASSERT_TRUE(WriteConfigFile(dir + "/a.c2k", r, &error)) << error;
    ConfigRecord back;
    ASSERT_TRUE(ReadConfigFile(dir + "/a.c2k", back, &error)) << error;
    EXPECT_EQ(EncodeConfigRecord(back), EncodeConfigRecord(r));
    ASSERT_TRUE(WriteFileAtomically(dir + "/short.c2k", "02.00"));
    EXPECT_FALSE(ReadConfigFile(dir + "/short.c2k", back, &error));
    EXPECT_EQ(error,
              dir + "/short.c2k: não é um arquivo de configuração (5 bytes, esperados 1582)");
    std::filesystem::remove_all(dir);

    EXPECT_EQ(SerialFileName("/opt/orbidex/", "QZ0101BR00001234     "),
              "/opt/orbidex/c2k/NSQZ0101BR00001234.c2k");
    // Dots, slashes and blanks are dropped from the serial number, so the name cannot lead out of
    // the c2k directory.
    EXPECT_EQ(SerialFileName("/opt/orbidex/", "../../x y"), "/opt/orbidex/c2k/NSxy.c2k");
}

}  // namespace
